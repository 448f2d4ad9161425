/*
 * Recognises a FAT12 floppy by the parameter block in its boot sector and reads its whole folder
 * tree into a catalogue. LayoutOf checks the block and derives where the FATs, root folder and
 * clusters lie; the Reader then loads the FAT, works through a queue of folders and follows each
 * entry's cluster chain. The FAT must be loaded before a chain is followed, and an entry must be
 * in the catalogue before its chain is walked, because clusters are claimed under the entry's
 * place there. A volume that is not FAT12 gives no result, while damage on one that is becomes
 * warnings beside whatever could be read.
 */
#include "fat12.h"

#include <algorithm>
#include <cstdio>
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

constexpr std::uint32_t EntrySize = 32;
// Above this count a disk counts as FAT16. It puts the highest cluster number at 4085 (0xFF5),
// below the special marks that follow, so a mark is never mistaken for a cluster.
constexpr std::uint32_t MaxFat12Clusters = 4084;
// Cluster numbers start at 2, as the first two FAT entries belong to no cluster.
constexpr std::uint32_t FirstCluster = 2;
constexpr std::uint32_t BadCluster = 0xFF7;
// Values from here to 0xFFF end a chain.
constexpr std::uint32_t LastClusterMark = 0xFF8;
// The largest floppy holds 2.88 MB: a parameter block claiming more is not one, and no file
// read by it can be larger.
constexpr std::uint64_t MaxDiskBytes = 4u << 20;
// Deeper than any disk was ever organised; keeps paths and the walk's stack short.
constexpr std::uint32_t MaxDepth = 32;

constexpr std::uint8_t AttrReadOnly = 0x01;
constexpr std::uint8_t AttrHidden = 0x02;
constexpr std::uint8_t AttrSystem = 0x04;
constexpr std::uint8_t AttrLabel = 0x08;
constexpr std::uint8_t AttrFolder = 0x10;
// Read-only, hidden, system and label bits all at once, so it has to be compared whole and before
// the label bit is tested.
constexpr std::uint8_t AttrLongName = 0x0F;
constexpr std::uint8_t EndMark = 0x00;
constexpr std::uint8_t DeletedMark = 0xE5;
// A name whose first byte is 0xE5 keeps 0x05 there.
constexpr std::uint8_t KanjiMark = 0x05;

std::uint32_t Word(const std::uint8_t* at) {
    return common::LeU16(at);
}

std::uint32_t Long(const std::uint8_t* at) {
    return common::LeU32(at);
}

// Two digits, taken from the low byte: 0xF9 gives "0xF9", and higher bits would be lost.
std::string Hex(std::uint32_t value) {
    const char* digits = "0123456789ABCDEF";
    return {'0', 'x', digits[value >> 4 & 15], digits[value & 15]};
}

// Clearing the lowest set bit leaves nothing of a power of two: 8 & 7 is 0, but 6 & 5 is 4. Zero
// would pass that test, so it is excluded first.
bool PowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Positions and lengths are in logical sectors, counted from 0 at the boot sector. LayoutOf fills
// the derived fields after the others have passed their checks.
struct Layout {
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t reserved = 0;
    std::uint32_t fats = 0;
    std::uint32_t rootEntries = 0;
    std::uint32_t totalSectors = 0;
    std::uint32_t media = 0;
    std::uint32_t fatSectors = 0;
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t heads = 0;
    // Derived.
    std::uint32_t rootStart = 0;
    std::uint32_t rootSectors = 0;
    std::uint32_t dataStart = 0;
    std::uint32_t clusters = 0;
    // Of each FAT, the sectors that hold entries of clusters on the disk.
    std::uint32_t fatSectorsUsed = 0;

    std::uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
    // Numbering starts at 2, so 2847 clusters run from 2 to 2848.
    std::uint32_t MaxCluster() const { return clusters + FirstCluster - 1; }
};

