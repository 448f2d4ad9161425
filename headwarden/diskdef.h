// A cpmtools disk definition made from the header, so the image's files can be
// listed and extracted with cpmls and cpmcp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headwarden/disk_params.h"

namespace headwarden {

struct Diskdef {
    std::vector<std::string> Lines; // empty when the header gives no usable geometry
    std::string Problem;            // why, then
};

// Physical sectors come from `spt` (128-byte records) and the sector size, as
// cpmtools counts the image track by track.
Diskdef MakeDiskdef(const DiskParams& params, std::string_view name);

} // namespace headwarden
