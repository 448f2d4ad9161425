/*
 * Builds Teledisk images from tracks and sectors held in memory. A sector carries both its plain
 * data, from which its checksum is taken, and the encoded block that is stored. DataArea writes
 * the records, PackedDataArea compresses them if asked, and Build puts the 12-byte header in
 * front. Optional fields replace computed counts, lengths and checksums, so an image can disagree
 * with itself on purpose. BuildDisk refuses such track records and expands the blocks again to
 * tell what a reader should find.
 */
#include "td0.h"

#include <algorithm>
#include <stdexcept>

#include "common/little_endian.h"

#include "lzhuf_encoder.h"
#include "lzw_encoder.h"

namespace imagebuilder::td0 {

// A bitwise CRC, top bit first, with polynomial 0xA097, start value 0 and no final change. Zero
// bytes therefore leave a zero CRC at zero, and empty input gives 0. For the single byte 0x01 the
// value starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0xA097.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    return crc;
}

// The length word counts the encoding byte and the payload but not itself, so 512 raw bytes are
// stored under length 513.
Bytes BlockWithEncoding(std::uint8_t encoding, const Bytes& payload) {
    ByteWriter out;
    out.U16(static_cast<std::uint32_t>(payload.size() + 1)).U8(encoding).Append(payload);
    return out.Data();
}

Bytes RawBlock(const Bytes& data) {
    return BlockWithEncoding(0, data);
}

// L is stored as given, whether or not it agrees with the data, which allows blocks whose length
// word lies.
Bytes RawBlockWithLength(std::uint16_t L, const Bytes& data) {
    ByteWriter out;
    out.U16(L).U8(0).Append(data);
    return out.Data();
}

// W counts pairs, not bytes: a 512-byte sector has W = 256, and its block takes 7 bytes whatever W
// is.
Bytes RepeatBlock(std::uint16_t W, std::uint8_t first, std::uint8_t second) {
    ByteWriter payload;
    payload.U16(W).U8(first).U8(second);
    return BlockWithEncoding(1, payload.Data());
}

Bytes RunBlock(const std::vector<Run>& runs, std::optional<std::uint16_t> L) {
    ByteWriter payload;
    for (const auto& run : runs) payload.U8(run.T).U8(run.K).Append(run.bytes);
    Bytes block = BlockWithEncoding(2, payload.Data());
    // The block is built with its true length first; L then overwrites only the two bytes of the
    // length word.
    if (L) common::PutLeU16(block.data(), *L);
    return block;
}

namespace {

// Literal runs, and repeats of a 2-byte pair where one stands three times or more.
std::vector<Run> Runs(const Bytes& data) {
    std::vector<Run> runs;
    std::size_t pos = 0;
    Run literal;
    // Closes the literal run in hand. It does nothing when the run is empty, so it may be called
    // before a repeat and at the end without leaving runs of no bytes.
    const auto flush = [&] {
        if (!literal.bytes.empty()) {
            literal.K = static_cast<std::uint8_t>(literal.bytes.size());
            runs.push_back(literal);
            literal.bytes.clear();
        }
    };
    while (pos < data.size()) {
        std::size_t repeats = 0;
        if (pos + 1 < data.size()) {
            // The pair at pos counts as the first repeat. The loop needs both bytes of the next
            // pair inside the data and stops at 255, the most that the one-byte count holds.
            repeats = 1;
            while (repeats < 255 && pos + 2 * repeats + 1 < data.size() &&
                   data[pos + 2 * repeats] == data[pos] &&
                   data[pos + 2 * repeats + 1] == data[pos + 1])
                ++repeats;
        }
        // A repeat takes four bytes, less than three pairs written out. For A B A B A B C the
        // count stops at 3, pos moves to 6, and C, having no partner, becomes a literal run of
        // one.
        if (repeats >= 3) {
            // The literals before the repeat must go out first, or the runs would be out of data
            // order.
            flush();
            runs.push_back({1, static_cast<std::uint8_t>(repeats), {data[pos], data[pos + 1]}});
            pos += 2 * repeats;
        } else {
            literal.bytes.push_back(data[pos++]);
            // The count of a literal run is one byte as well, so a longer stretch is split here.
            if (literal.bytes.size() == 255) flush();
        }
    }
    flush();
    return runs;
}

// True when each byte from the third on equals the one two before it. Empty data passes too, so
// callers test for that themselves before they read the pair. The half size must fit the 16-bit
// pair count.
bool IsRepeatedPair(const Bytes& data) {
    if (data.size() % 2 != 0 || data.size() / 2 > 0xFFFF) return false;
    for (std::size_t i = 2; i < data.size(); ++i)
        if (data[i] != data[i - 2]) return false;
    return true;
}

} // namespace

