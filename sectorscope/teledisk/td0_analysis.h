// Teledisk images: the analysis report with its dump. A saved report of one is
// not rebuilt.
#pragma once

#include "sectorscope/drop_context.h"

namespace sectorscope {

void AnalyzeTD0(DropContext& context);

} // namespace sectorscope
