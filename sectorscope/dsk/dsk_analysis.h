#pragma once

#include <cstdint>

#include "sectorscope/dispatch.h"

namespace sectorscope {

// Analyses a DSK or EDSK image, or rebuilds one when FileName ends in ".log".
void AnalyzeDSK(DropContext& context);

namespace dsk {

// The Track Information Blocks of an image of `imageSize` bytes may not make the
// analysis read more header bytes than this; a sound image reads each of its bytes once.
std::uint64_t HeaderLimit(std::int64_t imageSize);

// The two modes of AnalyzeDSK, reachable on their own for tests and tools.
void AnalyzeImage(DropContext& context);
// The rebuild of an image from a saved report and its dump.
void RebuildImage(DropContext& context);

} // namespace dsk

} // namespace sectorscope
