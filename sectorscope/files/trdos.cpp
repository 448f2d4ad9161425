/*
 * Builds a TR-DOS catalogue from a volume's sectors. ReadTrdos first tests the disk information
 * sector and returns nullopt if it does not fit; past that point disagreements become warnings
 * instead of refusals. It then walks the catalogue sectors through a Reader, which turns TR-DOS's
 * running sector numbers into the volume's indexes. ReadEntry makes a CatalogueFile from each
 * record and keeps a smaller Entry beside it, whose sector run the overlap, count and free space
 * checks use afterwards. Judge comes last, once files, pieces and directory sectors are all filled
 * in.
 */
#include "trdos.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/files/disk_name.h"
#include "common/little_endian.h"

namespace sectorscope::files {

namespace {

using common::files::Catalogue;
using common::files::CatalogueFile;
using common::files::FilePiece;
using common::files::NoSector;
using common::files::Volume;

constexpr std::uint32_t SectorSize = 256;
constexpr std::uint32_t TrackSectors = 16;
constexpr std::uint32_t CatalogueSectors = 8;
constexpr std::uint32_t EntrySize = 16;
constexpr std::uint32_t EntriesPerSector = SectorSize / EntrySize;
// 8 sectors of 16 entries make 128; ReadTrdos refuses a disk whose information sector counts more
// files than that.
constexpr std::uint32_t MaxEntries = CatalogueSectors * EntriesPerSector;
constexpr std::uint32_t InfoSector = 8; // id 9 of the first track

// The disk information sector's fields.
constexpr std::size_t FirstFreeSectorAt = 0xE1;
constexpr std::size_t FirstFreeTrackAt = 0xE2;
constexpr std::size_t DiskTypeAt = 0xE3;
constexpr std::size_t FileCountAt = 0xE4;
constexpr std::size_t FreeSectorsAt = 0xE5;
constexpr std::size_t IdAt = 0xE7;
constexpr std::size_t DeletedCountAt = 0xF4;
constexpr std::size_t LabelAt = 0xF5;
constexpr std::size_t LabelSize = 8;
constexpr std::uint8_t TrdosId = 0x10;

// The first byte of an entry's name doubles as its state: zero stops the walk in ReadTrdos, one
// makes ReadEntry set Deleted.
constexpr std::uint8_t EndMark = 0x00;
constexpr std::uint8_t DeletedMark = 0x01;

using SectorBytes = std::array<std::uint8_t, SectorSize>;

// Cylinders times sides times TrackSectors gives the disk's size: 80 * 2 * 16 = 2560 sectors for
// code 0x16.
struct DiskType {
    std::uint32_t cylinders;
    std::uint32_t sides;
};

// Any other code gives nullopt, and ReadTrdos then treats the volume as not being TR-DOS.
std::optional<DiskType> DiskTypeOf(std::uint8_t code) {
    switch (code) {
    case 0x16:
        return DiskType{80, 2};
    case 0x17:
        return DiskType{40, 2};
    case 0x18:
        return DiskType{80, 1};
    case 0x19:
        return DiskType{40, 1};
    }
    return std::nullopt;
}

std::uint32_t Word(const std::uint8_t* at) {
    return common::LeU16(at);
}

std::string TrackSector(std::uint32_t linear) {
    return "track " + std::to_string(linear / TrackSectors) + " sector " +
           std::to_string(linear % TrackSectors);
}

// What the cross-checks need once the CatalogueFile has been moved away: the run covers sectors
// first to first + count - 1, and a count of 0 claims none.
struct Entry {
    std::string name;
    std::uint32_t first = 0; // sectors from the disk's first one
    std::uint32_t count = 0;
    bool deleted = false;
};

class Reader {
  public:
    // Keeps a reference, so the volume must outlive the reader. `sides` is a divisor in At and
    // must not be 0.
    Reader(const Volume& volume, std::uint32_t sides) : volume_(volume), sides_(sides) {}

    // The volume's sector holding TR-DOS sector `linear`, or NoSector.
    std::uint32_t At(std::uint32_t linear) const {
        // Tracks alternate between the sides: on two sides sector 35 is track 2, so cylinder 1,
        // head 0, and its remainder 3 becomes id 4 because ids start at 1.
        const std::uint32_t track = linear / TrackSectors;
        const auto place = volume_.TrackAt(track / sides_, track % sides_);
        if (!place) return NoSector;
        return volume_.Find(*place, static_cast<std::uint8_t>(linear % TrackSectors + 1));
    }

