#include <algorithm>

#include "common/little_endian.h"
#include "sector_bytes.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/fdi/fdi_format.h"
#include "writers.h"

namespace sectorscope::convert {

namespace {

// Everything before the data: the header, every track and sector header, the comment
// with its zero byte.
std::vector<std::uint8_t> FrontOf(const Plan& plan) {
    std::uint64_t sectors = 0;
    for (const auto& track : plan.Tracks) sectors += track.Sectors.size();
    fdi::FDIHeader header;
    header.Cylinders = static_cast<std::uint16_t>(plan.Cylinders);
    header.Heads = static_cast<std::uint16_t>(plan.Heads);
    header.CommentOffset = static_cast<std::uint16_t>(fdi::FixedHeaderSize +
                                                      fdi::TrackHeaderSize * plan.Tracks.size() +
                                                      fdi::SectorHeaderSize * sectors);
    const std::uint64_t dataSize = DataSize(plan);
    // A disk of a few empty tracks still makes an image the analyser takes: the comment's
    // area is longer.
    const std::uint64_t commentEnd = header.CommentOffset + plan.Comment.size() + 1;
    header.DataOffset = static_cast<std::uint16_t>(std::max<std::uint64_t>(
        commentEnd, dataSize < MinimumImageSize ? MinimumImageSize - dataSize : 0));

    common::ByteWriter front;
    std::uint8_t fixed[fdi::FixedHeaderSize];
    fdi::EncodeHeader(header, fixed);
    front.Append(fixed);
    // Each track's data follow those of the tracks before it; each sector's, those of the
    // sectors listed before it on its track.
    std::uint32_t trackOffset = 0;
    for (const auto& planned : plan.Tracks) {
        fdi::TFDITrack track;
        track.TrkOffset = trackOffset;
        track.SecCount = static_cast<std::uint8_t>(planned.Sectors.size());
        std::uint8_t trackBytes[fdi::TrackHeaderSize];
        fdi::EncodeTrack(track, trackBytes);
        front.Append(trackBytes);
        std::uint32_t sectorOffset = 0;
        for (const auto& sector : planned.Sectors) {
            const fdi::TFDISector record{sector.C,
                                         sector.H,
                                         sector.R,
                                         sector.N,
                                         static_cast<std::uint8_t>(sector.Status),
                                         static_cast<std::uint16_t>(sectorOffset)};
            std::uint8_t sectorBytes[fdi::SectorHeaderSize];
            fdi::EncodeSector(record, sectorBytes);
            front.Append(sectorBytes);
            sectorOffset += sector.Length;
        }
        trackOffset += sectorOffset;
    }
    front.Text(plan.Comment).U8(0);
    front.Fill(header.DataOffset - front.Size());
    return std::move(front.Data());
}

} // namespace

std::uint64_t FdiSize(const Plan& plan) {
    return FrontOf(plan).size() + DataSize(plan);
}

void WriteFdi(const Plan& plan, const DiskModel& disk, ByteSink& out) {
    out.Put(FrontOf(plan));
    for (const auto& planned : plan.Tracks)
        for (const auto& sector : planned.Sectors) PutSectorData(out, disk, sector);
}

} // namespace sectorscope::convert