// The parameter block of a boot sector of `sectorSize` bytes, when every value is one a
// FAT12 floppy can have and they fit together.
std::optional<Layout> LayoutOf(const std::uint8_t* boot, std::uint32_t sectorSize) {
    // Reads the block up to offset 35, so the caller must supply at least 36 bytes.
    Layout l;
    l.bytesPerSector = Word(boot + 11);
    l.sectorsPerCluster = boot[13];
    l.reserved = Word(boot + 14);
    l.fats = boot[16];
    l.rootEntries = Word(boot + 17);
    // A zero 16-bit count means that the 32-bit field holds the total.
    l.totalSectors = Word(boot + 19) ? Word(boot + 19) : Long(boot + 32);
    l.media = boot[21];
    l.fatSectors = Word(boot + 22);
    l.sectorsPerTrack = Word(boot + 24);
    l.heads = Word(boot + 26);
    // Later code relies on these limits: it divides by the sectors per cluster, sectors per track
    // and heads, and a track of at most 63 sectors keeps sector ids within a byte. The size
    // product is taken in 64 bits because the 32-bit total could overflow it.
    if (l.bytesPerSector != sectorSize || l.bytesPerSector < 128 || l.bytesPerSector > 4096 ||
        !PowerOfTwo(l.sectorsPerCluster) || l.sectorsPerCluster > 128 || l.reserved == 0 ||
        l.fats < 1 || l.fats > 2 || l.rootEntries == 0 || l.totalSectors == 0 ||
        std::uint64_t{l.totalSectors} * l.bytesPerSector > MaxDiskBytes ||
        (l.media != 0xF0 && l.media < 0xF8) || l.fatSectors == 0 || l.sectorsPerTrack == 0 ||
        l.sectorsPerTrack > 63 || l.heads == 0 || l.heads > 2)
        return std::nullopt;
    // Worked example, a 1.44 MB disk: 1 reserved sector and 2 FATs of 9 put the root folder at 19;
    // 224 entries of 32 bytes fill 14 sectors, so data starts at 33 and leaves 2847 clusters of
    // one sector.
    l.rootStart = l.reserved + l.fats * l.fatSectors;
    l.rootSectors = (l.rootEntries * EntrySize + l.bytesPerSector - 1) / l.bytesPerSector;
    l.dataStart = l.rootStart + l.rootSectors;
    // Also keeps the unsigned subtraction below from wrapping round.
    if (l.dataStart >= l.totalSectors) return std::nullopt;
    // Sectors left over at the end that do not fill a cluster are not counted.
    l.clusters = (l.totalSectors - l.dataStart) / l.sectorsPerCluster;
    if (l.clusters == 0 || l.clusters > MaxFat12Clusters) return std::nullopt;
    // Each entry takes a byte and a half, and the two entries before cluster 2 take room as well.
    // With 2847 clusters, 2849 entries need 4274 bytes, or 9 sectors of 512. A FAT too short for
    // its clusters is refused, so Next stays within the table.
    const std::uint32_t fatBytes = ((l.MaxCluster() + 1) * 3 + 1) / 2;
    l.fatSectorsUsed = (fatBytes + l.bytesPerSector - 1) / l.bytesPerSector;
    if (l.fatSectorsUsed > l.fatSectors) return std::nullopt;
    return l;
}

// The volume's sector of logical sector `lba`, or NoSector.
std::uint32_t SectorAt(const Volume& volume, const Layout& l, std::uint32_t lba) {
    // Logical sectors fill a track, then the other side, then the next cylinder. With 18 sectors a
    // track and 2 heads, sector 33 is on track 1: cylinder 0, head 1, id 16.
    const std::uint32_t track = lba / l.sectorsPerTrack;
    const auto place = volume.TrackAt(track / l.heads, track % l.heads);
    if (!place) return NoSector;
    return volume.Find(*place, static_cast<std::uint8_t>(1 + lba % l.sectorsPerTrack));
}

std::string DateText(std::uint32_t date, std::uint32_t time) {
    // The date packs the years since 1980, month and day into 7, 4 and 5 bits: 0x14EF gives
    // 1990-07-15. The time packs hours and minutes above the seconds, which are left out: 0x63C0
    // gives 12:30. Values are printed as they stand, so a damaged entry can show month 0 or 15.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9), date >> 5 & 15,
                  date & 31, time >> 11, time >> 5 & 63);
    return text;
}

// The long name that the entries before a short one spell, checked against its checksum.
class LongName {
  public:
    // An expected count of 0 means no name is being gathered. The old characters may stay, since a
    // new name refills them.
    void Reset() { parts_ = 0, expected_ = 0; }

