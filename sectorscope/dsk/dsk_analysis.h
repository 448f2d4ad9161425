// DSK and Extended DSK images: the analysis report with its dump, or, for a
// saved report (".log"), the rebuild of the image from that report and its dump.
#pragma once

#include <cstdint>

#include "sectorscope/drop_context.h"

namespace sectorscope {

// For a caller that has not told the two apart: a saved report is rebuilt, an image analysed.
void AnalyzeDSK(DropContext& context);

namespace dsk {

// The Track Information Blocks of an image of `imageSize` bytes may not make the
// analysis read more header bytes than this; a sound image reads each of its bytes once.
std::uint64_t HeaderLimit(std::int64_t imageSize);

// The two modes of AnalyzeDSK: the format's row gives them to the dispatcher, which knows
// which one a drop needs.
void AnalyzeImage(DropContext& context);
void RebuildImage(DropContext& context);

} // namespace dsk

} // namespace sectorscope
