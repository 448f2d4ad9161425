// What the builder made each sector of an image to be, told from what it wrote rather
// than by reading the image back: an analyser reading the image should find these
// tracks and sectors, holding these bytes, with these troubles.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace imagebuilder {

// One bit each; none: a sound sector with all its data.
enum Trouble : std::uint16_t {
    NoData = 1 << 0,        // no data stored at all
    ShortData = 1 << 1,     // fewer bytes stored than its size code gives
    LongData = 1 << 2,      // more bytes stored than its size code gives
    BadCrc = 1 << 3,        // the image says its data failed the CRC
    DeletedMark = 1 << 4,   // a deleted data address mark
    IdMissing = 1 << 5,     // data found without an ID field
    SameIdOnTrack = 1 << 6, // another sector of its track has the same C, H and R
    OtherTrackId = 1 << 7,  // its C is not the track's own (its H may not be either)
    SizeCodeOver6 = 1 << 8, // size code above 6
    HeadOnlyId = 1 << 9,    // its C is the track's own, its H is not
};

struct BuiltSector {
    std::uint8_t C = 0, H = 0, R = 0, N = 0;
    std::uint16_t Troubles = 0;
    // The bytes the image holds for it (Teledisk: its block expanded).
    Bytes Data;
};

struct BuiltTrack {
    // The track's place as the analyser counts it.
    std::uint16_t Cylinder = 0, Head = 0;
    // In the image's order; none: unformatted.
    std::vector<BuiltSector> Sectors;
};

struct BuiltDisk {
    Bytes Image;
    std::vector<BuiltTrack> Tracks;
};

// NoData, ShortData or LongData for `held` bytes of a sector of `size`.
std::uint16_t LengthTroubles(std::uint64_t held, std::uint64_t size);

// The troubles that follow from the ids alone: repeated on a track, of another track or
// side, a size code above 6. Call once every sector is in.
void MarkIdTroubles(BuiltDisk& disk);

} // namespace imagebuilder
