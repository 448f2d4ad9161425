/*
 * Writes FDI disk images and describes what a reader would find in them. BuildFdi puts out the
 * header with its track and sector lists, then places the comment and the sector data at offsets
 * from OffsetsOf, which may be set by hand and may overlap. BuildFdiDisk builds the same image and
 * reads each sector's bytes back from it, so overlaps and cuts show in the description.
 * FdiFromParams and WornFdi are two sources of an FdiImage, one from parameters and one fixed.
 */
#include "fdi.h"

#include <algorithm>
#include <stdexcept>

namespace imagebuilder {

namespace {

struct Offsets {
    std::size_t comment = 0, data = 0;
};

// Defaults: the comment right after the track headers, the data right after the comment.
Offsets OffsetsOf(const FdiImage& image) {
    std::size_t headerCount = 0;
    for (const auto& track : image.tracks) headerCount += 1 + track.sectors.size();
    // The header has 14 bytes, and track and sector headers have 7 each, so they can be counted
    // together. Four tracks of nine sectors give 14 + 7 * 40 = 294.
    const std::size_t tracksEnd = 14 + image.extraInfo.size() + 7 * headerCount;
    Offsets offsets;
    offsets.comment = image.commentOffset.value_or(tracksEnd);
    // Follows the comment's offset even where that was set by hand; the extra byte is the
    // comment's closing zero.
    offsets.data = image.dataOffset.value_or(offsets.comment + image.comment.size() + 1);
    return offsets;
}

} // namespace

// Gives 128 << N, or 0 from N = 25 on, where the shift would no longer fit in 32 bits.
std::uint32_t FdiSectorLength(std::uint8_t N) {
    return N + 7u >= 32 ? 0 : std::uint32_t{1} << (N + 7u);
}

// The sector's own data if it has any, of whatever length, or else a pattern seeded by its
// position: track 2, sector 3 gives 515. A track or sector out of range makes at() throw.
Bytes FdiSectorData(const FdiImage& image, std::size_t track, std::size_t sector) {
    const auto& s = image.tracks.at(track).sectors.at(sector);
    if (s.data) return *s.data;
    return PatternBytes(FdiSectorLength(s.N), static_cast<std::uint32_t>(track * 256 + sector));
}

Bytes BuildFdi(const FdiImage& image) {
    const auto [commentOffset, dataOffset] = OffsetsOf(image);

    ByteWriter out;
    out.Text("FDI").U8(image.writeProtect).U16(image.cylinders).U16(image.heads);
    out.U16(commentOffset).U16(dataOffset).U16(image.extraInfo.size());
    out.Append(image.extraInfo);
    // Track offsets count from the start of the data, sector offsets from the start of their
    // track. Both sums follow the size codes and go on unchanged past an offset set by hand: after
    // nine sectors of 512 bytes the next track is at 4608.
    std::uint32_t trackOffset = 0;
    for (const auto& track : image.tracks) {
        out.U32(track.TrkOffset.value_or(trackOffset)).U16(track.Reserved).U8(track.sectors.size());
        std::uint32_t sectorOffset = 0;
        for (const auto& sector : track.sectors) {
            out.U8(sector.C).U8(sector.H).U8(sector.R).U8(sector.N).U8(sector.Flags);
            out.U16(sector.SecOffset.value_or(static_cast<std::uint16_t>(sectorOffset)));
            sectorOffset += FdiSectorLength(sector.N);
        }
        trackOffset += sectorOffset;
    }

    // The parts may be placed anywhere; later parts win where they overlap.
    auto& bytes = out.Data();
    // Grows the image as needed, with zeros in any hole, and writes over what is already there.
    const auto place = [&bytes](std::size_t at, const Bytes& part) {
        if (bytes.size() < at + part.size()) bytes.resize(at + part.size());
        std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    Bytes comment(image.comment.begin(), image.comment.end());
    comment.push_back(0);
    place(commentOffset, comment);
    // Makes the image reach the data offset even if no sector has data. An offset inside the
    // headers or the comment changes nothing here; the data then overwrite them.
    if (bytes.size() < dataOffset) bytes.resize(dataOffset);
    std::size_t at = dataOffset;
    for (std::size_t t = 0; t < image.tracks.size(); ++t) {
        for (std::size_t s = 0; s < image.tracks[t].sectors.size(); ++s) {
            const Bytes data = FdiSectorData(image, t, s);
            place(at, data);
            // Moves on by the bytes really written, which differ from the size code's length when
            // a sector brings its own data.
            at += data.size();
        }
    }
    // Done last so that it cuts the finished image; a value past the end does not lengthen it.
    if (image.truncateAt && *image.truncateAt < bytes.size()) bytes.resize(*image.truncateAt);
    return bytes;
}

namespace {

// Flags bit k: the data passed the CRC read as a sector of 128 << k bytes; bit 7: a deleted
// mark. Sectors above 4 KB have no bit of their own: any of the six passes them.
std::uint16_t FlagTroubles(std::uint8_t flags, std::uint8_t N) {
    // Flags 0x04 pass a sector with N = 2 but not one with N = 3, which needs 0x08.
    const bool passed = N <= 5 ? (flags >> N & 1) != 0 : (flags & 0x3F) != 0;
    return static_cast<std::uint16_t>((passed ? 0 : BadCrc) | (flags & 0x80 ? DeletedMark : 0));
}

} // namespace

BuiltDisk BuildFdiDisk(const FdiImage& image) {
    // Cylinder and head are worked out from a track's place in the list, so none may be absent.
    // With no heads the list is empty and nothing is divided by zero.
    if (image.tracks.size() != std::size_t{image.cylinders} * image.heads)
        throw std::invalid_argument("fdi: a built disk needs cylinders x heads tracks");
    BuiltDisk disk;
    disk.Image = BuildFdi(image);
    // The header holds the low 16 bits of the data's offset; from there the data follow
    // one another, each as long as its size code says, wherever the headers point.
    std::uint64_t at = static_cast<std::uint16_t>(OffsetsOf(image).data);
    const std::uint64_t end = disk.Image.size();
    if (at > end) throw std::invalid_argument("fdi: a built disk needs its data offset inside");
    for (std::size_t t = 0; t < image.tracks.size(); ++t) {
        BuiltTrack track;
        track.Cylinder = static_cast<std::uint16_t>(t / image.heads);
        track.Head = static_cast<std::uint16_t>(t % image.heads);
        for (const auto& sector : image.tracks[t].sectors) {
            BuiltSector built{sector.C, sector.H, sector.R, sector.N, 0, {}};
            const std::uint64_t size = FdiSectorLength(sector.N);
            // Both ends are held to the image's size, so a sector cut off by its end gets short
            // data and those beyond it get none.
            const auto from = disk.Image.begin() + static_cast<std::ptrdiff_t>(std::min(at, end));
            const auto to =
                disk.Image.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, end));
            built.Data.assign(from, to);
            built.Troubles = static_cast<std::uint16_t>(FlagTroubles(sector.Flags, sector.N) |
                                                        LengthTroubles(built.Data.size(), size));
            track.Sectors.push_back(std::move(built));
            // Moves on by the full size even when the image ended earlier, so later sectors stay
            // at their own places.
            at += size;
        }
        disk.Tracks.push_back(std::move(track));
    }
    MarkIdTroubles(disk);
    return disk;
}

