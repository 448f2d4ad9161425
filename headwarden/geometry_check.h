// Whether a header's values can describe a real CP/M disk. A right checksum only says that the
// header is whole: real images carry headers with DSM 0 or more system tracks than tracks.
#pragma once

#include <string>
#include <vector>

#include "headwarden/disk_params.h"

namespace headwarden {

// What the values contradict, in the order checked; empty when nothing does:
// - bsh is 3 to 7 and blm is 2^bsh - 1 (a block of 1 to 16 KB);
// - off is below the track count TrkNum;
// - dsm leaves a block for files beside the directory blocks (the bits set in al, at least one);
// - dsm + 1 blocks fit on the tracks after off (spt records of 128 bytes a track);
// - drm + 1 directory entries of 32 bytes fit in the directory blocks.
std::vector<std::string> GeometryProblems(const DiskParams& params);

} // namespace headwarden
