// The DSK and EDSK tracks and sectors as the disk model keeps them, recorded
// next to their report lines by the analysis and by the rebuild.
#pragma once

#include <cstdint>

#include "dsk_format.h"
#include "sectorscope/drop_context.h"

namespace sectorscope::dsk {

// A track block of `size` bytes at `position` (size 0: unformatted).
void RecordTrack(DropContext& context, int track, int side, std::uint64_t position,
                 std::uint16_t size);
// The next sector of the last track; the image ends at `fileSize`.
void RecordSector(DropContext& context, const TDSKSector& sector, bool extended,
                  std::uint64_t fileSize);

// The rebuild puts the blocks back to back: each position follows from the one before.
void RecordRebuiltTrack(DropContext& context, int track, int side, std::uint16_t size);

} // namespace sectorscope::dsk