    // Its 256 bytes, zeros where the image holds fewer.
    SectorBytes Bytes(std::uint32_t index) const {
        SectorBytes bytes{};
        const auto data = volume_.Sector(index).Data;
        std::memcpy(bytes.data(), data.data(), std::min<std::size_t>(data.size(), SectorSize));
        return bytes;
    }

  private:
    const Volume& volume_;
    std::uint32_t sides_;
};

// The directory sector's troubles, worth a word: its entries may be wrong.
void WarnTrouble(const Volume& volume, std::uint32_t index, const std::string& what,
                 Catalogue& catalogue) {
    if (const std::uint8_t trouble = volume.Sector(index).Trouble)
        catalogue.Warnings.push_back(what + ": " + common::files::TroubleText(trouble));
}

// A BASIC program's autostart mark right after its length: "80 AA" and the line, or "AA"
// and the line where the length already ends with the variables' 0x80. Returns the bytes it
// adds and the line.
std::pair<std::uint32_t, std::uint32_t> AutostartMark(const Reader& reader,
                                                      const std::vector<std::uint32_t>& sectors,
                                                      std::uint32_t length) {
    // Takes an offset within the file. A missing sector gives -1, which equals neither mark byte,
    // so a gap cannot pass for a mark.
    const auto byteAt = [&](std::uint32_t offset) -> int {
        const std::uint32_t k = offset / SectorSize;
        if (k >= sectors.size() || sectors[k] == NoSector) return -1;
        return reader.Bytes(sectors[k])[offset % SectorSize];
    };
    const std::uint32_t room = static_cast<std::uint32_t>(sectors.size()) * SectorSize;
    // The mark may straddle two sectors: with length 254 the bytes 80 AA sit at 254 and 255, and
    // the line's low and high bytes at 256 and 257 in the next one. The test against `room` keeps
    // all four inside the file's sectors.
    if (length + 4 <= room && byteAt(length) == 0x80 && byteAt(length + 1) == 0xAA)
        return {4, static_cast<std::uint32_t>(byteAt(length + 2) | byteAt(length + 3) << 8)};
    // With length 100 the 0x80 is byte 99, already counted, so AA at 100 and the line at 101 and
    // 102 add only 3 bytes.
    if (length > 0 && length + 3 <= room && byteAt(length - 1) == 0x80 && byteAt(length) == 0xAA)
        return {3, static_cast<std::uint32_t>(byteAt(length + 1) | byteAt(length + 2) << 8)};
    return {0, 0};
}

// `raw` must point at a whole 16-byte entry. Bad placement or length adds a warning, but the file
// is still listed, so both vectors grow by one on each call.
void ReadEntry(const Reader& reader, const std::uint8_t* raw, std::uint32_t diskSectors,
               Catalogue& catalogue, std::vector<Entry>& entries) {
    CatalogueFile file;
    const char type = static_cast<char>(raw[8]);
    file.Type = common::files::DiskName({raw + 8, 1});
    if (file.Type.empty()) file.Type = "?";
    file.Name = common::files::DiskName({raw, 8}) + "." + file.Type;
    file.Deleted = raw[0] == DeletedMark;
    const std::uint32_t start = Word(raw + 9);
    const std::uint32_t length = Word(raw + 11);
    const std::uint32_t count = raw[13];
    const std::uint32_t firstSector = raw[14];
    const std::uint32_t firstTrack = raw[15];
    // Both fields are single bytes, so this is at most 255 * 16 + 255 = 4335 and adding `count`
    // cannot overflow.
    const std::uint32_t first = firstTrack * TrackSectors + firstSector;
    const std::string& name = file.Name;

    if (firstSector >= TrackSectors)
        catalogue.Warnings.push_back(name + ": first sector " + std::to_string(firstSector) +
                                     " is not on a track");
    // On a disk of 2560 sectors, a file of 20 sectors from 2550 would end at 2570 and is reported.
    // Empty files occupy nothing, so neither placement test applies to them.
    if (count > 0 && first + count > diskSectors)
        catalogue.Warnings.push_back(name + ": beyond the disk (" + TrackSector(first) + ", " +
                                     std::to_string(count) + " sectors)");
    else if (count > 0 && first < TrackSectors)
        catalogue.Warnings.push_back(name + ": on the catalogue track");

    std::vector<std::uint32_t> sectors;
    sectors.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) sectors.push_back(reader.At(first + k));

