#include "built_disk.h"

namespace imagebuilder {

std::uint16_t LengthTroubles(std::uint64_t held, std::uint64_t size) {
    if (held == size) return 0;
    if (held == 0) return NoData;
    return held < size ? ShortData : LongData;
}

void MarkIdTroubles(BuiltDisk& disk) {
    for (auto& track : disk.Tracks) {
        auto& sectors = track.Sectors;
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            auto& sector = sectors[i];
            // The analysers see the track's place in a byte, as the ids hold it.
            if (sector.C != (track.Cylinder & 0xFF))
                sector.Troubles |= OtherTrackId;
            else if (sector.H != (track.Head & 0xFF))
                sector.Troubles |= HeadOnlyId;
            if (sector.N > 6) sector.Troubles |= SizeCodeOver6;
            for (std::size_t j = 0; j < sectors.size(); ++j)
                if (j != i && sectors[j].C == sector.C && sectors[j].H == sector.H &&
                    sectors[j].R == sector.R)
                    sector.Troubles |= SameIdOnTrack;
        }
    }
}

} // namespace imagebuilder