    // Parts are stored last first, the first one met having bit 0x40 set: a name of three parts
    // comes as 0x43, 0x02, 0x01. That first part fixes the count and the checksum that the others
    // must match.
    void Add(const std::uint8_t* entry) {
        const std::uint32_t order = entry[0] & 0x1F;
        if (entry[0] & 0x40) {
            Reset();
            if (order == 0) return;
            expected_ = order;
            checksum_ = entry[13];
            chars_.assign(order * 13, 0xFFFF);
        } else if (order == 0 || order != expected_ - parts_ || entry[13] != checksum_) {
            // A part out of turn drops the whole name. With 3 expected and 1 read, only part 2 is
            // accepted; with nothing begun, or everything read, the difference is 0 and no part
            // fits.
            Reset();
            return;
        }
        // The 13 characters lie in three runs, around the attribute, type and checksum bytes and
        // the cluster field.
        static constexpr int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int i = 0; i < 13; ++i)
            chars_[(order - 1) * 13 + i] = static_cast<std::uint16_t>(Word(entry + offsets[i]));
        ++parts_;
    }

    // The name for the short entry, empty when the parts do not all belong to it.
    std::string For(const std::uint8_t* entry) {
        std::string name;
        // The checksum ties the parts to this short entry. It fails for parts left behind when a
        // system that knows no long names replaced the entry after them.
        if (expected_ != 0 && parts_ == expected_ && checksum_ == Checksum(entry)) {
            for (const std::uint16_t c : chars_) {
                // A zero ends the name and 0xFFFF pads the rest of its last part.
                if (c == 0 || c == 0xFFFF) break;
                // Anything outside printable ASCII becomes a question mark, and so does a slash,
                // which separates folders in the catalogue's paths.
                name += c < 0x20 || c >= 0x7F || c == '/' ? '?' : static_cast<char>(c);
            }
        }
        // Whether it matched or not, a name is offered to one short entry and then forgotten.
        Reset();
        return name;
    }

  private:
    static std::uint8_t Checksum(const std::uint8_t* entry) {
        // Rotates the sum right by one bit before adding each of the 11 name bytes. They are taken
        // raw from the disk, so a leading 0x05 must not have been changed to 0xE5.
        std::uint8_t sum = 0;
        for (int i = 0; i < 11; ++i)
            sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
        return sum;
    }

    std::vector<std::uint16_t> chars_;
    std::uint32_t expected_ = 0;
    std::uint32_t parts_ = 0;
    std::uint8_t checksum_ = 0;
};

// Walks one disk once. It keeps references to the volume, layout and catalogue, so they must
// outlive it, and the cluster claims it gathers make a second Read on the same object wrong.
class Reader {
  public:
    // One owner for each number up to MaxCluster, so a cluster number is its own index; 0 means
    // unclaimed, which is why ids start at 1.
    Reader(const Volume& volume, const Layout& layout, Catalogue& catalogue)
        : volume_(volume), l_(layout), catalogue_(catalogue), owner_(layout.MaxCluster() + 1, 0) {}

    void Read() {
        ReadFat();
        Folder root;
        // The root folder has a fixed run of sectors and no cluster chain.
        for (std::uint32_t s = 0; s < l_.rootSectors; ++s) root.sectors.push_back(l_.rootStart + s);
        // Folder after folder as they are found, so that each one's files stay together.
        std::vector<Folder> pending{std::move(root)};
        // By index, because ReadFolder appends to the list while it is being walked.
        for (std::size_t next = 0; next < pending.size(); ++next) {
            // Moved out first: an append may reallocate the list, and a reference into it would
            // dangle.
            const Folder folder = std::move(pending[next]);
            ReadFolder(folder, pending);
        }
        std::uint64_t free = 0;
        // Free space comes from the FAT's zero entries, not from the clusters that no file
        // claimed, so clusters marked used but lost to every file are not free.
        for (std::uint32_t c = FirstCluster; c <= l_.MaxCluster(); ++c)
            if (Next(c) == 0) free += l_.ClusterBytes();
        catalogue_.FreeBytes = free;
    }

  private:
    struct Folder {
        std::string path; // empty: the root
        std::uint32_t depth = 0;
        // Kept as logical numbers, so that sectors absent from the volume can still be counted and
        // named in warnings.
        std::vector<std::uint32_t> sectors; // logical sectors
    };

