// CP/M 2.2 file systems: the directory read over a volume by a layout that says where
// the 128-byte records lie. A Korvet header, the Amstrad formats and cpmtools' diskdefs
// each make a layout; the reading is this one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue.h"
#include "volume.h"

namespace common::files {

// How logical tracks lie on the sides (libdsk's names). Alternate: cylinder 0 side 0,
// cylinder 0 side 1, cylinder 1 side 0, ... OutBack: side 0 outwards, then side 1 back
// inwards. OutOut: side 0 outwards, then side 1 outwards again.
enum class SideOrder { Alternate, OutBack, OutOut };

struct CpmLayout {
    // The disk parameter block.
    std::uint32_t Spt = 0; // 128-byte records a track
    std::uint8_t Bsh = 0;
    std::uint8_t Blm = 0;
    std::uint8_t Exm = 0;
    std::uint32_t Dsm = 0; // the highest block number
    std::uint32_t Drm = 0; // the highest directory entry number
    std::uint8_t Al0 = 0;  // directory blocks: bit 7 of Al0 is block 0, bit 0 of Al1 block 15
    std::uint8_t Al1 = 0;
    std::uint32_t Off = 0; // reserved tracks before block 0

    // The sectors the records lie in.
    std::uint32_t SectorSize = 0;
    std::uint32_t SectorsPerTrack = 0;
    // The id of a track's first sector; none: the lowest id that most tracks of the
    // volume have (cpmtools' diskdefs do not say it).
    std::optional<std::uint8_t> FirstSectorId;
    // Logical sector to physical sector of a track, both counted from 0; empty: the same.
    std::vector<std::uint32_t> Skew;
    SideOrder Sides = SideOrder::Alternate;
    // Sides and cylinders for the side order; 0: as many as the volume has.
    std::uint32_t Heads = 0;
    std::uint32_t Cylinders = 0;
    // Sectors before logical track 0 (cpmtools' offset).
    std::uint32_t SkipSectors = 0;
    // A CP/M 3 directory: status 16 to 31 marks a password, not a user's file.
    bool Cpm3 = false;

    std::uint32_t BlockSize() const { return 128u << Bsh; }
    // More than 256 blocks: block numbers of 16 bits, 8 to an entry.
    bool WideBlocks() const { return Dsm > 255; }
};

// What makes the layout unreadable ("bsh 9 gives no block size"); empty when nothing does.
std::string LayoutProblem(const CpmLayout& layout);

// The extent mask CP/M derives for that block size and count.
std::uint8_t ExtentMask(std::uint32_t blockSize, std::uint32_t dsm);

// Al0 and Al1 with the first `blocks` blocks (at most 16) set, as Al1 << 8 | Al0.
std::uint16_t DirectoryBits(std::uint32_t blocks);

// The directory read by the layout: files of users 0 to 15 with their extents joined,
// sizes in whole records, the read-only and system attributes, free space from the blocks
// in use, a CP/M 3 label, and the directory's problems as warnings. Every walk is bounded
// by the directory's entries and the disk's blocks. An unreadable layout gives no files
// and its problem as the warning. The files are judged against the volume.
Catalogue ReadCpm(const Volume& volume, const CpmLayout& layout, std::string system);

// Whether the directory looks like CP/M's, for layouts guessed from the sector ids alone:
// some directory sector is readable, and at most one entry in eight has a status, name,
// extent or record count that CP/M never writes.
bool DirectoryLooksLikeCpm(const Volume& volume, const CpmLayout& layout);

} // namespace common::files
