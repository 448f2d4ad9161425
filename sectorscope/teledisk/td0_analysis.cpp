#include "td0_analysis.h"

#include "sectorscope/report/analysis_frame.h"

namespace sectorscope {

// Placeholder until the Teledisk reader lands.
void AnalyzeTD0(DropContext& context) {
    BeginAnalysis(context);
    StopAnalysis(context, "Teledisk images are not supported yet!");
}

} // namespace sectorscope