    std::uint32_t At(std::uint32_t lba) const { return SectorAt(volume_, l_, lba); }

    // A sector the directory structures come from: its bytes padded with zeros.
    bool Load(std::uint32_t index, std::vector<std::uint8_t>& bytes) const {
        // Filled before the index is tested, so the buffer is a full sector of zeros even when
        // this fails.
        bytes.assign(l_.bytesPerSector, 0);
        if (index == NoSector) return false;
        const auto data = volume_.Sector(index).Data;
        std::memcpy(bytes.data(), data.data(), std::min<std::size_t>(data.size(), bytes.size()));
        return true;
    }

    // A sector shorter than the layout's size is not clean even when no trouble was recorded for
    // it.
    bool Clean(std::uint32_t index) const {
        return index != NoSector && volume_.Sector(index).Trouble == 0 &&
               volume_.Sector(index).Data.size() >= l_.bytesPerSector;
    }

    // Each FAT sector from the first copy that reads cleanly.
    void ReadFat() {
        // Starts as zeros, so entries in a FAT sector that is nowhere to be found read as free and
        // stop the chains that reach them.
        fat_.assign(std::size_t{l_.fatSectorsUsed} * l_.bytesPerSector + 2, 0);
        std::vector<std::uint8_t> bytes, other;
        bool differ = false;
        for (std::uint32_t s = 0; s < l_.fatSectorsUsed; ++s) {
            std::vector<std::uint32_t> copies;
            for (std::uint32_t f = 0; f < l_.fats; ++f) {
                copies.push_back(At(l_.reserved + f * l_.fatSectors + s));
                // Every copy that is present counts as a directory sector, whether its bytes are
                // used or not.
                if (copies.back() != NoSector) catalogue_.DirectorySectors.push_back(copies.back());
            }
            const auto clean = std::find_if(copies.begin(), copies.end(),
                                            [this](std::uint32_t i) { return Clean(i); });
            const auto present = std::find_if(copies.begin(), copies.end(),
                                              [](std::uint32_t i) { return i != NoSector; });
            const std::string what = "FAT sector " + std::to_string(s);
            // A clean copy is taken without a warning, even if an earlier copy is damaged. Failing
            // that, a damaged copy is still better than none.
            if (clean != copies.end()) {
                Load(*clean, bytes);
            } else if (present != copies.end()) {
                Load(*present, bytes);
                catalogue_.Warnings.push_back(
                    what + ": " + common::files::TroubleText(volume_.Sector(*present).Trouble) +
                    (l_.fats > 1 ? " in every copy" : ""));
            } else {
                catalogue_.Warnings.push_back(what + " is missing" +
                                              (l_.fats > 1 ? " in every copy" : ""));
                continue;
            }
            std::memcpy(fat_.data() + std::size_t{s} * l_.bytesPerSector, bytes.data(),
                        bytes.size());
            // Only clean copies are compared, as a damaged one would differ for a known reason.
            // The result is one warning for the whole FAT, not one for each sector.
            for (const std::uint32_t copy : copies)
                if (Clean(copy) && Load(copy, other) && other != bytes) differ = true;
        }
        if (differ) catalogue_.Warnings.push_back("the FAT copies differ");
    }

    // Two entries share three bytes. With 03 40 00 at offset 3, cluster 2 reads 0x4003 and keeps
    // the low 12 bits, 3; cluster 3 reads 0x0040 from offset 4 and keeps the high 12, 4. The
    // caller must pass a number no higher than MaxCluster.
    std::uint32_t Next(std::uint32_t cluster) const {
        const std::size_t at = std::size_t{cluster} * 3 / 2;
        const std::uint32_t pair = Word(fat_.data() + at);
        return cluster & 1 ? pair >> 4 : pair & 0xFFF;
    }