FdiImage FdiFromParams(const Params& params) {
    FdiImage image;
    image.cylinders = static_cast<std::uint16_t>(params.Int("cylinders", 2));
    image.heads = static_cast<std::uint16_t>(params.Int("heads", 2));
    image.writeProtect = static_cast<std::uint8_t>(params.Int("wp", 0));
    image.comment = Unescape(params.Text("comment"));
    image.extraInfo = Bytes(static_cast<std::size_t>(params.Int("extra", 0)), 0);
    const long long sectors = params.Int("sectors", 9);
    // The track header keeps the count in a single byte.
    if (sectors < 0 || sectors > 255) throw std::invalid_argument("sectors must be 0 to 255");
    const auto n = static_cast<std::uint8_t>(params.Int("n", 2));
    const long long firstId = params.Int("firstid", 1);
    const long long interleave = params.Int("interleave", 1);
    const bool equalIds = params.Int("equalids", 0) != 0;
    // The default of -1 matches no track, so every track gets its sectors.
    const long long empty = params.Int("empty", -1);
    const auto flags = static_cast<std::uint8_t>(params.Int("flags", 0));

    // Interleave k walks the IDs in steps of k, wrapping, as a formatter lays them out.
    std::vector<std::uint8_t> ids(static_cast<std::size_t>(sectors));
    std::vector<bool> used(ids.size(), false);
    std::size_t slot = 0;
    // With nine sectors and interleave 2, the slots filled are 0, 2, 4, 6, 8, 1, 3, 5, 7, and the
    // track reads 1, 6, 2, 7, 3, 8, 4, 9, 5. A step that lands on a used slot moves up to the next
    // free one, which exists as long as ids remain. With no sectors the loop, and its remainder by
    // zero, is not entered.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        while (used[slot]) slot = (slot + 1) % ids.size();
        used[slot] = true;
        ids[slot] =
            static_cast<std::uint8_t>(equalIds ? firstId : firstId + static_cast<long long>(i));
        slot = (slot + static_cast<std::size_t>(interleave)) % ids.size();
    }

    const std::size_t trackCount = std::size_t{image.cylinders} * image.heads;
    image.tracks.resize(trackCount);
    for (std::size_t t = 0; t < trackCount; ++t) {
        // The track stays in the list without sectors, so the positions after it do not shift.
        if (static_cast<long long>(t) == empty) continue;
        for (const auto id : ids) {
            FdiSector sector;
            sector.C = static_cast<std::uint8_t>(t / image.heads);
            sector.H = static_cast<std::uint8_t>(t % image.heads);
            sector.R = id;
            sector.N = n;
            sector.Flags = flags;
            image.tracks[t].sectors.push_back(sector);
        }
    }
    // Works out the same default offset as OffsetsOf and adds the gap. It has to wait until the
    // tracks are filled, because the number of headers goes into the sum.
    if (params.Has("gap")) {
        std::size_t headerCount = 0;
        for (const auto& track : image.tracks) headerCount += 1 + track.sectors.size();
        const std::size_t commentOffset = 14 + image.extraInfo.size() + 7 * headerCount;
        image.dataOffset = static_cast<std::uint16_t>(commentOffset + image.comment.size() + 1 +
                                                      params.Int("gap", 0));
    }
    if (params.Has("truncate"))
        image.truncateAt = static_cast<std::size_t>(params.Int("truncate", 0));
    return image;
}

