/*
 * Builds a Korvet CP/M disk from parameters: the header, then a filled disk with that header at
 * its start and optional files, then the same disk behind an FDI header and track table.
 * BuildKorvetFdi calls BuildKorvet, which calls KorvetHeader and WriteDirectory. They share no
 * state but the Params, and several of them read the same key again with its own fallback. Those
 * fallbacks must stay equal, or the header would describe another disk than the one laid out.
 */
#include "korvet.h"

#include <algorithm>
#include <stdexcept>

namespace imagebuilder {

namespace {

struct Geometry {
    std::uint32_t sectorSize = 0; // 0: the header's len gives none
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t heads = 0;
    std::uint32_t cylinders = 0;
    // Widened to 64 bits before multiplying, so large parameters don't overflow in 32 bits.
    std::uint64_t TrackBytes() const { return std::uint64_t{sectorSize} * sectorsPerTrack; }
    std::uint64_t DiskBytes() const { return TrackBytes() * heads * cylinders; }
};

// Narrows to 32 bits without a range check, so a negative value wraps: -1 becomes 0xFFFFFFFF.
std::uint32_t Field(const Params& params, const char* key, long long fallback) {
    return static_cast<std::uint32_t>(params.Int(key, fallback));
}

// Works from spt, the count of 128-byte records per track, and doesn't read the sec key. The
// defaults give 128 << 3 = 1024-byte sectors, 40 * 128 / 1024 = 5 per track, 2 heads and 80
// cylinders: 819200 bytes.
Geometry GeometryOf(const Params& params) {
    Geometry geometry;
    const std::uint32_t len = Field(params, "len", 3);
    const std::uint32_t recordBytes = Field(params, "spt", 40) * 128;
    geometry.sectorSize = len <= 8 ? 128u << len : 0;
    // A track that isn't a whole number of sectors leaves sectorsPerTrack at 0, which makes
    // DiskBytes 0 as well.
    if (geometry.sectorSize && recordBytes % geometry.sectorSize == 0)
        geometry.sectorsPerTrack = recordBytes / geometry.sectorSize;
    geometry.heads = Field(params, "den", 1) + 1;
    geometry.cylinders = Field(params, "trk", 80);
    return geometry;
}

// One small text file per name, each in its own block after the directory.
void WriteDirectory(Bytes& disk, const Params& params, const std::vector<std::string>& names) {
    // The directory starts after the off reserved tracks: by default at 2 * 40 * 128 = 10240.
    const std::uint64_t dirStart =
        std::uint64_t{Field(params, "off", 2)} * Field(params, "spt", 40) * 128;
    const std::uint32_t blockSize = (Field(params, "blm", 15) + 1) * 128;
    const std::uint32_t entries = Field(params, "drm", 127) + 1;
    // CP/M stores block numbers in two bytes once the highest one, dsm, exceeds 255.
    const bool wideBlocks = Field(params, "dsm", 394) > 255;
    // Rounded up to whole blocks. By default 128 entries of 32 bytes take 4096 bytes, or 2 blocks
    // of 2048, so the first file gets block 2, at 10240 + 4096 = 14336.
    const std::uint32_t dirBlocks = (entries * 32 + blockSize - 1) / blockSize;
    if (names.size() > entries) throw std::invalid_argument("more files than directory entries");

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& full = names[i];
        const auto dot = full.find('.');
        const std::string name = full.substr(0, dot);
        const std::string ext = dot == std::string::npos ? "" : full.substr(dot + 1);
        if (name.empty() || name.size() > 8 || ext.size() > 3)
            throw std::invalid_argument("not a CP/M file name: " + full);

        const std::uint32_t block = dirBlocks + static_cast<std::uint32_t>(i);
        std::string text = "File " + full + " on a Korvet CP/M disk.\r\n";
        const std::uint64_t dataAt = dirStart + std::uint64_t{block} * blockSize;
        const std::size_t records = (text.size() + 127) / 128;
        // Checks the whole block before anything is copied, against both the buffer and dsm, the
        // last block number the header admits.
        if (dataAt + blockSize > disk.size() || block > Field(params, "dsm", 394))
            throw std::invalid_argument("the disk is too small for file " + full);
        // CP/M counts file length in 128-byte records, so text ends at a 0x1A byte and the rest of
        // the record is padded with it.
        text.resize(records * 128, '\x1A');
        std::copy(text.begin(), text.end(), disk.begin() + static_cast<std::ptrdiff_t>(dataAt));

        // A 32-byte entry: user 0, the name padded to 8 and 3, four bytes ending in the record
        // count, then 16 bytes of block numbers. Both branches below must fill exactly those 16.
        // Slots not written keep the disk's fill, and the default 0xE5 is CP/M's mark for an
        // unused entry.
        ByteWriter entry;
        entry.U8(0).FixedText(name, 8, ' ').FixedText(ext, 3, ' ');
        entry.U8(0).U8(0).U8(0).U8(static_cast<std::uint32_t>(records));
        if (wideBlocks)
            entry.U16(block).Fill(14);
        else
            entry.U8(block).Fill(15);
        std::copy(entry.Data().begin(), entry.Data().end(),
                  disk.begin() + static_cast<std::ptrdiff_t>(dirStart + i * 32));
    }
}

std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further comma the piece runs to the end of the text, and start then passes the
        // end and stops the loop. Empty pieces are dropped: "A,,B," gives A and B.
        const auto comma = std::min(text.find(',', start), text.size());
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

} // namespace

