#include "dsk_format.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::dsk {

DskKind RecogniseDsk(std::span<const std::uint8_t> bytes) {
    if (SignatureMatches(bytes, EdskSignature)) return DskKind::Extended;
    if (SignatureMatches(bytes, DskSignature)) return DskKind::Plain;
    return DskKind::None;
}

bool ExtendedOnly(std::uint8_t TDSKTrack::*field) {
    return field == &TDSKTrack::DataRate || field == &TDSKTrack::RecMode;
}

TrackTable MakeTrackTable(unsigned tracks, unsigned sides) {
    return TrackTable(tracks, std::vector<TDSKTrack>(sides));
}

std::vector<std::uint8_t> EncodeDiskInfo(const TDSKDisk& disk) {
    const std::size_t entries = disk.Extended ? std::size_t{disk.Tracks} * disk.Sides : 0;
    std::vector<std::uint8_t> block(std::max<std::size_t>(DiskInfoSize, SizeTableOffset + entries));
    std::memcpy(block.data(), disk.Signature.data(), SignatureSize);
    std::memcpy(block.data() + CreatorOffset, disk.Creator.data(), CreatorSize);
    block[TracksOffset] = disk.Tracks;
    block[SidesOffset] = disk.Sides;
    if (disk.Extended) {
        std::size_t at = SizeTableOffset;
        for (const auto& sides : disk.Table)
            for (const auto& track : sides)
                block[at++] = static_cast<std::uint8_t>(track.TrackSize >> 8);
    } else {
        common::PutLeU16(block.data() + TrackSizeOffset, disk.TrackSize);
    }
    return block;
}

std::vector<std::uint8_t> EncodeTrackInfo(const TDSKTrack& track, bool extended) {
    std::vector<std::uint8_t> block(std::max<std::size_t>(
        TrackInfoSize, SectorListOffset + SectorEntrySize * track.Sectors.size()));
    std::memcpy(block.data(), track.Signature.data(), TrackSignatureSize);
    for (std::size_t i = 0; i < TrackFields.size(); ++i)
        if (extended || !ExtendedOnly(TrackFields[i]))
            block[TrackFieldsOffset + i] = track.*TrackFields[i];
    std::size_t at = SectorListOffset;
    for (const auto& sector : track.Sectors) {
        std::uint8_t entry[SectorEntrySize];
        EncodeSectorEntry(sector, extended, entry);
        std::memcpy(block.data() + at, entry, sizeof entry);
        at += sizeof entry;
    }
    return block;
}

TDSKSector DecodeSectorEntry(const std::uint8_t (&bytes)[SectorEntrySize]) {
    return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], common::LeU16(bytes + 6)};
}

void EncodeSectorEntry(const TDSKSector& sector, bool extended,
                       std::uint8_t (&bytes)[SectorEntrySize]) {
    const std::uint8_t fields[] = {sector.C, sector.H, sector.R, sector.N, sector.ST1, sector.ST2};
    std::memcpy(bytes, fields, sizeof fields);
    common::PutLeU16(bytes + sizeof fields, extended ? sector.RealLen : 0);
}

std::uint8_t SizeCodeOf(std::int32_t size) {
    int halvings = 0;
    while (size > 1) {
        size /= 2;
        ++halvings;
    }
    return static_cast<std::uint8_t>(halvings - 7);
}

} // namespace sectorscope::dsk