// 0, 1 and 2 force that encoding, and 1 throws if the data does not suit it. Other numbers mean
// automatic choice: a repeated pair if the whole sector is one, else the shorter of raw and runs,
// with raw kept on a tie.
Bytes EncodeSector(const Bytes& data, int encoding) {
    switch (encoding) {
    case 0:
        return RawBlock(data);
    case 1:
        if (!IsRepeatedPair(data) || data.empty())
            throw std::invalid_argument("encoding 1 needs one repeated pair of bytes");
        return RepeatBlock(static_cast<std::uint16_t>(data.size() / 2), data[0], data[1]);
    case 2:
        return RunBlock(Runs(data));
    default: {
        if (!data.empty() && IsRepeatedPair(data)) return EncodeSector(data, 1);
        Bytes raw = RawBlock(data);
        Bytes runs = RunBlock(Runs(data));
        return runs.size() < raw.size() ? runs : raw;
    }
    }
}

Bytes DataArea(const Image& image) {
    ByteWriter out;
    if (image.comment) {
        const Comment& comment = *image.comment;
        ByteWriter body;
        // The checksum stands before the body but covers it from the length word to the end of the
        // text, so the body is gathered in a writer of its own first.
        body.U16(comment.Length.value_or(static_cast<std::uint16_t>(comment.text.size())))
            .U8(comment.Year)
            .U8(comment.Month)
            .U8(comment.Day)
            .U8(comment.Hour)
            .U8(comment.Minute)
            .U8(comment.Second)
            .Append(comment.text);
        out.U16(Crc16(body.Data())).Append(body.Data());
    }
    for (const auto& track : image.tracks) {
        // The track's checksum is the low byte of the CRC over these three bytes. A count given by
        // the caller is covered as well, so a wrong count can still carry a matching checksum.
        const Bytes head = {
            track.SecCount.value_or(static_cast<std::uint8_t>(track.sectors.size())), track.Cyl,
            track.Head};
        out.Append(head).U8(track.Crc.value_or(static_cast<std::uint8_t>(Crc16(head))));
        for (const auto& sector : track.sectors) {
            out.U8(sector.C).U8(sector.H).U8(sector.R).U8(sector.N).U8(sector.Flags);
            // The checksum is taken over the plain data, not the stored block. A sector whose data
            // has been emptied must therefore bring its own Crc.
            out.U8(sector.Crc.value_or(static_cast<std::uint8_t>(Crc16(sector.data))));
            out.Append(sector.block);
        }
    }
    // 0xFF stands where the next track would have its sector count, and that ends the track list.
    // The tail follows it unread as tracks.
    if (image.EndRecord) out.U8(0xFF).U8(0).U8(0).U8(0);
    out.Append(image.tail);
    return out.Data();
}

namespace {

// The data area as the version packs it, or as it is.
Bytes PackedDataArea(const Image& image) {
    const Bytes area = DataArea(image);
    if (!image.Packed) return area;
    // The version byte in the header decides the packing, so changing a packed image's version
    // across the limit also changes its compressor.
    return image.Version < LzwBelowVersion ? LzwCompress(area) : LzhCompress(area);
}

} // namespace

Bytes Build(const Image& image) {
    ByteWriter out;
    // The case of the signature tells a reader whether the data area is packed; the header itself
    // is stored plain either way.
    out.Text(image.Packed ? "td" : "TD")
        .U8(image.Volume)
        .U8(image.VolumeSig)
        .U8(image.Version)
        .U8(image.Density)
        .U8(image.DriveType)
        .U8(image.Flags.value_or(image.comment ? 0x80 : 0))
        .U8(image.DosMode)
        .U8(image.Heads);
    // The CRC covers the ten bytes written so far, which makes the header 12 bytes long. It must
    // be taken before the data area is appended.
    out.U16(image.HeaderCrc.value_or(Crc16(out.Data())));
    out.Append(PackedDataArea(image));
    return out.Data();
}

