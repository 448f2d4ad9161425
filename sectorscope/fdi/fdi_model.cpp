/*
 * Adds tracks and sectors to the disk model in the context, with their positions, stored sizes,
 * state bits and report line numbers. Both sector paths end in Record and both track paths in
 * RecordTrack. Calls have to follow disk order, each track before its sectors, because the
 * rebuild's positions are computed from the last entries in the model.
 */
#include "fdi_model.h"

#include <algorithm>

namespace sectorscope::fdi {

namespace {

std::uint16_t FlagStates(const TFDISector& sector) {
    std::uint16_t states = 0;
    // With N = 2 only bit 2 counts: flags 0x04 pass, 0x02 set CrcError.
    if (!CrcPassed(sector.Flags, sector.N)) states |= CrcError;
    if (sector.Flags & DeletedFlag) states |= DeletedData;
    return states;
}

void Record(DropContext& context, const TFDISector& sector, std::int64_t stored,
            std::int64_t offset) {
    const auto size = static_cast<std::uint32_t>(SectorLength(sector.N));
    DiskSector model{sector.C, sector.H, sector.R, sector.N};
    model.Status = sector.Flags;
    model.Stored = static_cast<std::uint32_t>(stored);
    model.States =
        static_cast<std::uint16_t>(FlagStates(sector) | LengthStates(model.Stored, size));
    // The rebuild adds the sector's report line right after recording it, so the number has to be
    // taken first.
    model.Line = context.Lines.NextLine();
    model.Offset = static_cast<std::uint64_t>(offset);
    context.Result.Disk.AddSector(model);
}

} // namespace

void RecordTrack(DropContext& context, std::uint32_t cylinder, std::uint32_t head,
                 std::int64_t position) {
    context.Result.Disk.AddTrack(static_cast<std::uint16_t>(cylinder),
                                 static_cast<std::uint16_t>(head),
                                 static_cast<std::uint64_t>(position), context.Lines.NextLine());
}

void RecordSector(DropContext& context, const TFDISector& sector, std::int32_t length,
                  std::int64_t offset, std::int64_t fileSize) {
    const std::int64_t left = std::max<std::int64_t>(fileSize - offset, 0);
    // The cast keeps 0x80000000 (N = 24) from being a negative that min would pick. With 200 bytes
    // left, a 512-byte sector stores 200.
    Record(context, sector, std::min<std::int64_t>(static_cast<std::uint32_t>(length), left),
           offset);
}

void RecordRebuiltTrack(DropContext& context, std::uint32_t cylinder, std::uint32_t head,
                        std::uint16_t extraInfoLength) {
    const auto& tracks = context.Result.Disk.Tracks();
    // Without extra info the first track lies at 14; if it has 9 sectors, the next is at 14 + 7 +
    // 63 = 84.
    const std::int64_t position =
        tracks.empty() ? FixedHeaderSize + extraInfoLength
                       : static_cast<std::int64_t>(tracks.back().Position) + TrackHeaderSize +
                             SectorHeaderSize * std::int64_t{tracks.back().SectorCount};
    RecordTrack(context, cylinder, head, position);
}

void RecordRebuiltSector(DropContext& context, const TFDISector& sector, std::int32_t length,
                         std::uint16_t dataOffset) {
    const auto& sectors = context.Result.Disk.Sectors();
    // The last sector may belong to an earlier track, so the data runs on across tracks.
    const std::int64_t offset =
        sectors.empty() ? dataOffset
                        : static_cast<std::int64_t>(sectors.back().Offset) + sectors.back().Stored;
    // The log's length is written whole, zeros where the data file ends.
    Record(context, sector, static_cast<std::uint32_t>(length), offset);
}

} // namespace sectorscope::fdi
