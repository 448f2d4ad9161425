/*
 * Turns diskdefs text into definitions, and one definition into the CP/M layout that the directory
 * reader works by. ParseDiskdefs only splits lines into keys and values; LayoutOf looks the values
 * up through a Values object, holds them to ranges and derives the disk parameter block. A bad
 * value therefore stops only the definition that is asked for, not the whole text. In LayoutOf the
 * sector, track and block sizes come first because the later sums rest on them, and LayoutProblem
 * judges the finished layout at the end. Failures are thrown as std::runtime_error.
 */
#include "diskdefs.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace common::files {

namespace {

// The carriage return counts as a blank, so lines ending in CR LF lose it in Trim; the line feed
// is absent because the text is split there first.
constexpr std::string_view Blanks = " \t\r\f\v";

std::string_view Trim(std::string_view text) {
    const auto start = text.find_first_not_of(Blanks);
    if (start == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(Blanks);
    return text.substr(start, end - start + 1);
}

std::string Where(const std::string& file, std::size_t line) {
    return file + ":" + std::to_string(line) + ": ";
}

[[noreturn]] void Fail(const std::string& file, std::size_t line, const std::string& what) {
    throw std::runtime_error(Where(file, line) + what);
}

// Decimal, or hexadecimal after 0x; nullopt for anything else or above 2^32 - 1.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::size_t& used) {
    int base = 10;
    std::size_t start = 0;
    // A bare "0x" is too short for this and reads as decimal 0 with the "x" left over, which a
    // caller wanting the whole text then refuses.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value, base);
    // A sign or a leading blank is no digit to from_chars, so "-5" ends here too.
    if (error != std::errc() || end == text.data() + start || value > 0xFFFFFFFFull)
        return std::nullopt;
    // Counted from the start of the text, prefix included: "0x10T" gives 16 with 4 characters
    // used. It is not set on failure, so callers test the value first.
    used = static_cast<std::size_t>(end - text.data());
    return value;
}

// One definition's values as they are read, each remembered with its line.
class Values {
  public:
    explicit Values(const Diskdef& diskdef) : diskdef_(diskdef) {}

    const Diskdef::Entry* Find(std::string_view key) const {
        // The last one given counts, as a later line overrides an earlier one.
        const Diskdef::Entry* found = nullptr;
        for (const auto& entry : diskdef_.Entries)
            if (entry.Key == key) found = &entry;
        return found;
    }

    [[noreturn]] void Fail(const Diskdef::Entry& entry, const std::string& what) const {
        // Qualified because the member functions of the same name hide the free one.
        files::Fail(diskdef_.File, entry.Line, what);
    }
    [[noreturn]] void Fail(const std::string& what) const {
        files::Fail(diskdef_.File, diskdef_.Line, "diskdef " + diskdef_.Name + ": " + what);
    }

    // The whole value has to be the number: "40 tracks" is refused. An offset, which may carry a
    // unit, goes through ParseNumber directly instead.
    std::uint64_t Number(const Diskdef::Entry& entry) const {
        std::size_t used = 0;
        const auto value = ParseNumber(entry.Value, used);
        if (!value || used != entry.Value.size())
            Fail(entry, entry.Key + " \"" + entry.Value + "\" is not a number");
        return *value;
    }

    // Only a missing key gives nullopt; a key that is there with a malformed value or one outside
    // low to high, both included, throws.
    std::optional<std::uint64_t> Optional(std::string_view key, std::uint64_t low,
                                          std::uint64_t high) const {
        const auto* entry = Find(key);
        if (!entry) return std::nullopt;
        const std::uint64_t value = Number(*entry);
        if (value < low || value > high)
            Fail(*entry, entry->Key + " " + std::to_string(value) + " is not " +
                             std::to_string(low) + " to " + std::to_string(high));
        return value;
    }

    // A missing key has no line of its own, so the error names the line of the diskdef.
    std::uint64_t Required(std::string_view key, std::uint64_t low, std::uint64_t high) const {
        const auto value = Optional(key, low, high);
        if (!value) Fail("no " + std::string(key));
        return *value;
    }

