/*
 * Builds the image's headers in memory and then streams the bytes. DiskOf turns a plan into a
 * TDSKDisk holding the disk header, the track headers and the sector lists; WriteEdsk encodes
 * these and puts each track's sector bytes from the model behind its header. TrackSize gives a
 * track's length to EdskSize, to the header and to the padding, so the three agree. The plan must
 * already fit the format's 8- and 16-bit fields, because values are narrowed here without a check.
 */
#include <cstring>

#include "sector_bytes.h"
#include "sectorscope/dsk/dsk_format.h"
#include "writers.h"

namespace sectorscope::convert {

namespace {

constexpr std::string_view EdskSignatureText = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr std::string_view CreatorText = "Sectorscope";
constexpr std::uint8_t Gap3 = 0x4E;
constexpr std::uint8_t Filler = 0xE5;

template <std::size_t Size>
void PutText(std::array<std::uint8_t, Size>& field, std::string_view text) {
    // Text longer than the field is cut; after a shorter one the field's remaining bytes stay as
    // they were, and no zero byte is added.
    std::memcpy(field.data(), text.data(), std::min(Size, text.size()));
}

// Whole 256-byte units, as the size table counts them; 0 for an unformatted track.
std::uint16_t TrackSize(const PlannedTrack& track) {
    if (track.Sectors.empty()) return 0;
    // A sum of 257 rounds up to 512, while 512 stays 512.
    const std::uint64_t size = dsk::TrackInfoSize + DataSize(track);
    return static_cast<std::uint16_t>((size + 0xFF) & ~std::uint64_t{0xFF});
}

dsk::TDSKDisk DiskOf(const Plan& plan) {
    dsk::TDSKDisk image;
    image.Extended = true;
    PutText(image.Signature, EdskSignatureText);
    PutText(image.Creator, CreatorText);
    image.Tracks = static_cast<std::uint8_t>(plan.Cylinders);
    image.Sides = static_cast<std::uint8_t>(plan.Heads);
    image.Table = dsk::MakeTrackTable(plan.Cylinders, plan.Heads);
    for (const auto& planned : plan.Tracks) {
        if (planned.Sectors.empty()) continue;
        dsk::TDSKTrack& track = image.Table[planned.Cylinder][planned.Head];
        PutText(track.Signature, dsk::TrackSignature);
        track.TrackNo = static_cast<std::uint8_t>(planned.Cylinder);
        track.SideNo = static_cast<std::uint8_t>(planned.Head);
        track.SizeCode = planned.Sectors.front().N;
        track.SectorCount = static_cast<std::uint8_t>(planned.Sectors.size());
        track.Gap3 = Gap3;
        track.Filler = Filler;
        // The status word is split high byte first: 0x2040 becomes 0x20, then 0x40.
        for (const auto& sector : planned.Sectors)
            track.Sectors.push_back({sector.C, sector.H, sector.R, sector.N,
                                     static_cast<std::uint8_t>(sector.Status >> 8),
                                     static_cast<std::uint8_t>(sector.Status),
                                     static_cast<std::uint16_t>(sector.Length)});
        track.TrackSize = TrackSize(planned);
    }
    return image;
}

} // namespace

std::uint64_t EdskSize(const Plan& plan) {
    std::uint64_t size = dsk::DiskInfoSize;
    for (const auto& track : plan.Tracks) size += TrackSize(track);
    return size;
}

void WriteEdsk(const Plan& plan, const DiskModel& disk, ByteSink& out) {
    const dsk::TDSKDisk image = DiskOf(plan);
    out.Put(dsk::EncodeDiskInfo(image));
    for (const auto& planned : plan.Tracks) {
        const dsk::TDSKTrack& track = image.Table[planned.Cylinder][planned.Head];
        if (track.TrackSize == 0) continue;
        out.Put(dsk::EncodeTrackInfo(track, true));
        for (const auto& sector : planned.Sectors) PutSectorData(out, disk, sector);
        // Zeros fill the gap left by rounding in TrackSize, so the next track header starts where
        // the recorded size says.
        out.Zeros(track.TrackSize - dsk::TrackInfoSize - DataSize(planned));
    }
}

} // namespace sectorscope::convert