namespace {

// The bytes a data block stands for in a sector of `size` bytes, read as the format
// says; a block an analyser would not read to its end is refused.
Bytes ExpandedBlock(const Bytes& block, std::size_t size) {
    if (block.size() < 3) throw std::invalid_argument("td0: a block needs its length and encoding");
    // L counts the encoding byte, as BlockWithEncoding writes it, while `payload` is what the
    // block really holds after its three leading bytes.
    const std::size_t L = block[0] | block[1] << 8;
    const std::size_t payload = block.size() - 3;
    const std::uint8_t* in = block.data() + 3;
    Bytes out;
    std::size_t read = 0;
    switch (block[2]) {
    case 0:
        // Zero would wrap round in the unsigned L - 1 below and pass for a huge length.
        if (L == 0) throw std::invalid_argument("td0: a raw block needs room for its encoding");
        read = std::min(L - 1, size);
        if (read > payload) throw std::invalid_argument("td0: a raw block shorter than it says");
        out.assign(in, in + read);
        break;
    case 1:
        if (payload < 4) throw std::invalid_argument("td0: a repeated pair needs four bytes");
        // The pairs are not cut to the sector size, so W = 300 in a 512-byte sector gives 600
        // bytes, and the length is judged later by LengthTroubles.
        for (std::size_t i = 0, count = in[0] | in[1] << 8; i < count; ++i)
            out.insert(out.end(), {in[2], in[3]});
        read = 4;
        break;
    case 2: {
        // Reading stops at the stated length, at the end of the payload or once the sector is
        // full, whichever comes first. Payload left over is caught by the test after the switch.
        const std::size_t end = std::min(L, size);
        while (read < end && read < payload && out.size() < size) {
            if (read + 2 > payload) throw std::invalid_argument("td0: a run cut short");
            const std::uint8_t T = in[read], K = in[read + 1];
            read += 2;
            if (T == 0) {
                if (read + K > payload) throw std::invalid_argument("td0: a run cut short");
                out.insert(out.end(), in + read, in + read + K);
                read += K;
            } else if (T <= 4) {
                // A repeated pattern is 2 to the power T bytes long, from a pair for T = 1 to 16
                // bytes for T = 4. For a larger T only the two bytes T and K are consumed.
                const std::size_t P = std::size_t{1} << T;
                if (read + P > payload) throw std::invalid_argument("td0: a run cut short");
                // Repeats that alone would pass the sector size are cut to the whole ones that
                // fit: K = 200 of 4 bytes is 800, so a 512-byte sector takes 128.
                const std::size_t times = K * P > size ? size / P : K;
                for (std::size_t i = 0; i < times; ++i)
                    out.insert(out.end(), in + read, in + read + P);
                read += P;
            }
        }
        break;
    }
    default:
        // An unknown encoding reads nothing and gives no data, so it gets past the next test only
        // with an empty payload.
        break;
    }
    // Records follow each other without markers, so bytes left over here would shift everything
    // after this block.
    if (read != payload)
        throw std::invalid_argument("td0: a block whose rest would be read as the next record");
    return out;
}

} // namespace

BuiltDisk BuildDisk(const Image& image) {
    // Without the end record, the tail would be read as another track.
    if (!image.EndRecord && !image.tail.empty())
        throw std::invalid_argument("td0: a built disk has no bytes past its tracks");
    BuiltDisk disk;
    disk.Image = Build(image);
    for (const auto& track : image.tracks) {
        if (track.SecCount || track.Crc)
            throw std::invalid_argument("td0: a built disk has whole, sound track records");
        BuiltTrack built;
        built.Cylinder = track.Cyl;
        built.Head = track.Head;
        for (const auto& sector : track.sectors) {
            if (sector.R == 0x65) throw std::invalid_argument("td0: R 0x65 ends a sector list");
            // Flags 0x10 and 0x20: no data block, nor for a size code above 7.
            const bool hasBlock = (sector.Flags & 0x30) == 0 && sector.N <= 7;
            // The two sides are equal in just the two wrong cases: a block is due but empty, or
            // none is due but one is there.
            if (hasBlock == sector.block.empty())
                throw std::invalid_argument("td0: a block where the record has one, none else");
            BuiltSector b;
            b.C = sector.C;
            b.H = sector.H;
            b.R = sector.R;
            b.N = sector.N;
            // The mask keeps the shift in range for size codes above 7. Such sectors have no
            // block, so their size is not used.
            const std::size_t size = std::size_t{128} << (sector.N & 7);
            if (hasBlock) b.Data = ExpandedBlock(sector.block, size);
            // The troubles are independent bits: a sector may be short, fail its CRC and have a
            // deleted mark at once. Without a block, NoData takes the place of the length check.
            b.Troubles = static_cast<std::uint16_t>(
                (hasBlock ? LengthTroubles(b.Data.size(), size) : std::uint16_t{NoData}) |
                (sector.Flags & 0x02 ? BadCrc : 0) | (sector.Flags & 0x04 ? DeletedMark : 0) |
                (sector.Flags & 0x40 ? IdMissing : 0));
            built.Sectors.push_back(std::move(b));
        }
        disk.Tracks.push_back(std::move(built));
    }
    MarkIdTroubles(disk);
    return disk;
}

