// What a target keeps of a disk, decided before a byte is written: its tracks in
// the target's order, each sector's id, its marks in the target's own bits and the
// bytes written for it, with the account of all the rest; or why the target cannot
// take the disk at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loss.h"
#include "sectorscope/disk_model.h"
#include "targets.h"

namespace sectorscope::convert {

struct PlannedSector {
    // Its index in the model.
    std::uint32_t Source = 0;
    std::uint8_t C = 0, H = 0, R = 0, N = 0;
    // EDSK: ST1 << 8 | ST2. FDI: its flags. Raw: not used.
    std::uint16_t Status = 0;
    // Bytes written for it: those the image held, zeros past them.
    std::uint32_t Length = 0;
};

struct PlannedTrack {
    std::uint16_t Cylinder = 0;
    std::uint16_t Head = 0;
    // EDSK and FDI: in header order. Raw: by id.
    std::vector<PlannedSector> Sectors;
};

struct Plan {
    // Not empty: the target cannot take the disk, and why; nothing else is set.
    std::string Refused;
    std::uint32_t Cylinders = 0;
    std::uint32_t Heads = 0;
    // Every place, cylinder by cylinder, heads inner; one without sectors is unformatted.
    std::vector<PlannedTrack> Tracks;
    // The comment as the target keeps it.
    std::string Comment;
    std::vector<Loss> Lost;
};

// EDSK: 204 tracks of at most 29 sectors and 65 024 bytes of data each.
inline constexpr std::uint32_t EdskMaxTracks = 204;
inline constexpr std::uint32_t EdskMaxCylinders = 255;
inline constexpr std::size_t EdskMaxSectors = 29;
inline constexpr std::uint64_t EdskMaxTrackData = 0xFF00 - 0x100;
// FDI: every header and the comment before a data offset of 16 bits; a sector's
// data at most 65 535 bytes into its track's.
inline constexpr std::uint64_t FdiMaxDataOffset = 0xFFFF;
inline constexpr std::uint64_t FdiMaxSectorOffset = 0xFFFF;
inline constexpr std::size_t FdiMaxSectors = 255;
// Raw: sectors of 128 to 32 768 bytes.
inline constexpr std::uint8_t RawMaxSizeCode = 8;

// `limit`: the most bytes the target may take (the analysis' output bound).
Plan PlanFor(Target target, const DiskModel& disk, std::uint64_t limit);

} // namespace sectorscope::convert