  private:
    // A reference, as are the entries Find returns: the definition has to outlive this object.
    const Diskdef& diskdef_;
};

std::uint64_t PowerOfTwo(const Values& values, std::string_view key, std::uint64_t low,
                         std::uint64_t high) {
    const std::uint64_t value = values.Required(key, low, high);
    // Zero has no bit set and fails here as well. Find cannot return null at this point, since
    // Required has thrown for a missing key.
    if (!std::has_single_bit(value))
        values.Fail(*values.Find(key),
                    std::string(key) + " " + std::to_string(value) + " is not a power of two");
    return value;
}

// Exactly one number for each sector of a track, each below `sectors`: for 3 sectors "0,2,1"
// passes, "0,2" and "0,2,3" do not.
std::vector<std::uint32_t> ParseSkewTable(const Values& values, const Diskdef::Entry& entry,
                                          std::uint32_t sectors) {
    std::vector<std::uint32_t> table;
    std::string_view rest = entry.Value;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = Trim(rest.substr(0, comma));
        std::size_t used = 0;
        const auto value = ParseNumber(item, used);
        // An empty item, as between two commas, has no number and is refused; a single comma after
        // the last number only leaves nothing to read and passes.
        if (!value || used != item.size() || *value >= sectors)
            values.Fail(entry, "skewtab \"" + std::string(item) + "\" is not a sector 0 to " +
                                   std::to_string(sectors - 1));
        if (table.size() == sectors)
            values.Fail(entry, "skewtab has more than " + std::to_string(sectors) + " sectors");
        table.push_back(static_cast<std::uint32_t>(*value));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (table.size() != sectors)
        values.Fail(entry, "skewtab has " + std::to_string(table.size()) + " sectors of " +
                               std::to_string(sectors));
    return table;
}

// "offset 2T", "offset 16sec", "offset 5120": the sectors it skips.
std::uint32_t OffsetSectors(const Values& values, const Diskdef::Entry& entry,
                            std::uint32_t sectorSize, std::uint32_t sectorsPerTrack) {
    std::size_t used = 0;
    const auto value = ParseNumber(entry.Value, used);
    if (!value) values.Fail(entry, "offset \"" + entry.Value + "\" is not a number");
    const std::string_view unit = Trim(std::string_view(entry.Value).substr(used));
    // Cannot overflow: the number is below 2^32 and the largest factor, a track of 256 sectors of
    // 16384 bytes, is 2^22.
    std::uint64_t bytes = *value;
    if (!unit.empty()) {
        // The first letter alone decides, so "16sec" and "16S" are the same. With 9 sectors of 512
        // bytes "2T" is 2 * 4608 = 9216 bytes, 18 sectors.
        switch (unit[0]) {
        case 'k':
        case 'K':
            bytes *= 1024;
            break;
        case 'm':
        case 'M':
            bytes *= 1024 * 1024;
            break;
        case 't':
        case 'T':
            bytes *= std::uint64_t{sectorsPerTrack} * sectorSize;
            break;
        case 's':
        case 'S':
            bytes *= sectorSize;
            break;
        default:
            values.Fail(entry, "offset unit \"" + std::string(unit) + "\" is none of K, M, T, S");
        }
    }
    if (bytes % sectorSize != 0)
        values.Fail(entry, "offset " + std::to_string(bytes) + " is not whole sectors of " +
                               std::to_string(sectorSize) + " bytes");
    // The bound also leaves room for LayoutOf to add the result to bootsec within 32 bits.
    if (bytes / sectorSize > 0x7FFFFFFF) values.Fail(entry, "offset beyond any disk");
    return static_cast<std::uint32_t>(bytes / sectorSize);
}

} // namespace

std::vector<Diskdef> ParseDiskdefs(std::string_view text, const std::string& fileName) {
    if (text.size() > MaxDiskdefsBytes)
        throw std::runtime_error(fileName + ": larger than any diskdefs file (" +
                                 std::to_string(text.size()) + " bytes)");
    std::vector<Diskdef> diskdefs;
    // True while the last definition in the vector still waits for its end; keys are added to that
    // one.
    bool open = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Cut before the line is split, so neither a name nor a value can contain "#" or ";".
        line = line.substr(0, line.find_first_of("#;"));
        line = Trim(line);
        if (line.empty()) continue;
        const auto space = line.find_first_of(Blanks);
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
        if (key == "diskdef") {
            // cpmtools' own file has a definition whose end is commented out: the others
            // stay usable, that one says what is wrong when it is asked for.
            if (open)
                diskdefs.back().Problem = Where(fileName, diskdefs.back().Line) + "diskdef " +
                                          diskdefs.back().Name + " has no end before line " +
                                          std::to_string(lineNumber);
            if (value.empty()) Fail(fileName, lineNumber, "diskdef without a name");
            Diskdef diskdef;
            // The name is all the rest of the line, blanks inside it included.
            diskdef.Name = std::string(value);
            diskdef.File = fileName;
            diskdef.Line = lineNumber;
            diskdefs.push_back(std::move(diskdef));
            open = true;
        } else if (key == "end") {
            if (!open) Fail(fileName, lineNumber, "end without a diskdef");
            open = false;
        } else if (!open) {
            Fail(fileName, lineNumber, "\"" + std::string(key) + "\" outside a diskdef");
        } else {
            diskdefs.back().Entries.push_back({std::string(key), std::string(value), lineNumber});
        }
    }
    if (open)
        diskdefs.back().Problem = Where(fileName, diskdefs.back().Line) + "diskdef " +
                                  diskdefs.back().Name + " has no end";
    return diskdefs;
}

