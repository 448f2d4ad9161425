// Teledisk images, plain ("TD") and compressed ("td": LZW below version 20,
// LZHUF from it on, as Teledisk wrote them), with every odd case the
// analyser must meet: wrong checksums, records without data, R = 0x65, all
// block encodings, blocks and records cut short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "built_disk.h"
#include "bytes.h"
#include "generators.h"

namespace imagebuilder::td0 {

// CRC-16 of the format (polynomial 0xA097), computed bit by bit.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t count);
inline std::uint16_t Crc16(const Bytes& data) {
    return Crc16(data.data(), data.size());
}

// Data blocks: length field, encoding byte, payload.
Bytes RawBlock(const Bytes& data); // encoding 0, L = size + 1
Bytes RawBlockWithLength(std::uint16_t L, const Bytes& data);
Bytes RepeatBlock(std::uint16_t W, std::uint8_t first, std::uint8_t second); // encoding 1
struct Run {
    std::uint8_t T = 0; // 0 literal, 1-4 pattern of 2^T bytes, 5+ nothing
    std::uint8_t K = 0;
    Bytes bytes; // the literal bytes or the pattern
};
// Encoding 2; L defaults to the runs' bytes plus the encoding byte.
Bytes RunBlock(const std::vector<Run>& runs, std::optional<std::uint16_t> L = {});
Bytes BlockWithEncoding(std::uint8_t encoding, const Bytes& payload);
// The smallest fitting block of the given encoding (0, 1 or 2) for the data;
// encoding 1 needs data that is one repeated pair.
Bytes EncodeSector(const Bytes& data, int encoding);

struct Sector {
    std::uint8_t C = 0, H = 0, R = 1, N = 2, Flags = 0;
    std::optional<std::uint8_t> Crc; // default: low byte of the data's CRC
    Bytes data;                      // for the default CRC only
    Bytes block;                     // the data block as stored; empty: none
};

struct Track {
    std::uint8_t Cyl = 0, Head = 0;
    std::optional<std::uint8_t> SecCount; // default: the number of records below
    std::optional<std::uint8_t> Crc;      // default: the right one
    std::vector<Sector> sectors;
};

struct Comment {
    std::uint8_t Year = 95, Month = 2, Day = 7, Hour = 9, Minute = 5, Second = 1;
    Bytes text;                          // DOS code page, zero bytes between lines
    std::optional<std::uint16_t> Length; // default: the text's size
};

// Teledisk 1.x versions (below 20) packed with LZW.
inline constexpr std::uint8_t LzwBelowVersion = 20;

struct Image {
    bool Packed = false; // "td": the data area in LZW below version 20, else in LZHUF
    std::uint8_t Volume = 0, VolumeSig = 0, Version = 0x15, Density = 0, DriveType = 1, DosMode = 0,
                 Heads = 1;
    std::optional<std::uint8_t> Flags; // default: 0x80 with a comment, else 0
    std::optional<std::uint16_t> HeaderCrc;
    std::optional<Comment> comment;
    std::vector<Track> tracks;
    bool EndRecord = true;
    Bytes tail; // data area bytes after everything else
};

Bytes DataArea(const Image& image);
Bytes Build(const Image& image);
// The image and what each of its sectors was made to be: flags 0x02 a CRC error, 0x04
// deleted, 0x40 no ID field; its data the block expanded. Not for records that end a
// list early, wrong track checksums, or blocks read past their end or not to it.
BuiltDisk BuildDisk(const Image& image);

// A regular disk: sectors 1..n of 128 << N bytes on every side of every cylinder.
struct Geometry {
    int cylinders = 40, heads = 2, sectors = 9, N = 2;
    // 0, 1 or 2 for every sector, or -1 to pick the best of them per sector;
    // 3: a block of no known encoding, which holds no data
    int encoding = -1;
    std::uint32_t seed = 1;
    // Every sector a copy of sector 1 of cylinder 0, head 0: millions of sector
    // lines that pack into little.
    bool same = false;
};
Image Regular(const Geometry& geometry);
// The sector data Regular() gives, in dump order.
Bytes RegularData(const Geometry& geometry);

// A compressed image whose data area is `zeros` zero bytes: empty track records
// of cylinder 0, head 0 (count, cylinder, head and checksum all zero) and no
// end record, packed straight from the count (LZW, version 0x0B, or LZHUF,
// version 0x15). A few KB stand for millions of tracks: decompression bombs.
Bytes ZeroTracks(std::uint64_t zeros, bool lzw);

Bytes BuildFromParams(const Params& params);
Bytes ZeroTracksFromParams(const Params& params);

} // namespace imagebuilder::td0
