// A file system's disk as a plain image (every sector in track order, ids 1..n), the sectors
// each of its files took, and the same disk wrapped into an FDI or Teledisk image with
// damage marked on chosen sectors.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "generators.h"

namespace imagebuilder {

struct PlainDisk {
    Bytes bytes;
    std::uint32_t cylinders = 0, heads = 0, sectors = 0;
    std::uint8_t sizeCode = 0;
    // Of each file by its name in the catalogue, the sectors holding it in file order, each
    // as its place in `bytes` counted in sectors: (cylinder * heads + head) * sectors + R - 1.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> fileSectors;

    std::uint32_t SectorSize() const { return 128u << sizeCode; }
    // Throws std::invalid_argument for a name the disk does not have.
    const std::vector<std::uint32_t>& SectorsOf(const std::string& name) const;
};

enum class Damage {
    Crc,     // the data failed its CRC
    Deleted, // a deleted data address mark
    Missing, // the sector is not in the image at all
};

struct DamageMark {
    std::uint32_t sector = 0; // place in the plain image, as in PlainDisk::fileSectors
    Damage kind = Damage::Crc;
};

Bytes WrapFdi(const PlainDisk& disk, const std::vector<DamageMark>& damage,
              const std::string& comment = {});
// packed: the data area compressed (LZHUF, version 0x15).
Bytes WrapTd0(const PlainDisk& disk, const std::vector<DamageMark>& damage, bool packed = false);

// The generators' common keys: wrap=raw|fdi|td0 packed=0|1 and damage=NAME:crc|deleted|missing
// [:K],... (the K-th sector of file NAME, counted from 0; default 0).
Bytes WrapFromParams(const PlainDisk& disk, const Params& params);

} // namespace imagebuilder
