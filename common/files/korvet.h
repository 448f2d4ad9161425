// The Korvet CP/M header: 32 bytes at the start of a disk's first sector that carry its
// disk parameter block, guarded by a checksum. headwarden reports it; both programs read
// the disk's CP/M directory by it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue.h"
#include "cpm.h"
#include "volume.h"

namespace common::files::korvet {

inline constexpr std::int64_t HeaderSize = 32;
using HeaderBytes = std::array<std::uint8_t, HeaderSize>;

// The values as the header holds them (the names are the header's own).
struct DiskParams {
    std::uint8_t len = 0;
    std::uint8_t den = 0;
    std::uint16_t sec = 0;
    std::uint16_t trk = 0;
    std::uint16_t spt = 0;
    std::uint8_t bsh = 0;
    std::uint8_t blm = 0;
    std::uint8_t exm = 0;
    std::uint16_t dsm = 0;
    std::uint16_t drm = 0;
    std::uint16_t al = 0; // AL0 in the low byte, AL1 in the high one
    std::uint16_t cks = 0;
    std::uint16_t off = 0;
};

// 0x66 plus bytes 0 to 30, modulo 256; byte 31 must equal it.
std::uint8_t HeaderChecksum(const HeaderBytes& header);
DiskParams DecodeHeader(const HeaderBytes& header);

// 128 << len, the shift taken modulo 32, cut to 16 bits.
std::uint16_t SecSize(const DiskParams& params);
std::uint32_t TrkNum(const DiskParams& params);
std::uint32_t BlockSize(const DiskParams& params);
std::uint32_t ExtentSize(const DiskParams& params);

// Whether the values can describe a real CP/M disk. A right checksum only says that the
// header is whole: real images carry headers with DSM 0 or more system tracks than tracks.
// What the values contradict, in the order checked; empty when nothing does:
// - bsh is 3 to 7 and blm is 2^bsh - 1 (a block of 1 to 16 KB);
// - off is below the track count TrkNum;
// - dsm leaves a block for files beside the directory blocks (the bits set in al, at least one);
// - dsm + 1 blocks fit on the tracks after off (spt records of 128 bytes a track);
// - drm + 1 directory entries of 32 bytes fit in the directory blocks.
std::vector<std::string> GeometryProblems(const DiskParams& params);

// The disk the header describes: sectors of 128 << len bytes with ids from 1 and no skew,
// spt records a track, den + 1 sides taken in turn, trk cylinders. None when the values
// cannot describe a disk (GeometryProblems) or give no whole sectors a track.
std::optional<CpmLayout> LayoutOf(const DiskParams& params);

// The volume's first sector: cylinder 0, head 0, its lowest id.
std::optional<std::uint32_t> HeaderSector(const Volume& volume);
// The header in the first sector when its checksum is right.
std::optional<DiskParams> HeaderOf(const Volume& volume);

inline constexpr const char* SystemName = "CP/M 2.2 (Korvet)";

// The CP/M directory read by the header's own values; the header's sector counts as the
// directory's.
Catalogue ReadDisk(const Volume& volume, const DiskParams& params);

} // namespace common::files::korvet
