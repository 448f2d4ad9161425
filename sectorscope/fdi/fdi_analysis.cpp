#include "fdi_analysis.h"

#include "sectorscope/report/analysis_frame.h"

namespace sectorscope {

// Placeholder until the FDI reader lands.
void AnalyzeFDI(DropContext& context) {
    BeginAnalysis(context);
    StopAnalysis(context, "FDI images are not supported yet!");
}

} // namespace sectorscope
