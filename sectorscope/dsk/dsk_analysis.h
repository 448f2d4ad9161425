#pragma once

#include <cstdint>

#include "sectorscope/dispatch.h"

namespace sectorscope {

// Analyses a DSK or EDSK image, or rebuilds one when FileName ends in ".log".
void AnalyzeDSK(DropContext& context);

namespace dsk {

// The dump of an image of `imageSize` bytes may not exceed this many bytes.
std::uint64_t DumpLimit(std::int64_t imageSize);

inline constexpr const char* DumpTooLarge = "ATTENTION! Data dump too large - not written!";

// The Track Information Blocks of an image of `imageSize` bytes may not make the
// analysis read more header bytes than this; a sound image reads each of its bytes once.
std::uint64_t HeaderLimit(std::int64_t imageSize);

inline constexpr const char* HeadersOverlap =
    "ATTENTION! Track Information Blocks overlap - image damaged!";

// The rebuild of an image from a saved report and its dump.
void RebuildDSK(DropContext& context);

} // namespace dsk

} // namespace sectorscope