namespace {

// Sector data that suits the encoding it is meant for.
Bytes SectorData(const Geometry& geometry, int cylinder, int head, int r) {
    const std::size_t size = std::size_t{128} << geometry.N;
    // The seed mixes the image's seed with the sector's place, so a sector can be made again on
    // its own with the same bytes. With seed 1, cylinder 1, head 0 and r 3 it is 7919 + 131 =
    // 8050.
    const std::uint32_t seed =
        geometry.seed * 7919u + static_cast<std::uint32_t>((cylinder * 2 + head) * 64 + r);
    int kind = geometry.encoding;
    // With no encoding given, neighbouring sectors take the three kinds in turn. Seed 8050 leaves
    // 1 when divided by 3, so that sector is filled with one byte, 8050 * 37 cut to eight bits,
    // which is 0x7A.
    if (kind < 0) kind = static_cast<int>(seed % 3);
    if (kind == 1) {
        const auto fill = static_cast<std::uint8_t>(seed * 37);
        return Bytes(size, fill == 0 ? 0xE5 : fill);
    }
    Bytes data = PatternBytes(size, seed);
    // The first quarter keeps the pattern and the rest alternates 0 and 1, so runs have both
    // literals and repeats to code. In a 512-byte sector that is 128 bytes and then 192 pairs, few
    // enough for one repeat.
    if (kind == 2)
        for (std::size_t i = size / 4; i < size; ++i) data[i] = static_cast<std::uint8_t>(i & 1);
    return data;
}

} // namespace

namespace {

Sector RegularSector(const Geometry& geometry, int cylinder, int head, int r) {
    Sector sector;
    sector.C = static_cast<std::uint8_t>(cylinder);
    sector.H = static_cast<std::uint8_t>(head);
    sector.R = static_cast<std::uint8_t>(r);
    sector.N = static_cast<std::uint8_t>(geometry.N);
    sector.data = SectorData(geometry, cylinder, head, r);
    // Encoding 3 is none the format knows: the block holds nothing.
    sector.block = geometry.encoding == 3
                       ? BlockWithEncoding(3, {})
                       : EncodeSector(sector.data, geometry.encoding < 0 ? -1 : geometry.encoding);
    return sector;
}

} // namespace

Image Regular(const Geometry& geometry) {
    Image image;
    image.Heads = static_cast<std::uint8_t>(geometry.heads);
    // The copies keep only their block and checksum: millions of them stay small.
    Sector copy = RegularSector(geometry, 0, 0, 1);
    // The checksum must be taken before the data is cleared, or DataArea would compute one for
    // empty data. The copies also share the id C 0, H 0, R 1 on whatever track they stand.
    copy.Crc = static_cast<std::uint8_t>(Crc16(copy.data));
    copy.data.clear();
    for (int cylinder = 0; cylinder < geometry.cylinders; ++cylinder) {
        for (int head = 0; head < geometry.heads; ++head) {
            Track track;
            // Beyond 255 the cylinder numbers wrap, as in a crafted image.
            track.Cyl = static_cast<std::uint8_t>(cylinder);
            track.Head = static_cast<std::uint8_t>(head);
            for (int r = 1; r <= geometry.sectors; ++r)
                track.sectors.push_back(geometry.same ? copy
                                                      : RegularSector(geometry, cylinder, head, r));
            image.tracks.push_back(std::move(track));
        }
    }
    return image;
}

// Gives the plain bytes that Regular encodes, in the same order of cylinder, head and sector.
// SectorData depends only on its arguments, so the two agree without sharing any buffer, and a
// change to one loop must be made in the other.
Bytes RegularData(const Geometry& geometry) {
    Bytes data;
    for (int cylinder = 0; cylinder < geometry.cylinders; ++cylinder)
        for (int head = 0; head < geometry.heads; ++head)
            for (int r = 1; r <= geometry.sectors; ++r) {
                const Bytes sector = geometry.same ? SectorData(geometry, 0, 0, 1)
                                                   : SectorData(geometry, cylinder, head, r);
                data.insert(data.end(), sector.begin(), sector.end());
            }
    return data;
}