    const std::uint32_t room = count * SectorSize;
    // For a program the total length is in the field that holds the start address of other types,
    // and the second field is the program part alone. The raw type byte decides, not file.Type,
    // which may have been replaced by "?".
    std::uint32_t size = type == 'B' ? start : length;
    if (size > room) {
        catalogue.Warnings.push_back(name + ": length " + std::to_string(size) + " is past its " +
                                     std::to_string(count) + " sectors");
        size = room;
    }
    if (type == 'B') {
        // Must follow the cap on `size`: a length cut to `room` leaves no space for a mark, so
        // adding `mark` cannot push the size past the file's sectors.
        const auto [mark, line] = AutostartMark(reader, sectors, size);
        file.Details = "length " + std::to_string(start) + ", program " + std::to_string(length);
        if (mark) file.Details += ", autostart " + std::to_string(line);
        size += mark;
    } else {
        file.Details = "start " + std::to_string(start) + ", length " + std::to_string(length);
    }
    file.Details += ", " + std::to_string(count) + (count == 1 ? " sector" : " sectors") +
                    ", first " + TrackSector(first);
    file.Size = size;

    // A size of 600 in 3 sectors gives pieces of 256, 256 and 88 bytes. Sectors beyond the size
    // get no piece, and an empty file has none.
    for (std::uint32_t k = 0; k < count && size > 0; ++k) {
        FilePiece piece;
        piece.Sector = sectors[k];
        piece.Length = std::min(size, SectorSize);
        size -= piece.Length;
        file.Pieces.push_back(piece);
    }
    // `name` refers to file.Name, so this copy has to be made before the file is moved into the
    // catalogue.
    entries.push_back({name, first, count, file.Deleted});
    catalogue.Files.push_back(std::move(file));
}

// Files that claim the same sectors; a deleted file's sectors are left to the others.
void WarnOverlaps(std::vector<Entry> entries, Catalogue& catalogue) {
    std::erase_if(entries, [](const Entry& e) { return e.deleted || e.count == 0; });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // The file reaching furthest so far, not simply the previous one: with A at 16 to 35, B at 18
    // to 19 and C from 30, C is still compared with A. Each file is reported at most once as the
    // later one of a pair.
    const Entry* furthest = nullptr;
    for (const Entry& entry : entries) {
        if (furthest && entry.first < furthest->first + furthest->count)
            catalogue.Warnings.push_back(furthest->name + " and " + entry.name + " share sectors");
        if (!furthest || entry.first + entry.count > furthest->first + furthest->count)
            furthest = &entry;
    }
}

} // namespace