Bytes KorvetHeader(const Params& params) {
    ByteWriter out;
    out.FixedText(params.Text("lead", "KORVET"), 10);
    out.U8(Field(params, "len", 3)).U8(Field(params, "den", 1));
    out.U16(Field(params, "sec", 5)).U16(Field(params, "trk", 80)).U16(Field(params, "spt", 40));
    out.U8(Field(params, "bsh", 4)).U8(Field(params, "blm", 15)).U8(Field(params, "exm", 0));
    out.U16(Field(params, "dsm", 394)).U16(Field(params, "drm", 127));
    out.U16(Field(params, "al", 0x00C0)).U16(Field(params, "cks", 32));
    out.U16(Field(params, "off", 2));
    // The fields above take 31 bytes. The checksum is their sum modulo 256, starting from 0x66,
    // and becomes byte 31.
    std::uint8_t sum = 0x66;
    for (const auto byte : out.Data()) sum = static_cast<std::uint8_t>(sum + byte);
    const std::string checksum = params.Text("checksum", "right");
    if (checksum != "right" && checksum != "wrong")
        throw std::invalid_argument("checksum must be right or wrong");
    // XOR with a nonzero constant changes the sum whatever its value, so "wrong" can't come out
    // right by chance.
    if (checksum == "wrong") sum = static_cast<std::uint8_t>(sum ^ 0x5A);
    // An explicit sum= wins over checksum=, though the latter must still be a valid word.
    out.U8(params.Has("sum") ? Field(params, "sum", 0) : sum);
    return out.Data();
}

Bytes BuildKorvet(const Params& params) {
    const Bytes header = KorvetHeader(params);
    const auto size = static_cast<std::size_t>(
        params.Int("size", static_cast<long long>(GeometryOf(params).DiskBytes())));
    // The buffer is at least as long as the header so that the copy fits; the resize at the end
    // then cuts it, and size=16 yields just the first half of the header.
    Bytes disk(std::max(size, header.size()), static_cast<std::uint8_t>(params.Int("fill", 0xE5)));
    std::copy(header.begin(), header.end(), disk.begin());
    if (params.Has("files")) WriteDirectory(disk, params, SplitNames(params.Text("files")));
    disk.resize(size);
    return disk;
}

Bytes BuildKorvetFdi(const Params& params) {
    const Bytes disk = BuildKorvet(params);
    Geometry geometry = GeometryOf(params);
    const bool tracksFit = geometry.sectorsPerTrack != 0 && geometry.DiskBytes() == disk.size();
    // Without a matching geometry both counts become 0, so the loops below write no track table
    // and the disk still follows as plain data.
    if (!tracksFit) geometry.cylinders = geometry.heads = 0;

    ByteWriter out;
    out.FixedText(params.Text("signature", "FDI"), 3);
    out.U8(0).U16(geometry.cylinders).U16(geometry.heads);
    out.U16(0).U16(0); // text and data offsets, patched below
    out.U16(0);        // no extra header
    const std::uint32_t sizeCode = Field(params, "len", 3);
    for (std::uint32_t c = 0; c < geometry.cylinders; ++c)
        for (std::uint32_t h = 0; h < geometry.heads; ++h) {
            // Relative to the start of the data area, cylinder by cylinder: with the defaults
            // cylinder 1, head 0 is at (1 * 2 + 0) * 5120 = 10240.
            out.U32(static_cast<std::uint32_t>((c * geometry.heads + h) * geometry.TrackBytes()));
            out.U16(0).U8(geometry.sectorsPerTrack);
            // Sector IDs count from 1. The flag byte sets the bit of the sector's own size code,
            // meaning the CRC passed at that length: code 3 gives 8.
            for (std::uint32_t s = 0; s < geometry.sectorsPerTrack; ++s)
                out.U8(c)
                    .U8(h)
                    .U8(s + 1)
                    .U8(sizeCode)
                    .U8(1u << sizeCode)
                    .U16(s * geometry.sectorSize);
        }
    // By default the table ends at 14 + 160 * (7 + 5 * 7) = 6734, which is where the text goes;
    // its 17 bytes put the data at 6751.
    out.PatchU16(8, static_cast<std::uint32_t>(out.Size()));
    out.Text("Korvet CP/M disk").U8(0);
    std::size_t dataStart = out.Size();
    if (params.Has("datastart")) dataStart = static_cast<std::size_t>(params.Int("datastart", 0));
    // Patched before the resize, because a small datastart can cut the file short of offset 10.
    out.PatchU16(10, static_cast<std::uint32_t>(dataStart));
    // A larger datastart pads the gap, a smaller one cuts into the text or the track table.
    out.Data().resize(dataStart);
    out.Append(disk);
    if (params.Has("length")) out.Data().resize(static_cast<std::size_t>(params.Int("length", 0)));
    return out.Data();
}

} // namespace imagebuilder
