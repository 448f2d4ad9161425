/*
 * Turns a volume into a catalogue of its CP/M files by first settling a CpmLayout and then handing
 * volume and layout to a shared reader. The recognisers take their evidence from the first sector
 * of track 0, test it against ranges or the directory, and return nothing when it does not fit, so
 * a caller can go on to another format. The diskdef route is different: the user has chosen the
 * format, so it does not test the directory first and reports failures by throwing.
 */
#include "cpm_disks.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "common/file_layer.h"
#include "common/files/diskdefs.h"
#include "common/files/korvet.h"

namespace sectorscope::files {

using common::files::Catalogue;
using common::files::CpmLayout;
using common::files::Volume;

namespace {

// Track 0's sector with the lowest id: where a disk keeps its header or specification.
const common::files::VolumeSector* FirstSector(const Volume& volume) {
    const auto index = common::files::korvet::HeaderSector(volume);
    return index ? &volume.Sector(*index) : nullptr;
}

// Puts the first sector at the front of the directory sectors. The search keeps it from being
// listed twice when the reader has already put it there, as may happen when no track is reserved
// and the directory starts on track 0.
void AddFirstSector(const Volume& volume, Catalogue& catalogue) {
    if (const auto index = common::files::korvet::HeaderSector(volume))
        if (std::find(catalogue.DirectorySectors.begin(), catalogue.DirectorySectors.end(),
                      *index) == catalogue.DirectorySectors.end())
            catalogue.DirectorySectors.insert(catalogue.DirectorySectors.begin(), *index);
}

std::string ReadDiskdefsText(const std::string& name) {
    common::InFile file(name);
    // Tested before ReadAll, so an oversized file is refused without being loaded.
    if (file.Size() > static_cast<std::int64_t>(common::files::MaxDiskdefsBytes))
        throw std::runtime_error(name + ": larger than any diskdefs file (" +
                                 std::to_string(file.Size()) + " bytes)");
    const auto bytes = file.ReadAll();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

std::optional<Catalogue> ReadKorvetDisk(const Volume& volume) {
    namespace korvet = common::files::korvet;
    // No parameters means no Korvet header, which is an ordinary "not this format" and not an
    // error.
    const auto params = korvet::HeaderOf(volume);
    if (!params) return std::nullopt;
    const auto layout = korvet::LayoutOf(*params);
    // A right checksum by chance in another system's first sector gives values that
    // describe no disk, or another sector size than the disk has.
    if (!layout || FirstSector(volume)->N != params->len) return std::nullopt;
    // The layout above serves as a test alone; the reader gets the header's parameters.
    return korvet::ReadDisk(volume, *params);
}

std::optional<CpmLayout> Plus3Layout(std::span<const std::uint8_t> spec) {
    if (spec.size() < 16) return std::nullopt;
    const std::uint8_t type = spec[0], sidedness = spec[1], tracks = spec[2], sectors = spec[3],
                       sizeCode = spec[4], reserved = spec[5], shift = spec[6],
                       directoryBlocks = spec[7];
    // Bit 7 of the sidedness byte may be set, bits 2 to 6 may not, and the low two bits may not
    // both be set. Shifts 3 to 7 give blocks of 1 to 16 KB. Directory blocks stop at 16 because
    // Al0 and Al1 together have one bit for each of 16 blocks.
    if (type > 3 || (sidedness & 0x7C) != 0 || (sidedness & 3) == 3 || tracks == 0 ||
        sectors == 0 || sizeCode > 6 || shift < 3 || shift > 7 || directoryBlocks == 0 ||
        directoryBlocks > 16)
        return std::nullopt;
    // These bytes must be zero, which turns away many sectors that merely happen to pass the
    // ranges above. Bytes 8, 9 and 15 are not tested.
    for (std::size_t i = 10; i < 15; ++i)
        if (spec[i] != 0) return std::nullopt;
    // The track byte counts one side, while the reserved count below is compared with the tracks
    // of both sides.
    const std::uint32_t heads = (sidedness & 3) ? 2 : 1;
    const std::uint32_t allTracks = tracks * heads;
    if (reserved >= allTracks) return std::nullopt;

    // Worked example: 40 tracks, one side, 9 sectors, size code 2, 1 reserved track, shift 3, 2
    // directory blocks. Sectors are 512 bytes, Spt is 36 and Blm 7; 39 * 36 / 8 gives 175 whole
    // blocks, so Dsm is 174, and Drm is 2 * 1024 / 32 - 1 = 63.
    CpmLayout layout;
    layout.SectorSize = 128u << sizeCode;
    layout.SectorsPerTrack = sectors;
    layout.Spt = sectors * layout.SectorSize / 128;
    layout.Bsh = shift;
    layout.Blm = static_cast<std::uint8_t>((1u << shift) - 1);
    const std::uint64_t blocks =
        std::uint64_t{allTracks - reserved} * layout.Spt / (layout.Blm + 1u);
    // The directory must leave at least one block for files, and 65536 blocks is the most that
    // 16-bit block numbers can reach.
    if (blocks <= directoryBlocks || blocks > 65536) return std::nullopt;
    layout.Dsm = static_cast<std::uint32_t>(blocks - 1);
    layout.Drm = directoryBlocks * layout.BlockSize() / 32 - 1;
    const std::uint16_t bits = common::files::DirectoryBits(directoryBlocks);
    layout.Al0 = static_cast<std::uint8_t>(bits & 0xFF);
    layout.Al1 = static_cast<std::uint8_t>(bits >> 8);
    // Needs Dsm and the block size, so it comes after the fields they are derived from.
    layout.Exm = common::files::ExtentMask(layout.BlockSize(), layout.Dsm);
    layout.Off = reserved;
    layout.Heads = heads;
    layout.Cylinders = tracks;
    // "Successive" sides: side 0 outwards, then side 1.
    layout.Sides = (sidedness & 3) == 2 ? common::files::SideOrder::OutBack
                                        : common::files::SideOrder::Alternate;
    layout.Cpm3 = true;
    // The last test is on the finished layout, since values that are each in range may still not
    // fit together.
    if (!common::files::LayoutProblem(layout).empty()) return std::nullopt;
    return layout;
}

std::optional<Catalogue> ReadPlus3Disk(const Volume& volume) {
    const auto* first = FirstSector(volume);
    if (!first) return std::nullopt;
    const auto layout = Plus3Layout(first->Data);
    // N is a size code, so 512-byte sectors compare as countr_zero(4) = 2. The directory is tested
    // too, because the specification's ranges alone are easily met by chance.
    if (!layout || first->N != std::countr_zero(layout->SectorSize / 128) ||
        !common::files::DirectoryLooksLikeCpm(volume, *layout))
        return std::nullopt;
    Catalogue catalogue = common::files::ReadCpm(volume, *layout, "CP/M 2.2 (+3/PCW)");
    catalogue.Details.insert(catalogue.Details.begin(),
                             "disk specification: type " + std::to_string(first->Data[0]) + ", " +
                                 std::to_string(layout->Cylinders) + " tracks, " +
                                 std::to_string(layout->Heads) + " sides");
    // Follows ReadCpm because it edits the list in the catalogue that ReadCpm returns.
    AddFirstSector(volume, catalogue);
    return catalogue;
}

CpmLayout AmstradLayout(AmstradFormat format) {
    CpmLayout layout;
    layout.SectorSize = 512;
    layout.SectorsPerTrack = format == AmstradFormat::Ibm ? 8 : 9;
    // Four 128-byte records to each 512-byte sector.
    layout.Spt = layout.SectorsPerTrack * 4;
    layout.Bsh = 3;
    layout.Blm = 7;
    layout.Exm = 0;
    layout.Off = format == AmstradFormat::Data ? 0 : format == AmstradFormat::System ? 2 : 1;
    // Two sectors make a 1 KB block, and Off must already be set. Data: 40 * 9 / 2 - 1 = 179;
    // system: 38 * 9 / 2 - 1 = 170; IBM: 39 * 8 / 2 - 1 = 155.
    layout.Dsm = (40 - layout.Off) * layout.SectorsPerTrack / 2 - 1;
    layout.Drm = 63;
    // The two top bits reserve blocks 0 and 1 for the directory: 2048 bytes, or 64 entries of 32
    // bytes, which agrees with Drm.
    layout.Al0 = 0xC0;
    layout.FirstSectorId = format == AmstradFormat::Data     ? 0xC1
                           : format == AmstradFormat::System ? 0x41
                                                             : 0x01;
    layout.Heads = 1;
    layout.Cpm3 = true;
    return layout;
}

std::optional<Catalogue> ReadAmstradDisk(const Volume& volume) {
    const auto* first = FirstSector(volume);
    if (!first || first->N != 2) return std::nullopt;
    AmstradFormat format;
    const char* name;
    switch (first->R) {
    case 0xC1:
        format = AmstradFormat::Data;
        name = "CP/M 2.2 (Amstrad data)";
        break;
    case 0x41:
        format = AmstradFormat::System;
        name = "CP/M 2.2 (Amstrad system)";
        break;
    case 0x01:
        format = AmstradFormat::Ibm;
        name = "CP/M 2.2 (Amstrad IBM)";
        break;
    default:
        return std::nullopt;
    }
    const CpmLayout layout = AmstradLayout(format);
    // A PC or +3 disk has a ninth sector where the IBM format has none.
    if (format == AmstradFormat::Ibm &&
        volume.Find(*volume.TrackAt(0, 0), 9) != common::files::NoSector)
        return std::nullopt;
    // A first sector id is weak evidence, above all 0x01, which many other systems use, so the
    // directory has the last word.
    if (!common::files::DirectoryLooksLikeCpm(volume, layout)) return std::nullopt;
    return common::files::ReadCpm(volume, layout, name);
}

Catalogue ReadDiskdefDisk(const Volume& volume, const std::string& diskdefsFile,
                          const std::string& name) {
    std::string file = diskdefsFile;
    // A file the user names is the one that is read; the search runs for an empty name alone.
    if (file.empty()) {
        // Where cpmtools looks, in its order.
        for (const char* candidate : {"diskdefs", "/etc/cpmtools/diskdefs"})
            if (common::FileExists(candidate)) {
                file = candidate;
                break;
            }
        if (file.empty())
            throw std::runtime_error("no diskdefs file: neither ./diskdefs nor "
                                     "/etc/cpmtools/diskdefs is there");
    }
    const auto diskdefs = common::files::ParseDiskdefs(ReadDiskdefsText(file), file);
    const auto* diskdef = common::files::FindDiskdef(diskdefs, name);
    // An unknown name throws, since the user asked for this definition and no other reading would
    // answer that.
    if (!diskdef) throw std::runtime_error(file + ": no diskdef " + name);
    return common::files::ReadCpm(volume, common::files::LayoutOf(*diskdef),
                                  "CP/M 2.2 (diskdef " + name + ")");
}

} // namespace sectorscope::files
