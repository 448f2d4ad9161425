// Any bytes as a CP/M disk, read by a layout the first byte chooses (a Korvet header's in
// the bytes, an Amstrad format's, a +3 specification's in the bytes, or the recognition of
// every reader in turn), and as a diskdefs text. Every file's pieces add up to its size,
// no size passes what the image and its entries hold, and no diskdefs text does more than throw.
#include <algorithm>
#include <stdexcept>

#include "common/files/cpm.h"
#include "common/files/diskdefs.h"
#include "common/files/korvet.h"
#include "sectorscope/files/cpm_disks.h"
#include "sectorscope/files/files.h"

namespace {

using common::files::Catalogue;
using common::files::CpmLayout;
using common::files::Volume;

// The tracks of the layout's geometry that the bytes reach, and one more.
Volume PlainVolume(std::span<const std::uint8_t> bytes, const CpmLayout& layout,
                   std::uint32_t heads, std::uint32_t firstId) {
    const std::uint64_t cylinderBytes = std::uint64_t{heads} * layout.Spt * 128;
    const auto cylinders =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes.size() / cylinderBytes + 1, 256));
    std::uint8_t code = 0;
    while ((128u << code) < layout.SectorSize) ++code;
    return common::files::RawVolume(bytes, cylinders, heads, layout.SectorsPerTrack, code,
                                    static_cast<std::uint8_t>(firstId));
}

void Check(const Volume& volume, const Catalogue& catalogue) {
    std::uint64_t held = 0;
    for (const auto& sector : volume.Sectors()) held += sector.Data.size();
    for (const auto& file : catalogue.Files) {
        std::uint64_t length = 0;
        for (const auto& piece : file.Pieces) length += piece.Length;
        // What the image holds, and at most 2048 extents of 16 KB missing between entries.
        if (length != file.Size || file.Size > held + (std::uint64_t{1} << 25)) __builtin_trap();
        if (file.Size <= held && common::files::FileBytes(volume, file).size() != file.Size)
            __builtin_trap();
    }
    if (catalogue.Warnings.size() > 101) __builtin_trap();
}

void ReadDiskdefs(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<common::files::Diskdef> diskdefs;
    try {
        diskdefs = common::files::ParseDiskdefs(text, "diskdefs");
    } catch (const std::runtime_error&) {
        return;
    }
    for (const auto& diskdef : diskdefs) {
        try {
            const CpmLayout layout = common::files::LayoutOf(diskdef);
            if (!common::files::LayoutProblem(layout).empty()) __builtin_trap();
        } catch (const std::runtime_error&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (mode % 5) {
    case 0:
        ReadDiskdefs(bytes);
        break;
    case 1: {
        if (bytes.size() < 32) break;
        common::files::korvet::HeaderBytes header;
        std::copy_n(bytes.begin(), 32, header.begin());
        const auto params = common::files::korvet::DecodeHeader(header);
        const auto layout = common::files::korvet::LayoutOf(params);
        if (!layout) break;
        const Volume volume = PlainVolume(bytes, *layout, layout->Heads, 1);
        Check(volume, common::files::korvet::ReadDisk(volume, params));
        break;
    }
    case 2: {
        const auto format = static_cast<sectorscope::files::AmstradFormat>(mode / 5 % 3);
        const CpmLayout layout = sectorscope::files::AmstradLayout(format);
        const Volume volume = PlainVolume(bytes, layout, 1, *layout.FirstSectorId);
        common::files::DirectoryLooksLikeCpm(volume, layout);
        Check(volume, common::files::ReadCpm(volume, layout, "CP/M"));
        break;
    }
    case 3: {
        const auto layout = sectorscope::files::Plus3Layout(bytes);
        if (!layout) break;
        const Volume volume = PlainVolume(bytes, *layout, layout->Heads, 1);
        Check(volume, common::files::ReadCpm(volume, *layout, "CP/M"));
        break;
    }
    default: {
        // Sectors of 128 << (mode / 5 % 4) bytes, 5 to 20 a track, ids from 1 or 0xC1.
        const std::uint8_t code = mode / 5 % 4;
        const std::uint32_t sectors = 5 + mode / 20 % 16;
        const std::uint32_t trackBytes = sectors * (128u << code);
        const Volume volume = common::files::RawVolume(
            bytes, static_cast<std::uint32_t>(bytes.size() / trackBytes + 1), 1, sectors, code,
            mode & 0x80 ? 0xC1 : 1);
        Check(volume, sectorscope::files::ReadCatalogue(volume, {}));
        break;
    }
    }
    return 0;
}
