#pragma once

#include "sectorscope/dispatch.h"

namespace sectorscope {

void AnalyzeTD0(DropContext& context);

} // namespace sectorscope