    // The clusters of the chain from `first`, each claimed for file `id` (its place in the
    // catalogue plus one). A chain stops where it loops, leaves the disk, or meets a cluster
    // another file holds: no cluster is walked twice in the whole reading.
    std::vector<std::uint32_t> Chain(std::uint32_t first, std::uint32_t id) {
        std::vector<std::uint32_t> clusters;
        const std::string& name = catalogue_.Files[id - 1].Name;
        std::uint32_t c = first;
        while (true) {
            // Comes first because the number indexes the owners and the FAT below.
            if (c < FirstCluster || c > l_.MaxCluster()) {
                catalogue_.Warnings.push_back(
                    name +
                    (clusters.empty() ? ": starts at cluster "
                                      : ": chain leaves the disk at cluster ") +
                    std::to_string(c) + (clusters.empty() ? ", not on the disk" : ""));
                break;
            }
            // The chain's own id means it has come back to itself; another id means two entries
            // share the cluster, and the earlier one keeps it.
            if (owner_[c] == id) {
                catalogue_.Warnings.push_back(name + ": chain loops at cluster " +
                                              std::to_string(c));
                break;
            }
            if (owner_[c] != 0) {
                const CatalogueFile& other = catalogue_.Files[owner_[c] - 1];
                catalogue_.Warnings.push_back(name + ": cluster " + std::to_string(c) +
                                              " is used twice (also by " + other.Name +
                                              (other.Folder ? ", a folder)" : ")"));
                break;
            }
            // Claimed before the next link is read, so even a cluster that points to itself is
            // caught on the second visit. Each pass claims a new cluster, so the loop must end.
            owner_[c] = id;
            clusters.push_back(c);
            const std::uint32_t next = Next(c);
            if (next >= LastClusterMark) break;
            // Tested here so that the warning can name the cause; in the range test above, both
            // values would appear as leaving the disk. The clusters gathered so far are kept.
            if (next == BadCluster || next == 0) {
                catalogue_.Warnings.push_back(name + ": chain runs into a " +
                                              (next ? "bad" : "free") + " cluster after " +
                                              std::to_string(c));
                break;
            }
            c = next;
        }
        return clusters;
    }

