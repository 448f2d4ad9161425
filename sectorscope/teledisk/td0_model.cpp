/*
 * Copies what the analysis reads into the disk model kept in the drop's result. BeginModel comes
 * first, then RecordTrack before the sectors of its track. Each record is made just before its
 * report line is added, because NextLine supplies the line number the model stores.
 */
#include "td0_model.h"

#include "td0_lines.h"

namespace sectorscope::teledisk {

namespace {

// Flags Teledisk sets from what the controller reported.
constexpr std::uint8_t CrcErrorFlag = 0x02;
constexpr std::uint8_t DeletedFlag = 0x04;
constexpr std::uint8_t NoIdFlag = 0x40;

} // namespace

void BeginModel(DropContext& context, const TTD0Header& header) {
    context.Result.Disk.Begin(context.FileName, FormatName);
    context.Result.Disk.PositionsUnpacked = header.Packed();
}

void RecordTrack(DropContext& context, const TTD0Track& track, std::size_t position) {
    context.Result.Disk.AddTrack(track.Cyl(), track.Head(), HeaderSize + position,
                                 context.Lines.NextLine());
}

// Flags are kept whole in Status and also translated bit by bit: 0x06 sets both CrcError and
// DeletedData. A sector without data gets no line or offset, only DataAbsent.
void RecordSector(DropContext& context, const TTD0Sector& sector, std::size_t blockPosition) {
    DiskSector model{sector.C, sector.H, sector.R, sector.N};
    model.Status = sector.Flags;
    if (sector.Flags & CrcErrorFlag) model.States |= CrcError;
    if (sector.Flags & DeletedFlag) model.States |= DeletedData;
    if (sector.Flags & NoIdFlag) model.States |= NoIdField;
    if (sector.HasData()) {
        model.Line = context.Lines.NextLine();
        model.Offset = HeaderSize + blockPosition;
    } else {
        model.States |= DataAbsent;
    }
    context.Result.Disk.AddSector(model);
}

// Concerns the sector added last, so it must run before the next RecordSector.
void RecordExpanded(DropContext& context, std::int32_t produced) {
    context.Result.Disk.SetLastStored(static_cast<std::uint32_t>(produced));
}

} // namespace sectorscope::teledisk
