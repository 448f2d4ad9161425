#include "sector_bytes.h"
#include "writers.h"

namespace sectorscope::convert {

// Track after track, each one's sectors by id: nothing but their bytes.
std::vector<std::uint8_t> WriteRaw(const Plan& plan, const DiskModel& disk) {
    std::uint64_t size = 0;
    for (const auto& planned : plan.Tracks)
        for (const auto& sector : planned.Sectors) size += sector.Length;
    common::ByteWriter out;
    out.Data().reserve(size);
    for (const auto& planned : plan.Tracks)
        for (const auto& sector : planned.Sectors) AppendSectorData(out, disk, sector);
    return std::move(out.Data());
}

} // namespace sectorscope::convert