    void AddPieces(CatalogueFile& file, const std::vector<std::uint32_t>& clusters,
                   std::uint64_t size) {
        // Pieces follow the chain until the size is used up: 1300 bytes in 512-byte sectors give
        // pieces of 512, 512 and 276.
        for (const std::uint32_t c : clusters)
            for (std::uint32_t s = 0; s < l_.sectorsPerCluster && size > 0; ++s) {
                FilePiece piece;
                piece.Sector = At(l_.dataStart + (c - FirstCluster) * l_.sectorsPerCluster + s);
                piece.Length =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(size, l_.bytesPerSector));
                size -= piece.Length;
                file.Pieces.push_back(piece);
            }
    }

    void ReadFile(std::uint32_t id, std::uint32_t first, std::uint64_t size) {
        // An empty file has first cluster 0, which is normal and must not reach Chain, where it
        // would be reported as off the disk.
        const auto clusters = first == 0 ? std::vector<std::uint32_t>{} : Chain(first, id);
        CatalogueFile& file = catalogue_.Files[id - 1];
        const std::uint64_t held = std::uint64_t{clusters.size()} * l_.ClusterBytes();
        if (size > held) {
            catalogue_.Warnings.push_back(file.Name + ": size " + std::to_string(size) +
                                          " is larger than its chain (" + std::to_string(held) +
                                          " bytes)");
            // Cut to what the chain holds, so that the size agrees with the pieces added below.
            size = held;
        } else if (held - size >= l_.ClusterBytes()) {
            // Less than a cluster of slack is normal: 1000 bytes in a 1024-byte cluster leave 24.
            // Three such clusters for 2048 bytes leave 1024, and that is reported.
            catalogue_.Warnings.push_back(file.Name + ": chain longer than its size (" +
                                          std::to_string(clusters.size()) + " clusters for " +
                                          std::to_string(size) + " bytes)");
        }
        file.Size = size;
        AddPieces(file, clusters, size);
    }

    void ReadSubfolder(std::uint32_t id, std::uint32_t first, const Folder& parent,
                       std::vector<Folder>& pending) {
        const std::string name = catalogue_.Files[id - 1].Name;
        // The root has depth 0, so folders down to depth 31 are read. The entry itself stays in
        // the catalogue.
        if (parent.depth + 1 >= MaxDepth) {
            catalogue_.Warnings.push_back(name + ": folders nested too deep, not read");
            return;
        }
        if (first == 0) {
            catalogue_.Warnings.push_back(name + ": folder loop (it names the root folder)");
            return;
        }
        // Catches a folder that names itself through an ancestor, or one that shares another's
        // start, before any cluster is claimed. A cluster held by an ordinary file is left for
        // Chain to report. The bound guards the index into the owners.
        if (first <= l_.MaxCluster() && owner_[first] != 0 &&
            catalogue_.Files[owner_[first] - 1].Folder) {
            catalogue_.Warnings.push_back(name + ": folder loop (it names folder " +
                                          catalogue_.Files[owner_[first] - 1].Name + ")");
            return;
        }
        Folder folder;
        folder.path = name;
        folder.depth = parent.depth + 1;
        // A folder takes the whole of its chain, as its entry's size field is not used.
        for (const std::uint32_t c : Chain(first, id))
            for (std::uint32_t s = 0; s < l_.sectorsPerCluster; ++s)
                folder.sectors.push_back(l_.dataStart + (c - FirstCluster) * l_.sectorsPerCluster +
                                         s);
        pending.push_back(std::move(folder));
    }

    void ReadFolder(const Folder& folder, std::vector<Folder>& pending) {
        const bool root = folder.path.empty();
        const std::string what = root ? "root folder" : folder.path;
        std::uint32_t missing = 0;
        // A pass of its own, since the entries may end early: this way every sector of the folder
        // is listed and its troubles reported, even those behind the end mark.
        for (const std::uint32_t lba : folder.sectors) {
            const std::uint32_t index = At(lba);
            if (index == NoSector) {
                ++missing;
                continue;
            }
            catalogue_.DirectorySectors.push_back(index);
            if (const std::uint8_t trouble = volume_.Sector(index).Trouble)
                catalogue_.Warnings.push_back(what + ": " + common::files::TroubleText(trouble) +
                                              " in logical sector " + std::to_string(lba));
        }
        if (missing)
            catalogue_.Warnings.push_back(what + ": " + std::to_string(missing) +
                                          " sectors missing, their entries lost");
        // Lives across sectors, because a long name may begin in one and end in the next.
        LongName longName;
        std::vector<std::uint8_t> bytes;
        for (const std::uint32_t lba : folder.sectors) {
            if (!Load(At(lba), bytes)) {
                // Parts on either side of a gap must not be joined into one name.
                longName.Reset();
                continue;
            }
            for (std::uint32_t at = 0; at + EntrySize <= bytes.size(); at += EntrySize) {
                const std::uint8_t* entry = bytes.data() + at;
                // Ends the whole folder, not just this sector; what follows may be remains of old
                // data.
                if (entry[0] == EndMark) return;
                ReadEntry(entry, folder, longName, pending);
            }
        }
    }

    void ReadEntry(const std::uint8_t* entry, const Folder& folder, LongName& longName,
                   std::vector<Folder>& pending) {
        const std::uint8_t attr = entry[11];
        // Tested before the attributes, because a deleted long name part still has its attribute
        // byte.
        if (entry[0] == DeletedMark) {
            longName.Reset();
            return;
        }
        if (attr == AttrLongName) {
            longName.Add(entry);
            return;
        }
        if (attr & AttrLabel && !(attr & AttrFolder)) {
            longName.Reset();
            // The first label in the root folder wins; label entries elsewhere are ignored.
            if (folder.path.empty() && catalogue_.Label.empty())
                catalogue_.Label = common::files::DiskName({entry, 11});
            return;
        }
        std::uint8_t base[8];
        // A copy, so that the first byte can be put right for display while the entry keeps the
        // raw bytes the checksum needs.
        std::memcpy(base, entry, 8);
        if (base[0] == KanjiMark) base[0] = DeletedMark;
        std::string name = common::files::DiskName({base, 8});
        const std::string extension = common::files::DiskName({entry + 8, 3});
        if (!extension.empty()) name += "." + extension;
        // Asked for before the dot entries are skipped, so that any pending name is cleared there
        // too.
        const std::string longText = longName.For(entry);
        if (name == "." || name == "..") return;
        // The name must not be empty: a folder with an empty path would be taken for the root.
        if (name.empty()) name = "?";

        CatalogueFile file;
        file.Name = folder.path.empty() ? name : folder.path + "/" + name;
        file.ReadOnly = attr & AttrReadOnly;
        file.Hidden = attr & AttrHidden;
        file.System = attr & AttrSystem;
        file.Folder = attr & AttrFolder;
        if (file.Folder) file.Type = "dir";
        const std::uint32_t first = Word(entry + 26);
        file.Details = "cluster " + std::to_string(first);
        // A date of 0 means that none was recorded.
        if (const std::uint32_t date = Word(entry + 24))
            file.Details = DateText(date, Word(entry + 22)) + ", " + file.Details;
        if (!longText.empty()) file.Details += ", long name \"" + longText + "\"";
        catalogue_.Files.push_back(std::move(file));
        // Taken after the entry is added, so the id is its index plus one, and Chain can find the
        // name for its warnings.
        const auto id = static_cast<std::uint32_t>(catalogue_.Files.size());
        if (catalogue_.Files.back().Folder)
            ReadSubfolder(id, first, folder, pending);
        else
            ReadFile(id, first, Long(entry + 28));
    }

    const Volume& volume_;
    const Layout& l_;
    Catalogue& catalogue_;
    // The packed 12-bit entries as they lie on disk, which Next unpacks when asked.
    std::vector<std::uint8_t> fat_;
    // Of each cluster, the file or folder that holds it (its place in the catalogue plus one).
    std::vector<std::uint32_t> owner_;
};

} // namespace

