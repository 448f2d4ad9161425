/*
 * Builds CPCEMU disk images, plain and extended, from parameters, and can also describe what each
 * sector in them holds. PlanTracks first works out every track's sectors and data; PlannedDsk or
 * PlannedEdsk then sets the block sizes, and Assemble lays the disk header and the blocks over one
 * another in file order. The plans are shared state: Assemble may change their sizes and Describe
 * reads them afterwards, so it has to run last. BuildDskTracks stands apart from this path: it
 * takes ready sectors and refuses a header that outgrows its 256 bytes instead of overlaying it.
 */
#include "dsk.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace imagebuilder {

namespace {

// Splits the text at commas and reads each item in the given base. Empty items are dropped rather
// than read as zero, so "1,,3" gives two values and the 3 becomes the second. An item without a
// number makes std::stoll throw.
std::vector<long long> NumberList(const Params& params, const std::string& key, int base) {
    std::vector<long long> values;
    std::stringstream text(params.Text(key));
    std::string item;
    while (std::getline(text, item, ','))
        if (!item.empty()) values.push_back(std::stoll(item, nullptr, base));
    return values;
}

// More than a block can hold: a plain block's size is a 16-bit number, an extended one's is at
// most 0xFF00, and both include the 0x100 bytes before the data. Stopping here loses nothing from
// the image and keeps huge size codes from filling memory.
constexpr std::size_t MaxBlockData = 0x10000;

// Gives 128 << code with the shift taken modulo 32, so that it stays defined for every code: 2
// gives 512, 24 gives 2^31, and 25 wraps round to 1.
std::uint32_t SizeOfCode(std::uint32_t code) {
    return std::uint32_t{1} << ((code + 7u) % 32u);
}

// Later writes win, as in a file written at positions.
class Overlay {
  public:
    // Grows the image when the bytes reach past its end, leaving zeros in any hole, and never
    // shortens it.
    void Put(std::size_t at, const Bytes& bytes) {
        if (bytes_.size() < at + bytes.size()) bytes_.resize(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void Extend(std::size_t size) {
        if (bytes_.size() < size) bytes_.resize(size);
    }
    Bytes& Data() { return bytes_; }

  private:
    Bytes bytes_;
};

struct SectorPlan {
    std::uint8_t c = 0, h = 0, id = 0, code = 0, st1 = 0, st2 = 0;
    // EDSK: the actual length its entry gives, which its data then take.
    std::uint16_t length = 0;
    // As the block holds it, unless the block ends first.
    Bytes data;
};

struct TrackPlan {
    // When false, the track gets no block in the image, but its plan stays in the list so that
    // later positions still count right.
    bool formatted = true;
    std::vector<SectorPlan> sectors;
    Bytes info; // the Track Information Block, longer than 256 with many sectors
    Bytes data; // every sector's data, one after another
    // The block's length in the image, its first 0x100 bytes included. PlanTracks leaves it 0; the
    // callers set it.
    std::size_t size = 0;
};

Bytes TrackInfo(const Params& params, bool extended, int track, int side, int g,
                const std::vector<SectorPlan>& sectors) {
    const std::set<long long> bad = [&] {
        const auto list = NumberList(params, "badsig", 10);
        return std::set<long long>(list.begin(), list.end());
    }();
    ByteWriter out;
    out.FixedText(bad.count(g) ? "Track-Inf0\r\n" : "Track-Info\r\n", 12);
    out.Fill(4);
    out.U8(track).U8(side);
    out.U8(extended ? params.Int("rate", 1) : 0).U8(extended ? params.Int("mode", 2) : 0);
    out.U8(params.Int("size", 2)).U8(sectors.size());
    out.U8(params.Int("gap3", 0x4E)).U8(params.Int("filler", 0xE5));
    // The list starts at byte 24 and takes 8 bytes per sector, so 24 + 29 * 8 = 256 fills the
    // block's header exactly. A 30th sector makes it longer, and Assemble then writes data over
    // the excess.
    for (const auto& sector : sectors) {
        out.U8(sector.c).U8(sector.h).U8(sector.id).U8(sector.code);
        out.U8(sector.st1).U8(sector.st2).U16(extended ? sector.length : 0);
    }
    if (out.Size() < 0x100) out.Fill(0x100 - out.Size());
    return out.Data();
}

// Makes one plan per track position, the sides in turn within each track, so a plan's index in the
// result is its g. dataRoom limits the data bytes kept for one track.
std::vector<TrackPlan> PlanTracks(const Params& params, bool extended, std::size_t dataRoom) {
    const int tracks = static_cast<int>(params.Int("tracks", 40));
    const int sides = static_cast<int>(params.Int("sides", 1));
    const int count0 = static_cast<int>(params.Int("sectors", 9));
    const int count1 = static_cast<int>(params.Int("side1sectors", count0));
    const auto ids = NumberList(params, "ids", 16);
    const auto codes = NumberList(params, "codes", 10);
    const auto unformatted = NumberList(params, "unformatted", 10);
    // Per sector j, the same on every track: its id's C, status bytes, EDSK length; the
    // id's H is the side unless hid gives one for every sector.
    const auto cs = NumberList(params, "cids", 16);
    const auto st1 = NumberList(params, "st1", 16);
    const auto st2 = NumberList(params, "st2", 16);
    const auto lengths = NumberList(params, "reallens", 10);
    const auto nth = [](const std::vector<long long>& list, std::size_t j, long long fallback) {
        return j < list.size() ? list[j] : fallback;
    };
    std::vector<TrackPlan> plans;
    for (int t = 0; t < tracks; ++t) {
        for (int s = 0; s < sides; ++s) {
            const int g = sides * t + s;
            TrackPlan plan;
            // Only an extended image can leave out single tracks; for a plain one the list is
            // ignored.
            plan.formatted = !extended || std::find(unformatted.begin(), unformatted.end(), g) ==
                                              unformatted.end();
            if (!plan.formatted) {
                plans.push_back(plan);
                continue;
            }
            const int count = s == 1 ? count1 : count0;
            for (int j = 0; j < count; ++j) {
                const auto k = static_cast<std::size_t>(j);
                SectorPlan sector;
                // Sectors past the end of the list count on from first: with 0xC1, j = 3 gets
                // 0xC4.
                sector.id = static_cast<std::uint8_t>(
                    j < static_cast<int>(ids.size()) ? ids[k] : params.Int("first", 0xC1) + j);
                sector.code = static_cast<std::uint8_t>(
                    j < static_cast<int>(codes.size()) ? codes[k] : params.Int("size", 2));
                sector.c = static_cast<std::uint8_t>(nth(cs, k, t));
                sector.h = static_cast<std::uint8_t>(params.Int("hid", s));
                sector.st1 = static_cast<std::uint8_t>(nth(st1, k, 0));
                sector.st2 = static_cast<std::uint8_t>(nth(st2, k, 0));
                const std::uint32_t full = SizeOfCode(sector.code);
                // The per-sector list goes before reallen, and reallen before the code's size. The
                // cap is for sizes of 64 KiB and up, whose low 16 bits would be 0.
                sector.length = static_cast<std::uint16_t>(
                    nth(lengths, k, params.Int("reallen", std::min<std::uint32_t>(full, 0xFFFF))));
                // No block holds more than 64 KiB, so larger claims are only made, not filled.
                const std::size_t room =
                    plan.data.size() < dataRoom ? dataRoom - plan.data.size() : 0;
                // An EDSK sector's data take the length its entry gives, a DSK one its size.
                const std::size_t length = extended ? sector.length : full;
                // Once the track's room is used up, further sectors keep their place in the list
                // but get shortened or empty data.
                sector.data = DskSectorData(params, g, j, std::min(length, room));
                plan.data.insert(plan.data.end(), sector.data.begin(), sector.data.end());
                plan.sectors.push_back(std::move(sector));
            }
            plan.info = TrackInfo(params, extended, t, s, g, plan.sectors);
            plans.push_back(std::move(plan));
        }
    }
    return plans;
}

Bytes DiskInfo(const Params& params, bool extended, std::uint16_t trackSize,
               const std::vector<TrackPlan>& plans) {
    ByteWriter out;
    const std::string standard = extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n"
                                          : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
    out.FixedText(Unescape(params.Text("signature", standard)), 34);
    out.FixedText(Unescape(params.Text("creator", "imagebuilder")), 14);
    out.U8(params.Int("tracks", 40)).U8(params.Int("sides", 1));
    out.U16(extended ? 0 : trackSize);
    // One byte per track, the high byte of its block's length. The table starts at byte 52, so 204
    // entries reach the end of the 256 bytes and any more run on into the first block's place.
    if (extended)
        for (const auto& plan : plans) out.U8(plan.size >> 8);
    if (out.Size() < 0x100) out.Fill(0x100 - out.Size());
    return out.Data();
}

Bytes Assemble(const Params& params, bool extended, std::vector<TrackPlan>& plans,
               std::uint16_t trackSize) {
    // Entries past the 204th are read from the first Track Information Block.
    const auto first = std::find_if(plans.begin(), plans.end(),
                                    [](const TrackPlan& plan) { return plan.formatted; });
    if (extended && first != plans.end()) {
        const std::size_t firstIndex = static_cast<std::size_t>(first - plans.begin());
        // Position 204 takes its size from the first block's first byte, the T (0x54) of the
        // signature: 0x54 * 256 = 21504 bytes. A zero byte leaves the track without a block.
        // Nothing changes when the first block itself belongs to position 204 or later.
        for (std::size_t k = 204; k < plans.size() && k > firstIndex; ++k) {
            const std::uint8_t entry = first->info[k - 204];
            plans[k].formatted = plans[k].formatted && entry != 0;
            plans[k].size = entry * 256u;
        }
    }
    Overlay image;
    image.Put(0, DiskInfo(params, extended, trackSize, plans));
    std::size_t position = 0x100;
    for (auto& plan : plans) {
        if (!plan.formatted) continue;
        // The sector list goes in before the data, which then cover whatever part of it lies past
        // 0x100.
        image.Put(position, plan.info);
        Bytes data = plan.data;
        // Pads with zeros or cuts to the block's length. A block shorter than 0x100 gets no data,
        // and the next one starts inside its header.
        data.resize(plan.size > 0x100 ? plan.size - 0x100 : 0);
        image.Put(position + 0x100, data);
        position += plan.size;
        image.Extend(position);
    }
    return image.Data();
}

} // namespace

Bytes DskSectorData(const Params& params, int g, int j, std::size_t size) {
    // The seed differs for each sector as long as g and j stay below 256: position 3, sector 2
    // with seed 0 gives 770.
    return PatternBytes(size,
                        static_cast<std::uint32_t>(params.Int("seed", 0) * 65536 + g * 256 + j));
}

namespace {

// The controller's data error bits in ST1 and ST2, and the control mark a deleted data
// address mark sets in ST2.
std::uint16_t StatusTroubles(std::uint8_t st1, std::uint8_t st2) {
    // Bit 0x20 in either register is enough for the data error, while the deleted mark comes from
    // ST2 alone: ST2 0x60 gives both.
    return static_cast<std::uint16_t>(((st1 & 0x20) || (st2 & 0x20) ? BadCrc : 0) |
                                      (st2 & 0x40 ? DeletedMark : 0));
}

// Each track in file order with the sectors its list names and what its block holds of
// their data, one after another from the block's start.
BuiltDisk Describe(const Params& params, const std::vector<TrackPlan>& plans, Bytes image) {
    if (params.Has("badsig"))
        throw std::invalid_argument("dsk: a built disk has no broken track signatures");
    const auto sides = static_cast<std::size_t>(params.Int("sides", 1));
    BuiltDisk disk;
    disk.Image = std::move(image);
    for (std::size_t k = 0; k < plans.size(); ++k) {
        const TrackPlan& plan = plans[k];
        BuiltTrack track;
        // With two sides, k = 3 is cylinder 1, head 1. With no sides there are no plans, so the
        // division is not reached.
        track.Cylinder = static_cast<std::uint16_t>(k / sides);
        track.Head = static_cast<std::uint16_t>(k % sides);
        if (plan.formatted && (plan.sectors.size() > 29 || plan.size < 0x100))
            throw std::invalid_argument("dsk: a built disk has no sector list that its data "
                                        "or the next block overlays");
        const std::size_t room = plan.formatted ? plan.size - 0x100 : 0;
        std::size_t at = 0;
        for (const auto& sector : plan.sectors) {
            if (!plan.formatted) break;
            BuiltSector built{sector.c, sector.h, sector.id, sector.code, 0, {}};
            // The part of the sector that lies inside the block. In an extended image with nine
            // sectors of 8192 bytes the block has room for 65024, so the eighth holds 65024 -
            // 57344 = 7680 bytes and the ninth none.
            const std::size_t held = at >= room ? 0 : std::min(sector.data.size(), room - at);
            built.Data.assign(sector.data.begin(),
                              sector.data.begin() + static_cast<std::ptrdiff_t>(held));
            // The held length is set against the size the id's code claims, so a shorter EDSK
            // length counts as well as a cut by the block's end.
            built.Troubles =
                static_cast<std::uint16_t>(StatusTroubles(sector.st1, sector.st2) |
                                           LengthTroubles(held, SizeOfCode(sector.code)));
            track.Sectors.push_back(std::move(built));
            // Moves on by the planned length, not the held one, so that every sector after a cut
            // one also finds no room.
            at += sector.data.size();
        }
        disk.Tracks.push_back(std::move(track));
    }
    MarkIdTroubles(disk);
    return disk;
}

// The plans as the image's blocks lie, and the image.
std::pair<std::vector<TrackPlan>, Bytes> PlannedDsk(const Params& params) {
    // A given track size bounds the data any track can hold.
    const long long given = params.Int("tracksize", -1);
    auto plans = PlanTracks(params, false,
                            given < 0 ? MaxBlockData
                                      : static_cast<std::size_t>(std::max(given - 0x100, 0LL)));
    std::size_t fitting = 0x100;
    // Without a tracksize the fullest track decides: nine sectors of 512 bytes give 0x100 + 4608 =
    // 0x1300.
    for (const auto& plan : plans) fitting = std::max(fitting, 0x100 + plan.data.size());
    const auto trackSize =
        static_cast<std::uint16_t>(params.Int("tracksize", std::min<std::size_t>(fitting, 0xFFFF)));
    // The plain header has one size for all tracks, so a size of 0 leaves the whole disk without
    // blocks.
    for (auto& plan : plans) {
        plan.size = trackSize;
        plan.formatted = trackSize != 0;
    }
    Bytes image = Assemble(params, false, plans, trackSize);
    return {std::move(plans), std::move(image)};
}

std::pair<std::vector<TrackPlan>, Bytes> PlannedEdsk(const Params& params) {
    auto plans = PlanTracks(params, true, MaxBlockData);
    // The size table holds only multiples of 256 up to 0xFF00, so lengths are rounded up and
    // capped: 300 bytes of data give 556, which becomes 0x300. Unformatted tracks keep size 0,
    // which is also their table entry.
    for (auto& plan : plans)
        if (plan.formatted)
            plan.size = std::min<std::size_t>(
                (0x100 + plan.data.size() + 0xFF) & ~std::size_t{0xFF}, 0xFF00);
    Bytes image = Assemble(params, true, plans, 0);
    return {std::move(plans), std::move(image)};
}

} // namespace

Bytes BuildDsk(const Params& params) {
    return PlannedDsk(params).second;
}

Bytes BuildEdsk(const Params& params) {
    return PlannedEdsk(params).second;
}

BuiltDisk BuildDskDisk(const Params& params) {
    auto [plans, image] = PlannedDsk(params);
    return Describe(params, plans, std::move(image));
}

BuiltDisk BuildEdskDisk(const Params& params) {
    auto [plans, image] = PlannedEdsk(params);
    return Describe(params, plans, std::move(image));
}

Bytes BuildDskTracks(const std::vector<DskTrack>& tracks, std::uint8_t trackCount,
                     std::uint8_t sides, bool extended) {
    // Also guards the divisions by sides below: with zero sides the list must be empty and the
    // loop does not run.
    if (tracks.size() != std::size_t{trackCount} * sides)
        throw std::invalid_argument("tracks do not match the track count and sides");
    std::vector<Bytes> blocks;
    for (std::size_t g = 0; g < tracks.size(); ++g) {
        const auto& sectors = tracks[g].sectors;
        ByteWriter out;
        out.FixedText("Track-Info\r\n", 12).Fill(4);
        out.U8(static_cast<std::uint32_t>(g / sides)).U8(static_cast<std::uint32_t>(g % sides));
        out.U8(extended ? 1 : 0).U8(extended ? 2 : 0);
        out.U8(sectors.empty() ? 2 : sectors.front().N).U8(sectors.size()).U8(0x4E).U8(0xE5);
        for (const auto& sector : sectors) {
            out.U8(sector.C).U8(sector.H).U8(sector.R).U8(sector.N).U8(sector.ST1).U8(sector.ST2);
            out.U16(extended ? sector.data.size() : 0);
        }
        // Checked before the fill, whose count would otherwise wrap below zero. 29 sectors pass
        // with exactly 256 bytes; 30 make 264.
        if (out.Size() > 0x100) throw std::invalid_argument("too many sectors on a track");
        out.Fill(0x100 - out.Size());
        for (const auto& sector : sectors) out.Append(sector.data);
        blocks.push_back(out.Data());
    }
    std::size_t largest = 0x100;
    for (auto& block : blocks) {
        // Rounded in both formats, since an extended table entry can give only the high byte. A
        // track without sectors still has a 256-byte block, so its entry is 1, not the 0 of an
        // unformatted track.
        block.resize((block.size() + 0xFF) & ~std::size_t{0xFF});
        largest = std::max(largest, block.size());
    }
    ByteWriter out;
    out.FixedText(extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n"
                           : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n",
                  34);
    out.FixedText("imagebuilder", 14).U8(trackCount).U8(sides);
    out.U16(extended ? 0 : largest);
    for (const auto& block : blocks) {
        if (!extended) break;
        out.U8(static_cast<std::uint32_t>(block.size() >> 8));
    }
    // Only an extended image can get here, with more than 204 tracks.
    if (out.Size() > 0x100) throw std::invalid_argument("too many tracks");
    out.Fill(0x100 - out.Size());
    for (auto& block : blocks) {
        // A plain image has no table of lengths, so blocks must be equally long for a reader to
        // find the next one.
        if (!extended) block.resize(largest);
        out.Append(block);
    }
    return out.Data();
}

} // namespace imagebuilder
