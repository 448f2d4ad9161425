// CP/M file systems with given files, on the disks of the Korvet, the Amstrad CPC (data,
// system and IBM formats), the +3 and the PCW: as a plain sector image, DSK, EDSK or FDI,
// with damage in the sectors under named files. Written from the builder's own reckoning
// of the formats, so that readers can be checked against it.
#pragma once

#include <string>
#include <vector>

#include "bytes.h"
#include "generators.h"

namespace imagebuilder {

struct CpmFile {
    std::string name; // "NAME.EXT", any bytes
    std::uint32_t size = 0;
    std::uint8_t user = 0;
    bool readOnly = false;
    bool system = false;
    bool archived = false;
};

// What the builder writes for a file of that name and size: bytes of its own pattern,
// the last record filled up with 0x1A, as CP/M keeps files in whole records.
Bytes CpmFileRecords(const std::string& name, std::uint32_t size);

// "NAME.EXT:SIZE[:USER[:ATTRIBUTES]]" separated by commas; attributes are the letters
// r (read-only), s (system) and a (archived); names take \xHH escapes.
std::vector<CpmFile> ParseCpmFiles(const std::string& text);

// Keys:
//   format=korvet|cpcdata|cpcsys|cpcibm|plus3|pcw   the disk (default korvet)
//   container=raw|fdi|dsk|edsk                     raw: sectors in id order, tracks side by
//                                                  side in turn (default raw)
//   files=...                                      as ParseCpmFiles reads
//   damage=NAME.EXT:crc|deleted|missing[:RECORD],...
//                                                  the sector that holds that record (from
//                                                  0, default 0) of the file gets a CRC
//                                                  error, a deleted data mark, or is left out
//   cylinders= heads= seclen= sectors= firstid= boottracks= blocksize= dirblocks=
//   skew=N (CP/M's sector translation, as cpmtools' skew) interleave=N (the order of
//   the ids on a track, DSK and FDI) override the format's values.
// The Korvet carries its header in the first sector; the +3 and PCW their disk
// specification.
Bytes BuildCpm(const Params& params);

} // namespace imagebuilder