Bytes BuildFdiFromParams(const Params& params) {
    return BuildFdi(FdiFromParams(params));
}

namespace {

// The last cylinders never formatted, a few CRC errors and deleted marks, a track with a
// repeated id and an 8 KB sector, as a protected, worn disk looks.
FdiImage WornFdi() {
    FdiImage image;
    image.cylinders = 80;
    image.heads = 2;
    image.comment = "Worn disk";
    for (int c = 0; c < 80; ++c) {
        for (int h = 0; h < 2; ++h) {
            FdiTrack track;
            // The bound on c stands in the loop's condition, so cylinders 77 to 79 still get their
            // tracks, only empty, and the list keeps its 160.
            for (int r = 1; c < 77 && r <= 9; ++r) {
                FdiSector sector;
                sector.C = static_cast<std::uint8_t>(c);
                sector.H = static_cast<std::uint8_t>(h);
                sector.R = static_cast<std::uint8_t>(r);
                sector.Flags = 0x04; // its CRC passed
                // Spreads the errors by a fixed rule, so they are the same in each build: cylinder
                // 13, sector 2, head 0 gives 91 + 6 = 97 and is hit.
                if ((c * 7 + r * 3 + h) % 97 == 0) sector.Flags = 0x00;
                if (c == 20 && r == 4) sector.Flags |= 0x80;
                track.sectors.push_back(sector);
            }
            // The sixth sector takes id 5, so the ids run 1, 2, 3, 4, 5, 5, 7, 8, 9. The rule
            // above hits it as well, since 273 + 18 = 291 = 3 * 97. The tenth sector is a copy of
            // the ninth with N = 6, which makes 8192 bytes.
            if (c == 39 && h == 0) {
                track.sectors[5].R = 5;
                track.sectors.push_back(track.sectors.back());
                track.sectors.back().R = 10;
                track.sectors.back().N = 6;
                track.sectors.back().Flags = 0x40;
            }
            image.tracks.push_back(track);
        }
    }
    return image;
}

} // namespace

// Takes parameters like the other builders but uses none, so the image does not vary.
Bytes BuildWornFdi(const Params&) {
    return BuildFdi(WornFdi());
}

} // namespace imagebuilder