// Makes an image whose unpacked data area is nothing but zeros. Four zeros form a track record
// with no sectors whose checksum matches, since the CRC of zeros is 0, so 12 zeros read as three
// empty tracks.
Bytes ZeroTracks(std::uint64_t zeros, bool lzw) {
    Image image;
    image.Packed = true;
    image.Version = lzw ? 0x0B : 0x15;
    image.EndRecord = false;
    Bytes out = Build(image);
    // Build has packed an empty data area behind the header; it is dropped so that the packed
    // zeros start right there. The header CRC still holds, as it covers only the first ten bytes.
    out.resize(12); // the header alone
    const Bytes packed = lzw ? LzwZeros(zeros) : LzhZeros(zeros);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes ZeroTracksFromParams(const Params& params) {
    const long long zeros = params.Int("zeros", 0);
    if (zeros < 0) throw std::invalid_argument("td0-zeros: zeros must not be negative");
    const std::string packed = params.Text("packed", "lzw");
    if (packed != "lzw" && packed != "1")
        throw std::invalid_argument("td0-zeros: packed is lzw or 1");
    return ZeroTracks(static_cast<std::uint64_t>(zeros), packed == "lzw");
}

Bytes BuildFromParams(const Params& params) {
    Geometry geometry;
    geometry.cylinders = static_cast<int>(params.Int("cylinders", 40));
    geometry.heads = static_cast<int>(params.Int("heads", 2));
    geometry.sectors = static_cast<int>(params.Int("sectors", 9));
    geometry.N = static_cast<int>(params.Int("n", 2));
    geometry.encoding = static_cast<int>(params.Int("encoding", -1));
    geometry.seed = static_cast<std::uint32_t>(params.Int("seed", 1));
    geometry.same = params.Int("same", 0) != 0;
    // A size code above 7 has no data block, and a count of 255 sectors would look like the end
    // record. Cylinders may go past 255, where the stored number wraps.
    if (geometry.N < 0 || geometry.N > 7 || geometry.sectors < 0 || geometry.sectors > 254 ||
        geometry.cylinders < 0 || geometry.cylinders > 65535 || geometry.heads < 1 ||
        geometry.heads > 2)
        throw std::invalid_argument("td0: geometry out of range");
    Image image = Regular(geometry);
    // packed=lzw: a Teledisk 1.x image, version byte 0x0B (as 1.05 wrote it)
    // unless another one below 20 is given.
    const bool lzw = params.Text("packed") == "lzw";
    // The test for lzw comes first, so the text "lzw" is not asked for as a number.
    image.Packed = lzw || params.Int("packed", 0) != 0;
    image.Volume = static_cast<std::uint8_t>(params.Int("volume", 0));
    image.Density = static_cast<std::uint8_t>(params.Int("density", 0));
    image.DriveType = static_cast<std::uint8_t>(params.Int("drive", 1));
    image.Version = static_cast<std::uint8_t>(params.Int("version", lzw ? 0x0B : 0x15));
    // The version is checked as stored, after the cut to one byte, because that byte picks the
    // compressor.
    if (lzw && image.Version >= LzwBelowVersion)
        throw std::invalid_argument("td0: packed=lzw needs a version below 20");
    if (params.Has("headercrc"))
        image.HeaderCrc = static_cast<std::uint16_t>(params.Int("headercrc", 0));
    const long long badTrack = params.Int("badtrack", -1);
    // A track number past the end changes nothing and raises no error.
    if (badTrack >= 0 && static_cast<std::size_t>(badTrack) < image.tracks.size()) {
        auto& track = image.tracks[static_cast<std::size_t>(badTrack)];
        const Bytes head = {static_cast<std::uint8_t>(track.sectors.size()), track.Cyl, track.Head};
        // One more than the right checksum, cut to a byte, differs from it for any track, even
        // when 0xFF wraps to 0.
        track.Crc = static_cast<std::uint8_t>(Crc16(head) + 1);
    }
    if (params.Has("comment")) {
        Comment comment;
        // A bar stands for a zero byte, which cannot easily be typed in a parameter: "one|two"
        // becomes seven bytes with a zero at index 3.
        for (const char c : params.Text("comment"))
            comment.text.push_back(c == '|' ? 0 : static_cast<std::uint8_t>(c));
        // With a comment present, Build sets bit 7 of the header flags by itself.
        image.comment = comment;
    }
    return Build(image);
}

} // namespace imagebuilder::td0
