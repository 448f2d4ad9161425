#include "sector_bytes.h"
#include "writers.h"

namespace sectorscope::convert {

// Track after track, each one's sectors by id: nothing but their bytes.
void WriteRaw(const Plan& plan, const DiskModel& disk, ByteSink& out) {
    for (const auto& planned : plan.Tracks)
        for (const auto& sector : planned.Sectors) PutSectorData(out, disk, sector);
}

} // namespace sectorscope::convert
