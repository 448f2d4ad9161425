// A planned sector's bytes as every writer puts them.
#pragma once

#include <algorithm>

#include "carry.h"
#include "common/little_endian.h"
#include "sectorscope/disk_model.h"

namespace sectorscope::convert {

inline void AppendSectorData(common::ByteWriter& out, const DiskModel& disk,
                             const PlannedSector& sector) {
    const auto data = disk.DataOf(sector.Source);
    const std::size_t kept = std::min<std::size_t>(data.size(), sector.Length);
    out.Append(data.first(kept));
    out.Fill(sector.Length - kept);
}

} // namespace sectorscope::convert
