#include "dsk_model.h"

#include <algorithm>
#include <limits>

namespace sectorscope::dsk {

namespace {

// The controller's data error bits, in ST1 and in ST2, and the control mark
// that a deleted data address mark sets in ST2. A missing address mark in ST1
// alone is the ID field's; with ST2's it is the data field's.
constexpr std::uint8_t St1DataError = 0x20;
constexpr std::uint8_t St2DataError = 0x20;
constexpr std::uint8_t St2ControlMark = 0x40;
constexpr std::uint8_t St1MissingMark = 0x01;
constexpr std::uint8_t St2MissingDataMark = 0x01;

std::uint16_t StatusStates(const TDSKSector& sector) {
    std::uint16_t states = 0;
    if ((sector.ST1 & St1DataError) || (sector.ST2 & St2DataError)) states |= CrcError;
    if (sector.ST2 & St2ControlMark) states |= DeletedData;
    if ((sector.ST1 & St1MissingMark) && !(sector.ST2 & St2MissingDataMark)) states |= NoIdField;
    return states;
}

} // namespace

void RecordTrack(DropContext& context, int track, int side, std::uint64_t position,
                 std::uint16_t size) {
    context.Result.Disk.AddTrack(static_cast<std::uint16_t>(track),
                                 static_cast<std::uint16_t>(side), position,
                                 context.Lines.NextLine(), size);
}

// A sector's data follow those of the sectors listed before it, each taking
// its size code's length (EDSK: its actual length), inside its track's block.
void RecordSector(DropContext& context, const TDSKSector& sector, bool extended,
                  std::uint64_t fileSize) {
    DiskModel& disk = context.Result.Disk;
    if (disk.Tracks().empty()) return;
    const DiskTrack& track = disk.Tracks().back();
    const auto sectors = disk.SectorsOf(track);
    std::uint64_t offset = track.Position + TrackInfoSize;
    if (!sectors.empty()) {
        const DiskSector& before = sectors.back();
        // One cut short by the block's end puts the rest there too, as absent.
        offset = before.Offset + (extended ? before.Stored : SectorSize(before.N));
    }
    const std::uint32_t size = SectorSize(sector.N);
    const std::uint64_t claimed = extended ? sector.RealLen : size;
    const std::uint64_t end = std::min<std::uint64_t>(track.Position + track.Size, fileSize);
    const std::uint64_t held = offset >= end ? 0 : std::min(claimed, end - offset);

    DiskSector model{sector.C, sector.H, sector.R, sector.N};
    model.Status = static_cast<std::uint16_t>(sector.ST1 << 8 | sector.ST2);
    model.Stored = static_cast<std::uint32_t>(held);
    model.States = static_cast<std::uint16_t>(StatusStates(sector) | LengthStates(held, size));
    model.Line = context.Lines.NextLine();
    model.Offset = offset;
    disk.AddSector(model);
}

void RecordRebuiltTrack(DropContext& context, int track, int side, std::uint16_t size) {
    const auto& tracks = context.Result.Disk.Tracks();
    const std::uint64_t position =
        tracks.empty() ? DiskInfoSize : tracks.back().Position + tracks.back().Size;
    RecordTrack(context, track, side, position, size);
}

} // namespace sectorscope::dsk