std::optional<Catalogue> ReadFat12(const Volume& volume) {
    const auto track0 = volume.TrackAt(0, 0);
    if (!track0) return std::nullopt;
    const std::uint32_t bootIndex = volume.Find(*track0, 1);
    if (bootIndex == NoSector) return std::nullopt;
    const auto& bootSector = volume.Sector(bootIndex);
    // Keeps the sector size to 4096 bytes at most, the largest that LayoutOf accepts.
    if (bootSector.N > 5) return std::nullopt;
    const std::uint32_t sectorSize = 128u << bootSector.N;
    // The whole sector must be there, since the fields, the label and the signature are read
    // straight from its bytes.
    if (bootSector.Data.size() < std::max<std::uint32_t>(sectorSize, 64)) return std::nullopt;
    const std::uint8_t* boot = bootSector.Data.data();
    const auto layout = LayoutOf(boot, sectorSize);
    if (!layout) return std::nullopt;

    // Sectors under 512 bytes have no offset 510, so for them the media byte has to decide.
    const bool signature = sectorSize >= 512 && boot[510] == 0x55 && boot[511] == 0xAA;
    if (!signature) {
        // Without the signature, the first FAT must begin with the media byte.
        const std::uint32_t fat = SectorAt(volume, *layout, layout->reserved);
        if (fat == NoSector || volume.Sector(fat).Data.empty() ||
            volume.Sector(fat).Data[0] != layout->media)
            return std::nullopt;
    }

    Catalogue catalogue;
    catalogue.System = "FAT12";
    const Layout& l = *layout;
    catalogue.Details = {
        "OEM name \"" + common::files::DiskName({boot + 3, 8}) + "\"",
        std::to_string(l.bytesPerSector) + " bytes a sector, " +
            std::to_string(l.sectorsPerCluster) + " a cluster, " + std::to_string(l.clusters) +
            " clusters",
        std::to_string(l.fats) + " FATs of " + std::to_string(l.fatSectors) + " sectors, " +
            std::to_string(l.rootEntries) + " root entries",
        std::to_string(l.totalSectors) + " sectors, " + std::to_string(l.sectorsPerTrack) +
            " a track, " + std::to_string(l.heads) + (l.heads == 1 ? " side" : " sides") +
            ", media " + Hex(l.media),
    };
    catalogue.DirectorySectors.push_back(bootIndex);
    if (const std::uint8_t trouble = bootSector.Trouble)
        catalogue.Warnings.push_back("boot sector: " + common::files::TroubleText(trouble));

    // From here on the disk counts as FAT12, and trouble in reading it leads to warnings, not to
    // an empty result.
    Reader reader(volume, l, catalogue);
    reader.Read();
    // The parameter block's label where the root folder has none.
    if (catalogue.Label.empty() && boot[38] == 0x29) {
        const std::string label = common::files::DiskName({boot + 43, 11});
        if (label != "NO NAME") catalogue.Label = label;
    }
    // Last, so that it sees the complete catalogue with its pieces and warnings.
    common::files::Judge(volume, catalogue);
    return catalogue;
}

} // namespace sectorscope::files
