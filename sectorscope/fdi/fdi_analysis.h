// FDI images: the analysis report with its dump, or, for a saved report
// (".log"), the rebuild of the image from that report and its data file.
#pragma once

#include "sectorscope/drop_context.h"

namespace sectorscope {

// For a caller that has not told the two apart: a saved report is rebuilt, an image analysed.
void AnalyzeFDI(DropContext& context);

namespace fdi {

// The two modes of AnalyzeFDI: the format's row gives them to the dispatcher, which knows
// which one a drop needs.
void AnalyzeImage(DropContext& context);
void RebuildImage(DropContext& context);

} // namespace fdi

} // namespace sectorscope
