// Generated disks with file systems and damage under named files, with what the builder put
// where: which file holds each sector of the plain disk. The windows' files panes are checked
// against this, not against the readers' own answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sectorscope/disk_model.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "tools/imagebuilder/plain_disk.h"
#include "tools/imagebuilder/trdos_disk.h"

namespace sectorscope::testing {

struct FileDisk {
    std::string FileName;
    imagebuilder::Bytes Bytes;
    imagebuilder::PlainDisk Plain;
    std::vector<imagebuilder::DamageMark> Damage;

    // The file the builder put into a sector, by the sector's place in the model; none for
    // the directory, free space and sectors of no place.
    std::optional<std::string> OwnerOf(const DiskModel& disk, std::size_t sector) const {
        const auto place = PlaceOf(disk, sector);
        if (!place) return std::nullopt;
        // Live files first: a deleted entry's sectors may be another's by now.
        for (const bool deleted : {false, true})
            for (const auto& [name, sectors] : Plain.fileSectors)
                if ((name.starts_with("?") == deleted) &&
                    std::find(sectors.begin(), sectors.end(), *place) != sectors.end())
                    return name;
        return std::nullopt;
    }

    // The model's sectors of a file, in file order; those the image lacks left out.
    std::vector<std::uint32_t> SectorsOf(const DiskModel& disk, const std::string& name) const {
        std::vector<std::uint32_t> found;
        for (const std::uint32_t place : Plain.SectorsOf(name))
            for (std::size_t s = 0; s < disk.Sectors().size(); ++s)
                if (PlaceOf(disk, s) == place) found.push_back(static_cast<std::uint32_t>(s));
        return found;
    }

    // Its place in the plain disk: the builder's numbering of sectors.
    std::optional<std::uint32_t> PlaceOf(const DiskModel& disk, std::size_t sector) const {
        for (const DiskTrack& track : disk.Tracks()) {
            if (sector < track.FirstSector || sector >= track.FirstSector + track.SectorCount)
                continue;
            const std::uint8_t r = disk.Sectors()[sector].R;
            if (r < 1 || r > Plain.sectors) return std::nullopt;
            return (track.Cylinder * Plain.heads + track.Head) * Plain.sectors + r - 1u;
        }
        return std::nullopt;
    }
};

inline FileDisk MakeFileDisk(std::string fileName, imagebuilder::PlainDisk plain,
                             std::vector<std::pair<std::string, imagebuilder::Damage>> marks,
                             bool td0) {
    FileDisk disk;
    disk.FileName = std::move(fileName);
    for (const auto& [name, kind] : marks) {
        // "NAME" or "NAME:K": the file's K-th sector.
        const auto colon = name.find(':');
        const std::string file = name.substr(0, colon);
        const std::size_t k = colon == std::string::npos ? 0 : std::stoul(name.substr(colon + 1));
        disk.Damage.push_back({plain.SectorsOf(file).at(k), kind});
    }
    disk.Bytes = td0 ? imagebuilder::WrapTd0(plain, disk.Damage, true)
                     : imagebuilder::WrapFdi(plain, disk.Damage);
    disk.Plain = std::move(plain);
    return disk;
}

// A TR-DOS disk in an FDI image and a FAT12 one in a packed Teledisk image, each with a CRC
// error, deleted data and a missing sector under its files; both of the smallest size, as
// every sector of them is clicked.
inline std::vector<FileDisk> FileDisks() {
    using imagebuilder::Damage;
    std::vector<FileDisk> disks;
    disks.push_back(MakeFileDisk("worn-trdos.fdi",
                                 imagebuilder::BuildTrdos(imagebuilder::SampleTrdos(0x19)),
                                 {{"game.C:1", Damage::Crc},
                                  {"screen.C:4", Damage::Deleted},
                                  {"notes.#:2", Damage::Missing}},
                                 false));
    disks.push_back(MakeFileDisk("worn-fat.td0",
                                 imagebuilder::BuildFat12(imagebuilder::SampleFat12(360)),
                                 {{"PROGRAM.EXE:3", Damage::Crc},
                                  {"DOCS/BIG.DAT:7", Damage::Deleted},
                                  {"FRAG.BIN:1", Damage::Missing}},
                                 true));
    return disks;
}

} // namespace sectorscope::testing