std::optional<Catalogue> ReadTrdos(const Volume& volume) {
    // The information sector is found on the first track whatever the sides.
    const Reader first(volume, 1);
    const std::uint32_t infoIndex = first.At(InfoSector);
    if (infoIndex == NoSector) return std::nullopt;
    const auto& infoSector = volume.Sector(infoIndex);
    // Size code 1 means 256 bytes; the data must really be that long, or the fields near the
    // sector's end would be read from zero fill.
    if (infoSector.N != 1 || infoSector.Data.size() < SectorSize) return std::nullopt;
    const SectorBytes info = first.Bytes(infoIndex);
    const auto type = DiskTypeOf(info[DiskTypeAt]);
    const std::uint32_t firstFree = info[FirstFreeTrackAt] * TrackSectors + info[FirstFreeSectorAt];
    if (info[IdAt] != TrdosId || !type || info[FirstFreeSectorAt] >= TrackSectors ||
        info[FileCountAt] > MaxEntries)
        return std::nullopt;
    const std::uint32_t diskSectors = type->cylinders * type->sides * TrackSectors;
    // Equality is allowed: a full disk of 2560 sectors has its first free sector at track 160,
    // sector 0.
    if (firstFree > diskSectors) return std::nullopt;

    Catalogue catalogue;
    catalogue.System = "TR-DOS";
    catalogue.Label = common::files::DiskName({info.data() + LabelAt, LabelSize});
    // From here on the side count is known, and tracks past the first can be placed.
    const Reader reader(volume, type->sides);
    const std::uint32_t fileCount = info[FileCountAt];
    const std::uint32_t deletedCount = info[DeletedCountAt];
    const std::uint32_t freeSectors = Word(info.data() + FreeSectorsAt);
    const auto hex = [](std::uint32_t v) {
        const char* digits = "0123456789ABCDEF";
        return std::string{'0', 'x', digits[v >> 4 & 15], digits[v & 15]};
    };
    catalogue.Details = {
        "disk type " + hex(info[DiskTypeAt]) + " (" + std::to_string(type->cylinders) +
            " tracks, " + std::to_string(type->sides) + (type->sides == 1 ? " side)" : " sides)"),
        std::to_string(fileCount) + " files, " + std::to_string(deletedCount) + " deleted",
        std::to_string(freeSectors) + " free sectors, first free " + TrackSector(firstFree),
    };
    // The field can hold up to 65535, so it is capped at the disk's own size before it becomes
    // bytes.
    catalogue.FreeBytes = std::uint64_t{std::min(freeSectors, diskSectors)} * SectorSize;

    std::vector<Entry> entries;
    bool ended = false;
    for (std::uint32_t s = 0; s < CatalogueSectors; ++s) {
        const std::uint32_t index = reader.At(s);
        const std::string what = "catalogue sector " + std::to_string(s + 1);
        // Catalogue sectors after the end mark still belong to the directory, so they are recorded
        // before the `ended` test; their contents and troubles are ignored, and a missing one
        // gives no warning.
        if (index != NoSector) catalogue.DirectorySectors.push_back(index);
        if (ended) continue;
        if (index == NoSector) {
            catalogue.Warnings.push_back(what + " is missing: its entries are lost");
            // A gap does not end the catalogue: the entries in the following sectors are still
            // read.
            continue;
        }
        WarnTrouble(volume, index, what, catalogue);
        const SectorBytes bytes = reader.Bytes(index);
        for (std::uint32_t e = 0; e < EntriesPerSector && !ended; ++e) {
            const std::uint8_t* raw = bytes.data() + e * EntrySize;
            ended = raw[0] == EndMark;
            if (!ended) ReadEntry(reader, raw, diskSectors, catalogue, entries);
        }
    }
    catalogue.DirectorySectors.push_back(infoIndex);
    WarnTrouble(volume, infoIndex, "disk information sector", catalogue);

    WarnOverlaps(entries, catalogue);
    const auto deletedFound = static_cast<std::uint32_t>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.deleted; }));
    // `entries` includes the deleted files, so the disk's file count is expected to include them
    // too.
    if (fileCount != entries.size())
        catalogue.Warnings.push_back("the disk information counts " + std::to_string(fileCount) +
                                     " files, the catalogue holds " +
                                     std::to_string(entries.size()));
    if (deletedCount != deletedFound)
        catalogue.Warnings.push_back("the disk information counts " + std::to_string(deletedCount) +
                                     " deleted files, the catalogue holds " +
                                     std::to_string(deletedFound));
    // TR-DOS writes each file after the last one: the first free sector follows them all.
    std::uint32_t end = TrackSectors;
    // The catalogue track is taken even on an empty disk, so the end starts at 16. Deleted files
    // count here, since their sectors still lie before the first free one.
    for (const Entry& entry : entries) end = std::max(end, entry.first + entry.count);
    if (firstFree != end)
        catalogue.Warnings.push_back("the disk information puts the first free sector at " +
                                     TrackSector(firstFree) + ", the files end at " +
                                     TrackSector(end));
    // A damaged entry can put `end` past the disk; the test keeps the unsigned subtraction from
    // wrapping round.
    const std::uint32_t left = diskSectors > end ? diskSectors - end : 0;
    if (freeSectors != left)
        catalogue.Warnings.push_back("the disk information counts " + std::to_string(freeSectors) +
                                     " free sectors, the files leave " + std::to_string(left));

    common::files::Judge(volume, catalogue);
    return catalogue;
}

} // namespace sectorscope::files
