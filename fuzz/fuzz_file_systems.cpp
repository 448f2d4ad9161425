// Any bytes as a plain disk of one of several shapes, alone or laid (XOR) over a generated
// TR-DOS or FAT12 disk so that the readers get past the signatures: both readers and the
// dispatcher must end, and every catalogue must hold together.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sectorscope/files/fat12.h"
#include "sectorscope/files/files.h"
#include "sectorscope/files/trdos.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "tools/imagebuilder/trdos_disk.h"

namespace {

struct Shape {
    std::uint32_t cylinders, heads, sectors;
    std::uint8_t sizeCode;
    // The generated disk of this shape.
    imagebuilder::Bytes (*base)();
};

imagebuilder::Bytes Trdos80() {
    return imagebuilder::BuildTrdos(imagebuilder::SampleTrdos(0x16)).bytes;
}
imagebuilder::Bytes Trdos40() {
    return imagebuilder::BuildTrdos(imagebuilder::SampleTrdos(0x19)).bytes;
}
imagebuilder::Bytes Fat360() {
    return imagebuilder::BuildFat12(imagebuilder::SampleFat12(360)).bytes;
}
imagebuilder::Bytes Fat720() {
    return imagebuilder::BuildFat12(imagebuilder::SampleFat12(720)).bytes;
}
imagebuilder::Bytes Fat1440() {
    return imagebuilder::BuildFat12(imagebuilder::SampleFat12(1440)).bytes;
}

constexpr Shape Shapes[] = {
    {80, 2, 16, 1, Trdos80}, {40, 1, 16, 1, Trdos40}, {40, 2, 9, 2, Fat360},
    {80, 2, 9, 2, Fat720},   {80, 2, 18, 2, Fat1440},
};
constexpr std::size_t ShapeCount = sizeof Shapes / sizeof Shapes[0];

// `maxSize`: the largest file the system can name (a file's size never comes from its entry
// alone); `clustersOnce`: no sector in two files.
void Check(const common::files::Volume& volume, const common::files::Catalogue& catalogue,
           std::uint64_t maxSize, bool clustersOnce) {
    const auto sectors = volume.Sectors().size();
    std::vector<std::uint32_t> used;
    for (const auto& file : catalogue.Files) {
        std::uint64_t sum = 0;
        for (const auto& piece : file.Pieces) {
            sum += piece.Length;
            if (piece.Sector == common::files::NoSector) continue;
            if (piece.Sector >= sectors) __builtin_trap();
            const std::uint64_t size = std::uint64_t{128} << volume.Sector(piece.Sector).N;
            if (std::uint64_t{piece.Offset} + piece.Length > size) __builtin_trap();
            used.push_back(piece.Sector);
        }
        if (sum != file.Size || file.Size > maxSize) __builtin_trap();
        if (common::files::FileBytes(volume, file).size() != file.Size) __builtin_trap();
        for (const auto sector : file.Troubled)
            if (sector >= sectors) __builtin_trap();
        for (const char c : file.Name)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                __builtin_trap();
    }
    for (const auto sector : catalogue.DirectorySectors)
        if (sector >= sectors) __builtin_trap();
    // A FAT cluster belongs to one file at most.
    std::sort(used.begin(), used.end());
    if (clustersOnce && std::adjacent_find(used.begin(), used.end()) != used.end())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    const Shape& shape = Shapes[(mode & 7) % ShapeCount];
    std::vector<std::uint8_t> bytes;
    if (mode & 8) {
        static std::vector<imagebuilder::Bytes> bases(ShapeCount);
        auto& base = bases[&shape - Shapes];
        if (base.empty()) base = shape.base();
        // The directories and the first files lie in the first 64 KB; a copy of the whole
        // disk each time would cost more than the reading.
        bytes.assign(base.begin(),
                     base.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(base.size(), std::max<std::size_t>(size, 65536))));
        for (std::size_t i = 0; i < size && i < bytes.size(); ++i) bytes[i] ^= data[i];
    } else {
        bytes.assign(data, data + size);
    }
    // The volume's tracks end with its bytes (and one more, without data): a small input
    // makes a small volume, while the file systems still name the whole disk.
    const std::uint32_t cylinderBytes = shape.heads * shape.sectors * (128u << shape.sizeCode);
    const std::uint32_t cylinders = std::min<std::uint32_t>(
        shape.cylinders, static_cast<std::uint32_t>(bytes.size() / cylinderBytes) + 1);
    const auto volume =
        common::files::RawVolume(bytes, cylinders, shape.heads, shape.sectors, shape.sizeCode);
    const auto trdos = sectorscope::files::ReadTrdos(volume);
    if (trdos) Check(volume, *trdos, 255 * 256, false);
    const auto fat = sectorscope::files::ReadFat12(volume);
    if (fat) Check(volume, *fat, 4u << 20, true);
    const auto chosen = sectorscope::files::ReadCatalogue(volume, {});
    // The readers are asked in this order before any other.
    if (trdos ? chosen.System != trdos->System : fat && chosen.System != fat->System)
        __builtin_trap();
    return 0;
}