// The pointer leads into the vector and holds only as long as the vector is neither changed nor
// destroyed.
const Diskdef* FindDiskdef(const std::vector<Diskdef>& diskdefs, std::string_view name) {
    for (const auto& diskdef : diskdefs)
        if (diskdef.Name == name) return &diskdef;
    return nullptr;
}

std::vector<std::uint32_t> SkewTable(std::uint32_t sectors, std::uint32_t skew) {
    std::vector<std::uint32_t> table;
    std::vector<bool> taken(sectors, false);
    std::uint32_t next = 0;
    // For 26 sectors and skew 6 the table runs 0, 6, 12, 18, 24, 4, 10, 16, 22, 2, 8, 14, 20; the
    // next step lands on 0 again, which is taken, so it moves on to 1. Fewer than `sectors` are
    // taken at the start of each round, so the search for a free one ends.
    for (std::uint32_t i = 0; i < sectors; ++i) {
        while (taken[next]) next = (next + 1) % sectors;
        taken[next] = true;
        table.push_back(next);
        next = (next + skew) % sectors;
    }
    return table;
}

CpmLayout LayoutOf(const Diskdef& diskdef) {
    // Thrown as it stands, since the file and line are already in it.
    if (!diskdef.Problem.empty()) throw std::runtime_error(diskdef.Problem);
    const Values values(diskdef);
    CpmLayout layout;
    const auto sectorSize = static_cast<std::uint32_t>(PowerOfTwo(values, "seclen", 128, 16384));
    const auto tracks = static_cast<std::uint32_t>(values.Required("tracks", 1, 65536));
    const auto sectors = static_cast<std::uint32_t>(values.Required("sectrk", 1, 256));
    const auto blockSize = static_cast<std::uint32_t>(PowerOfTwo(values, "blocksize", 1024, 16384));
    const auto maxdir = static_cast<std::uint32_t>(values.Required("maxdir", 1, 8192));
    layout.SectorSize = sectorSize;
    layout.SectorsPerTrack = sectors;
    // Records are 128 bytes whatever the sector size: 9 sectors of 512 bytes make 36.
    layout.Spt = sectors * sectorSize / 128;
    // Exact because the block size is a power of two: 2048 bytes are 16 records, so Bsh is 4 and
    // Blm 15.
    layout.Bsh = static_cast<std::uint8_t>(std::countr_zero(blockSize / 128));
    layout.Blm = static_cast<std::uint8_t>(blockSize / 128 - 1);
    layout.Drm = maxdir - 1;

    const auto bootTracks = values.Optional("boottrk", 0, tracks - 1u);
    const auto bootSectors = values.Optional("bootsec", 0, std::uint64_t{tracks} * sectors - 1);
    if (!bootTracks && !bootSectors) values.Fail("no boottrk or bootsec");
    std::uint64_t dataSectors = std::uint64_t{tracks} * sectors;
    // Where both keys are given boottrk decides; bootsec is then checked for its range but not
    // used.
    if (bootTracks) {
        layout.Off = static_cast<std::uint32_t>(*bootTracks);
        dataSectors -= *bootTracks * sectors;
    } else {
        layout.SkipSectors = static_cast<std::uint32_t>(*bootSectors);
        dataSectors -= *bootSectors;
    }
    // Moves where logical track 0 begins; the count of data sectors stays as it is.
    if (const auto* offset = values.Find("offset"))
        layout.SkipSectors += OffsetSectors(values, *offset, sectorSize, sectors);

    // Rounded down, so a part of a block at the end is not counted: 79 tracks of 9 sectors of 512
    // bytes are 364032 bytes, 177 blocks of 2048, and Dsm is 176.
    const std::uint64_t blocks = dataSectors * sectorSize / blockSize;
    if (blocks > 65536)
        values.Fail(std::to_string(blocks) + " blocks, more than 16-bit numbers reach");
    if (blocks < 2) values.Fail("the disk holds no block for files");
    layout.Dsm = static_cast<std::uint32_t>(blocks - 1);

    // Entries are 32 bytes and the last block may be partly used: 65 entries take 2080 bytes, 3
    // blocks of 1024. A dirblks value may reserve more than this, not less.
    const std::uint32_t neededBlocks = (maxdir * 32 + blockSize - 1) / blockSize;
    const auto directoryBlocks =
        static_cast<std::uint32_t>(values.Optional("dirblks", 1, 16).value_or(neededBlocks));
    // Al0 and Al1 have 16 bits between them, one for each directory block.
    if (directoryBlocks > 16 || directoryBlocks < neededBlocks)
        values.Fail("maxdir " + std::to_string(maxdir) + " needs " + std::to_string(neededBlocks) +
                    " directory blocks, " +
                    (directoryBlocks > 16 ? "more than 16" : "more than dirblks gives"));
    if (directoryBlocks >= blocks) values.Fail("the directory leaves no block for files");
    const std::uint16_t bits = DirectoryBits(directoryBlocks);
    layout.Al0 = static_cast<std::uint8_t>(bits & 0xFF);
    layout.Al1 = static_cast<std::uint8_t>(bits >> 8);

    // Logical extents of 16 KB that one entry's block numbers cover. Blocks of 2048 bytes give 2
    // with 8-bit numbers and 1 with 16-bit ones; blocks of 1024 with 16-bit numbers give 0 and are
    // refused.
    const std::uint32_t extents = (layout.WideBlocks() ? 8u : 16u) * blockSize / 16384;
    if (extents == 0)
        values.Fail("blocks of " + std::to_string(blockSize) + " bytes numbered in 16 bits " +
                    "hold no logical extent in an entry");
    std::uint32_t logical = extents;
    // The key can lower the count but not raise it beyond what the entry covers.
    if (const auto given = values.Optional("logicalextents", 1, extents)) {
        logical = static_cast<std::uint32_t>(*given);
        if (!std::has_single_bit(logical))
            values.Fail(*values.Find("logicalextents"),
                        "logicalextents " + std::to_string(logical) + " is not a power of two");
    }
    // One less than a power of two is a mask of low bits: 4 extents give 3.
    layout.Exm = static_cast<std::uint8_t>(logical - 1);

    const auto* skew = values.Find("skew");
    const auto* skewTable = values.Find("skewtab");
    if (skew && skewTable) values.Fail(*skewTable, "skew and skewtab together");
    if (skewTable) layout.Skew = ParseSkewTable(values, *skewTable, sectors);
    if (skew) {
        const auto step = values.Optional("skew", 0, sectors - 1u);
        // Steps of 0 and 1 both leave the sectors in their order, which an empty Skew already
        // says.
        if (*step > 1) layout.Skew = SkewTable(sectors, static_cast<std::uint32_t>(*step));
    }

    if (const auto* os = values.Find("os")) {
        static constexpr std::string_view known[] = {"2.2", "3", "isx", "p2dos", "zsys"};
        if (std::find(std::begin(known), std::end(known), os->Value) == std::end(known))
            values.Fail(*os, "os \"" + os->Value + "\" is none of 2.2, 3, isx, p2dos, zsys");
        // The other systems are accepted by name and change nothing in the layout.
        layout.Cpm3 = os->Value == "3";
    }
    if (const auto* sides = values.Find("sides")) {
        if (sides->Value == "alt")
            layout.Sides = SideOrder::Alternate;
        else if (sides->Value == "outback")
            layout.Sides = SideOrder::OutBack;
        else if (sides->Value == "outout")
            layout.Sides = SideOrder::OutOut;
        else
            values.Fail(*sides, "sides \"" + sides->Value + "\" is none of alt, outback, outout");
    }
    // Values that are each in range can still clash, so the layout is judged once more as a whole.
    if (const std::string problem = LayoutProblem(layout); !problem.empty()) values.Fail(problem);
    return layout;
}

} // namespace common::files
