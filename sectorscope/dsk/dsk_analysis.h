#pragma once

#include "sectorscope/dispatch.h"

namespace sectorscope {

void AnalyzeDSK(DropContext& context);

} // namespace sectorscope
