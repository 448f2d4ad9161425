/*
 * Finds a 32-byte header in a volume's first sector, checks and decodes it, and reads the disk's
 * CP/M directory by its values. HeaderOf goes from HeaderSector through HeaderChecksum to
 * DecodeHeader, and its result is what ReadDisk takes. ReadDisk asks LayoutOf for a layout, which
 * exists only when GeometryProblems finds nothing and the sectors fill a track evenly, and then
 * hands it to ReadCpm. A right checksum therefore does not mean usable values: those are judged
 * separately, and a refusal becomes a warning in the catalogue.
 */
#include "korvet.h"

#include <algorithm>
#include <bit>

#include "common/little_endian.h"

namespace common::files::korvet {

namespace {

// Reads two bytes, low one first. The offset must be at most 30; the last one used here is 29.
std::uint16_t Word(const HeaderBytes& header, std::size_t offset) {
    return LeU16(header.data() + offset);
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

} // namespace

std::uint8_t HeaderChecksum(const HeaderBytes& header) {
    // The sum starts above zero, so 32 zero bytes do not pass as a header: their sum is 0x66 while
    // byte 31 is 0.
    std::uint8_t sum = 0x66;
    for (std::size_t i = 0; i < 31; ++i) sum = static_cast<std::uint8_t>(sum + header[i]);
    return sum;
}

// The fields are packed without padding, so 16-bit values such as dsm at byte 21 start at odd
// offsets and are read bytewise. Nothing is validated here.
DiskParams DecodeHeader(const HeaderBytes& header) {
    DiskParams params;
    params.len = header[10];
    params.den = header[11];
    params.sec = Word(header, 12);
    params.trk = Word(header, 14);
    params.spt = Word(header, 16);
    params.bsh = header[18];
    params.blm = header[19];
    params.exm = header[20];
    params.dsm = Word(header, 21);
    params.drm = Word(header, 23);
    params.al = Word(header, 25);
    params.cks = Word(header, 27);
    params.off = Word(header, 29);
    return params;
}

std::uint16_t SecSize(const DiskParams& params) {
    // The modulo keeps the shift below the width of the type, where it is defined. A len of 3
    // gives 1024; a len of 9 gives 65536, which the cast to 16 bits turns into 0.
    return static_cast<std::uint16_t>(std::uint32_t{128} << (params.len % 32));
}

std::uint32_t TrkNum(const DiskParams& params) {
    // Counts the tracks of all sides: den 1 and trk 80 give 160.
    return (std::uint32_t{params.den} + 1) * params.trk;
}

std::uint32_t BlockSize(const DiskParams& params) {
    return (std::uint32_t{params.blm} + 1) * 128;
}

std::uint32_t ExtentSize(const DiskParams& params) {
    return (std::uint32_t{params.exm} + 1) * 16384;
}

std::vector<std::string> GeometryProblems(const DiskParams& params) {
    std::vector<std::string> problems;
    // The range of bsh is tested first, so the shift is never done with a large count. For
    // example, bsh 4 needs blm 15, a block of 2048 bytes.
    if (params.bsh < 3 || params.bsh > 7 || params.blm != (1u << params.bsh) - 1)
        problems.push_back("bsh " + Number(params.bsh) + " and blm " + Number(params.blm) +
                           " give no CP/M block size");
    const std::uint64_t tracks = TrkNum(params);
    if (params.off >= tracks)
        problems.push_back("off " + Number(params.off) + " is not below the track count " +
                           Number(tracks));
    const std::uint64_t blocks = std::uint64_t{params.dsm} + 1;
    // At least one directory block is assumed even when al has no bit set, so dsm 0, a single
    // block, is always refused.
    const std::uint64_t directoryBlocks = std::max(std::popcount(params.al), 1);
    if (blocks <= directoryBlocks)
        problems.push_back("dsm " + Number(params.dsm) + " leaves no block for files");
    const std::uint64_t blockSize = BlockSize(params);
    // The condition keeps the unsigned subtraction from wrapping when off is too large. With 160
    // tracks, off 2 and spt 40 this gives 158 * 40 * 128 = 808960 bytes, exactly 395 blocks of
    // 2048, so dsm may be 394 at most.
    const std::uint64_t dataBytes =
        params.off < tracks ? (tracks - params.off) * params.spt * 128 : 0;
    // Skipped when off is already refused, so that one fault is not reported twice.
    if (params.off < tracks && blocks * blockSize > dataBytes)
        problems.push_back("dsm " + Number(params.dsm) + ": " + Number(blocks) + " blocks of " +
                           Number(blockSize) + " bytes do not fit in the " + Number(dataBytes) +
                           " bytes after the system tracks");
    const std::uint64_t directoryBytes = (std::uint64_t{params.drm} + 1) * 32;
    // Here the bits of al count as they are, so al 0 reserves nothing and any drm fails. A drm of
    // 127 needs 4096 bytes, two blocks of 2048.
    if (directoryBytes > std::uint64_t(std::popcount(params.al)) * blockSize)
        problems.push_back("drm " + Number(params.drm) + ": " + Number(params.drm + 1) +
                           " directory entries do not fit in the blocks al reserves");
    return problems;
}

std::optional<CpmLayout> LayoutOf(const DiskParams& params) {
    // With len at most 7 the shift below gives 16384 at most.
    if (!GeometryProblems(params).empty() || params.len > 7) return std::nullopt;
    const std::uint32_t sectorSize = 128u << params.len;
    const std::uint32_t trackBytes = std::uint32_t{params.spt} * 128;
    // spt counts records of 128 bytes, not sectors: 40 records are 5120 bytes, or 5 sectors of
    // 1024. A remainder would leave part of a sector on each track.
    if (trackBytes % sectorSize != 0) return std::nullopt;
    CpmLayout layout;
    layout.Spt = params.spt;
    layout.Bsh = params.bsh;
    layout.Blm = params.blm;
    layout.Exm = params.exm;
    layout.Dsm = params.dsm;
    layout.Drm = params.drm;
    layout.Al0 = static_cast<std::uint8_t>(params.al & 0xFF);
    layout.Al1 = static_cast<std::uint8_t>(params.al >> 8);
    layout.Off = params.off;
    layout.SectorSize = sectorSize;
    layout.SectorsPerTrack = trackBytes / sectorSize;
    layout.FirstSectorId = 1;
    layout.Heads = params.den + 1u;
    layout.Cylinders = params.trk;
    if (!LayoutProblem(layout).empty()) return std::nullopt;
    return layout;
}

std::optional<std::uint32_t> HeaderSector(const Volume& volume) {
    const auto track = volume.TrackAt(0, 0);
    if (!track) return std::nullopt;
    const VolumeTrack& t = volume.Tracks()[*track];
    if (t.SectorCount == 0) return std::nullopt;
    std::uint32_t first = t.FirstSector;
    // The sectors of a track need not stand in the order of their ids, so all are compared. The
    // result is an index into the volume, not an id; of equal ids the earliest wins.
    for (std::uint32_t i = t.FirstSector; i < t.FirstSector + t.SectorCount; ++i)
        if (volume.Sector(i).R < volume.Sector(first).R) first = i;
    return first;
}

std::optional<DiskParams> HeaderOf(const Volume& volume) {
    const auto sector = HeaderSector(volume);
    if (!sector) return std::nullopt;
    const auto data = volume.Sector(*sector).Data;
    // A shorter sector would make copy_n read past its end.
    if (data.size() < HeaderSize) return std::nullopt;
    HeaderBytes header;
    std::copy_n(data.begin(), HeaderSize, header.begin());
    if (HeaderChecksum(header) != header[31]) return std::nullopt;
    return DecodeHeader(header);
}

Catalogue ReadDisk(const Volume& volume, const DiskParams& params) {
    const auto layout = LayoutOf(params);
    if (!layout) {
        Catalogue catalogue;
        catalogue.System = SystemName;
        const auto problems = GeometryProblems(params);
        // Only the first problem is told. The wording about whole sectors is for values that
        // GeometryProblems accepts but LayoutOf still refuses.
        catalogue.Warnings.push_back("the header's values cannot describe the disk" +
                                     (problems.empty()
                                          ? std::string(": no whole sectors of " +
                                                        Number(SecSize(params)) + " bytes a track")
                                          : ": " + problems.front()));
        return catalogue;
    }
    Catalogue catalogue = ReadCpm(volume, *layout, SystemName);
    // Put in front of what ReadCpm reported, for example "160 tracks of 5 sectors of 1024 bytes, 2
    // sides".
    catalogue.Details.insert(
        catalogue.Details.begin(),
        Number(TrkNum(params)) + " tracks of " + Number(layout->SectorsPerTrack) + " sectors of " +
            Number(layout->SectorSize) + " bytes, " + Number(params.den + 1u) + " sides");
    if (const auto header = HeaderSector(volume))
        catalogue.DirectorySectors.insert(catalogue.DirectorySectors.begin(), *header);
    return catalogue;
}

} // namespace common::files::korvet
