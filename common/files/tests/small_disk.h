// A hand-built disk and catalogue for the listing and extraction tests: two tracks of
// three 128-byte sectors (R 1..3), each filled with its own byte 0x10 + index; sector 4
// (1/0/2) failed its CRC, sector 5 (1/0/3) holds only 64 bytes. Report lines 10..15.
#pragma once

#include <string>
#include <vector>

#include "common/files/catalogue.h"

namespace common::files::testing {

struct SmallDisk {
    std::vector<std::vector<std::uint8_t>> bytes;
    Volume volume;

    SmallDisk() {
        for (int i = 0; i < 6; ++i) bytes.emplace_back(i == 5 ? 64 : 128, std::uint8_t(0x10 + i));
        for (std::uint16_t c = 0; c < 2; ++c) {
            volume.AddTrack(c, 0);
            for (std::uint8_t r = 1; r <= 3; ++r) {
                const std::size_t i = c * 3u + r - 1u;
                VolumeSector s;
                s.C = static_cast<std::uint8_t>(c);
                s.R = r;
                s.Line = static_cast<std::uint32_t>(10 + i);
                s.Data = bytes[i];
                if (i == 4) s.Trouble = TroubleCrc;
                if (i == 5) s.Trouble = TroubleShort;
                volume.AddSector(s);
            }
        }
    }
};

// A file of the pieces given, its size their sum.
inline CatalogueFile FileOf(std::string name, std::vector<FilePiece> pieces) {
    CatalogueFile file;
    file.Name = std::move(name);
    for (const auto& p : pieces) file.Size += p.Length;
    file.Pieces = std::move(pieces);
    return file;
}

// Files of one byte each from sector 0, named as given.
inline Catalogue NamedFiles(const std::vector<std::string>& names) {
    Catalogue catalogue;
    catalogue.System = "TEST";
    for (const auto& name : names) catalogue.Files.push_back(FileOf(name, {{0, 0, 1}}));
    return catalogue;
}

} // namespace common::files::testing
