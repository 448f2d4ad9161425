// Generated disks as volumes for the file-system readers: the plain bytes, patched at will,
// and the sectors a file or a damage mark names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/files/catalogue.h"
#include "tools/imagebuilder/plain_disk.h"

namespace sectorscope::files::testing {

// Holds the bytes the volume points into.
struct PlainVolume {
    imagebuilder::PlainDisk disk;
    common::files::Volume volume;

    explicit PlainVolume(imagebuilder::PlainDisk plain) : disk(std::move(plain)) { Remake(); }
    PlainVolume(const PlainVolume&) = delete;
    PlainVolume& operator=(const PlainVolume&) = delete;

    // After the bytes changed size.
    void Remake() {
        volume = common::files::RawVolume(disk.bytes, disk.cylinders, disk.heads, disk.sectors,
                                          disk.sizeCode);
    }
    std::uint8_t* Sector(std::uint32_t linear) {
        return disk.bytes.data() + std::size_t{linear} * disk.SectorSize();
    }
};

// The volume's sector at a place of the plain image (cylinder, head, R from it), if any.
inline std::uint32_t SectorAtPlace(const common::files::Volume& volume,
                                   const imagebuilder::PlainDisk& disk, std::uint32_t linear) {
    const std::uint32_t track = linear / disk.sectors;
    const auto at = volume.TrackAt(track / disk.heads, track % disk.heads);
    if (!at) return common::files::NoSector;
    return volume.Find(*at, static_cast<std::uint8_t>(linear % disk.sectors + 1));
}

inline const common::files::CatalogueFile* FileNamed(const common::files::Catalogue& catalogue,
                                                     const std::string& name) {
    for (const auto& file : catalogue.Files)
        if (file.Name == name) return &file;
    return nullptr;
}

inline bool Warns(const common::files::Catalogue& catalogue, const std::string& text) {
    for (const auto& warning : catalogue.Warnings)
        if (warning.find(text) != std::string::npos) return true;
    return false;
}

inline std::string AllWarnings(const common::files::Catalogue& catalogue) {
    std::string all;
    for (const auto& warning : catalogue.Warnings) all += "\n  " + warning;
    return all;
}

} // namespace sectorscope::files::testing
