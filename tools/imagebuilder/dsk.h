// CPCEMU disk images, plain and extended, with the oddities the analyser must meet.
#pragma once

#include "built_disk.h"
#include "bytes.h"
#include "generators.h"

namespace imagebuilder {

// Keys (all optional):
//   tracks=40 sides=1 sectors=9 side1sectors=<sectors> size=2 codes=N,N,..
//   ids=C1,C6,.. (hex) first=0xC1 unformatted=g,g,.. badsig=g,g,..
//   rate=1 mode=2 gap3=0x4E filler=0xE5 reallen=<size> tracksize=<fitting>
//   creator=TEXT signature=TEXT seed=0
//   cids=C,C,.. st1=B,B,.. st2=B,B,.. (hex) reallens=L,L,.. (per sector j, on
//   every track: the id's C, the status bytes, the EDSK actual length, which
//   its data then take in the block)
// A signature given replaces the standard one (other tools write e.g.
// "MV - CPC Disk-File\r\nCNGSOFT's LZ3P"); it and the creator take \r \n
// \xHH escapes and are cut or zero-padded to their 34 and 14 bytes.
// g is a track position, side count times track plus side. Tracks beyond the
// size table's room and sector lists beyond a block's room are overlaid the
// way a real file overlays them.
Bytes BuildDsk(const Params& params);
Bytes BuildEdsk(const Params& params);
// The image and what each of its sectors was made to be (ST1 or ST2 0x20: a data error,
// ST2 0x40: deleted; data cut by the block's end). Not for broken track signatures nor
// for sector lists longer than a Track Information Block.
BuiltDisk BuildDskDisk(const Params& params);
BuiltDisk BuildEdskDisk(const Params& params);

// The data the builder puts into sector j of track position g.
Bytes DskSectorData(const Params& params, int g, int j, std::size_t size);

// Tracks given sector by sector, with their bytes and status, for disks whose contents
// matter (file systems).
struct DskSector {
    std::uint8_t C = 0, H = 0, R = 0, N = 2;
    std::uint8_t ST1 = 0, ST2 = 0;
    Bytes data; // 128 << N bytes
};
struct DskTrack {
    std::vector<DskSector> sectors; // in their order on the track
};
// `tracks` holds tracks x sides of them, side by side in turn. A plain image gives every
// track the size of the largest.
Bytes BuildDskTracks(const std::vector<DskTrack>& tracks, std::uint8_t trackCount,
                     std::uint8_t sides, bool extended);

} // namespace imagebuilder
