// What every writer puts the same way: a planned sector's bytes, and the sizes of the
// parts a plan makes.
#pragma once

#include <algorithm>

#include "sectorscope/disk_model.h"
#include "writers.h"

namespace sectorscope::convert {

inline void PutSectorData(ByteSink& out, const DiskModel& disk, const PlannedSector& sector) {
    const auto data = disk.DataOf(sector.Source);
    const std::size_t kept = std::min<std::size_t>(data.size(), sector.Length);
    out.Put(data.first(kept));
    out.Zeros(sector.Length - kept);
}

inline std::uint64_t DataSize(const PlannedTrack& track) {
    std::uint64_t size = 0;
    for (const auto& sector : track.Sectors) size += sector.Length;
    return size;
}

inline std::uint64_t DataSize(const Plan& plan) {
    std::uint64_t size = 0;
    for (const auto& track : plan.Tracks) size += DataSize(track);
    return size;
}

} // namespace sectorscope::convert
