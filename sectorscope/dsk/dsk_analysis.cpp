#include "dsk_analysis.h"

#include "sectorscope/report/analysis_frame.h"

namespace sectorscope {

// Placeholder until the DSK reader lands.
void AnalyzeDSK(DropContext& context) {
    BeginAnalysis(context);
    StopAnalysis(context, "DSK images are not supported yet!");
}

} // namespace sectorscope
