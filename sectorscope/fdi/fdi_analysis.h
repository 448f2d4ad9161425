#pragma once

#include "sectorscope/dispatch.h"

namespace sectorscope {

void AnalyzeFDI(DropContext& context);

} // namespace sectorscope
