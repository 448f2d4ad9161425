// FDI images: the analysis report with its dump, or, for a saved report
// (".log"), the rebuild of the image from that report and its data file.
#pragma once

#include "sectorscope/drop_context.h"

namespace sectorscope {

void AnalyzeFDI(DropContext& context);

namespace fdi {

// The two modes of AnalyzeFDI, reachable on their own for tests and tools.
void AnalyzeImage(DropContext& context);
void RebuildImage(DropContext& context);

} // namespace fdi

} // namespace sectorscope
