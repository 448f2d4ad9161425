/*
 * Lays out a complete FAT12 disk in memory as a flat run of 512-byte sectors. BuildFat12 first
 * counts the entries of each folder, then hands out clusters, to the folders before the files,
 * while it fills one FAT and gathers the directory entries. Only when all chains and entries are
 * known does it write the boot sector, both FAT copies and the folders. The helpers above it each
 * make one on-disk piece: names, 32-byte entries, packed FAT numbers. SampleFat12 supplies a fixed
 * disk, which BuildFat12FromParams adjusts and passes on.
 */
#include "fat12_disk.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace imagebuilder {

namespace {

// One format's geometry. The other numbers depend on each other: fatSectors must have room for 12
// bits per cluster, and rootEntries must fill whole sectors at 16 entries each.
struct Shape {
    std::uint32_t cylinders, sectorsPerTrack, sectorsPerCluster, rootEntries, fatSectors;
    std::uint8_t media;
};

Shape ShapeOf(int kilobytes) {
    switch (kilobytes) {
    case 360:
        return {40, 9, 2, 112, 2, 0xFD};
    case 720:
        return {80, 9, 2, 112, 3, 0xF9};
    case 1440:
        return {80, 18, 1, 224, 9, 0xF0};
    }
    throw std::invalid_argument("a FAT12 disk has 360, 720 or 1440 KB");
}

constexpr std::uint32_t SectorSize = 512;
constexpr std::uint32_t Heads = 2;
constexpr std::uint32_t Fats = 2;
// 1994-06-12 14:03:20
constexpr std::uint32_t Date = (1994 - 1980) << 9 | 6 << 5 | 12;
// The seconds are stored in steps of two, so 20 becomes 10. As the time is fixed, the same input
// gives the same image.
constexpr std::uint32_t Time = 14 << 11 | 3 << 5 | 10;

// The folder part of a path: "DOCS/NOTE.TXT" gives "DOCS", and a name without a slash gives "",
// the key that stands for the root in BuildFat12's maps.
std::string Parent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The 11 bytes of a short name.
Bytes ShortName(const std::string& name) {
    // These two must be taken out first: split at the dot they would have an empty base and be
    // refused below.
    if (name == "." || name == "..") {
        ByteWriter out;
        out.FixedText(name, 11, ' ');
        return out.Data();
    }
    const auto dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        throw std::invalid_argument("not a short name: " + name);
    ByteWriter out;
    // The dot itself is not stored: README.TXT becomes README, two blanks and TXT. Letters are
    // written as given, without being made upper case.
    out.FixedText(base, 8, ' ').FixedText(ext, 3, ' ');
    return out.Data();
}

// One 32-byte directory entry: 11 + 1 + 10 + 2 + 2 + 2 + 4. Cluster 0 means no data, as for the
// label and for empty files.
Bytes Entry(const Bytes& name11, std::uint8_t attributes, std::uint32_t cluster,
            std::uint32_t size) {
    ByteWriter out;
    out.Append(name11).U8(attributes).Fill(10).U16(Time).U16(Date).U16(cluster).U32(size);
    return out.Data();
}

std::uint8_t NameChecksum(const Bytes& name11) {
    // Rotates the sum right by one bit before adding each byte, modulo 256. Every long-name entry
    // carries the result, which ties it to the short entry after it.
    std::uint8_t sum = 0;
    for (const auto byte : name11)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + byte);
    return sum;
}

// The long-name entries that go before the short one, last part first.
std::vector<Bytes> LongNameEntries(const std::string& longName, const Bytes& name11) {
    std::vector<Bytes> entries;
    if (longName.empty()) return entries;
    // Each entry holds 13 characters, so the count is rounded up: a name of 23 gives 35 / 13 = 2.
    const std::size_t parts = (longName.size() + 12) / 13;
    for (std::size_t k = parts; k >= 1; --k) {
        // For that name of 23, the second part holds characters 13 to 22, then the terminating
        // 0x0000, then two of 0xFFFF. A name whose length is a multiple of 13 fills its last part
        // and gets no terminator.
        std::vector<std::uint16_t> chars;
        for (std::size_t i = (k - 1) * 13; i < k * 13; ++i)
            chars.push_back(i < longName.size()    ? static_cast<std::uint8_t>(longName[i])
                            : i == longName.size() ? 0x0000
                                                   : 0xFFFF);
        ByteWriter out;
        // Bit 0x40 marks the last part, which comes first on the disk: two parts are numbered
        // 0x42, then 0x01.
        out.U8(static_cast<std::uint32_t>(k | (k == parts ? 0x40 : 0)));
        // The 13 characters are split 5, 6 and 2 around the attribute, checksum and cluster
        // fields, which stay where a short entry has them.
        for (int i = 0; i < 5; ++i) out.U16(chars[i]);
        out.U8(0x0F).U8(0).U8(NameChecksum(name11));
        for (int i = 5; i < 11; ++i) out.U16(chars[i]);
        out.U16(0);
        for (int i = 11; i < 13; ++i) out.U16(chars[i]);
        entries.push_back(out.Data());
    }
    return entries;
}

class Allocator {
  public:
    // Clusters are numbered from 2, so the table has two more places than there are clusters.
    explicit Allocator(std::uint32_t clusters) : used_(clusters + 2, false) {}

    // Takes the lowest free clusters in one pass. When fragmented, each one taken makes it leave
    // out the next free one: with all free from 10 on, three clusters are 10, 12 and 14. Clusters
    // already in use do not count as left out. It can therefore report a full disk while gaps
    // remain. A count of 0 gives an empty list.
    std::vector<std::uint32_t> Take(std::uint32_t count, bool fragmented) {
        std::vector<std::uint32_t> taken;
        bool skip = false;
        for (std::uint32_t c = 2; c < used_.size() && taken.size() < count; ++c) {
            if (used_[c]) continue;
            if (skip) {
                skip = false;
                continue;
            }
            used_[c] = true;
            taken.push_back(c);
            skip = fragmented;
        }
        if (taken.size() < count) throw std::invalid_argument("the FAT12 disk is full");
        return taken;
    }

  private:
    std::vector<bool> used_;
};

void SetFat(Bytes& fat, std::uint32_t cluster, std::uint32_t value) {
    // Two 12-bit numbers share three bytes, so each write keeps the half byte of its neighbour.
    // Cluster 3 starts at byte 4: value 0x123 puts 3 in that byte's upper half and 0x12 in byte 5.
    const std::size_t at = std::size_t{cluster} * 3 / 2;
    if (cluster & 1) {
        fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | (value << 4 & 0xF0));
        fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
        fat[at] = static_cast<std::uint8_t>(value);
        fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
    }
}

} // namespace

PlainDisk BuildFat12(const FatDisk& spec) {
    const Shape shape = ShapeOf(spec.kilobytes);
    // For 720 KB: 1440 sectors in total, the root at sector 7, the data from sector 14 on, and
    // (1440 - 14) / 2 = 713 clusters.
    const std::uint32_t total = shape.cylinders * Heads * shape.sectorsPerTrack;
    const std::uint32_t rootStart = 1 + Fats * shape.fatSectors;
    const std::uint32_t rootSectors = shape.rootEntries * 32 / SectorSize;
    const std::uint32_t dataStart = rootStart + rootSectors;
    const std::uint32_t clusterBytes = SectorSize * shape.sectorsPerCluster;
    const std::uint32_t clusters = (total - dataStart) / shape.sectorsPerCluster;

    PlainDisk disk;
    disk.cylinders = shape.cylinders;
    disk.heads = Heads;
    disk.sectors = shape.sectorsPerTrack;
    disk.sizeCode = 2;
    disk.bytes.assign(std::size_t{total} * SectorSize, 0);
    // Unused data clusters hold what a formatter leaves there.
    std::fill(disk.bytes.begin() + static_cast<std::ptrdiff_t>(dataStart * SectorSize),
              disk.bytes.end(), 0xF6);

    // Entries each folder needs, to give it its clusters before the files take theirs.
    std::map<std::string, std::uint32_t> entryCount{{"", spec.label.empty() ? 0u : 1u}};
    for (const auto& folder : spec.folders) {
        if (!entryCount.count(Parent(folder)))
            throw std::invalid_argument("folder before its parent: " + folder);
        // A new folder starts with two entries, "." and "..", and adds one to its parent. The
        // parent has to be in the map already, hence the demand that parents come first.
        entryCount[folder] = 2;
        entryCount[Parent(folder)] += 1;
    }
    for (const auto& file : spec.files) {
        if (!entryCount.count(Parent(file.path)))
            throw std::invalid_argument("no folder for " + file.path);
        // The same rounding as in LongNameEntries; the two must agree, or a folder's clusters
        // would not fit its list. An empty long name adds nothing.
        entryCount[Parent(file.path)] +=
            1 + static_cast<std::uint32_t>((file.longName.size() + 12) / 13);
    }
    // The root has a fixed area and cannot grow, while other folders get as many clusters as their
    // entries need.
    if (entryCount[""] > shape.rootEntries) throw std::invalid_argument("root folder full");

    Allocator allocator(clusters);
    Bytes fat(std::size_t{shape.fatSectors} * SectorSize, 0);
    // The first two places in the FAT belong to no cluster: the first repeats the media byte, for
    // instance 0xFF9 at 720 KB.
    SetFat(fat, 0, 0xF00 | shape.media);
    SetFat(fat, 1, 0xFFF);
    // Links each cluster to the next and ends with 0xFFF: 10, 12, 14 puts 12 at 10, 14 at 12 and
    // 0xFFF at 14. Returns the first cluster for the directory entry, or 0 for an empty file.
    const auto chain = [&](const std::vector<std::uint32_t>& taken) {
        for (std::size_t i = 0; i < taken.size(); ++i)
            SetFat(fat, taken[i], i + 1 < taken.size() ? taken[i + 1] : 0xFFF);
        return taken.empty() ? 0u : taken.front();
    };
    std::map<std::string, std::vector<std::uint32_t>> folderClusters;
    for (const auto& folder : spec.folders) {
        const std::uint32_t bytes = entryCount[folder] * 32;
        // At least one cluster, since no folder has fewer than two entries; the front() calls
        // below rely on that.
        folderClusters[folder] = allocator.Take((bytes + clusterBytes - 1) / clusterBytes, false);
        chain(folderClusters[folder]);
    }
    std::map<std::string, std::vector<Bytes>> entries;
    if (!spec.label.empty()) {
        ByteWriter label;
        label.FixedText(spec.label, 11, ' ');
        entries[""].push_back(Entry(label.Data(), 0x08, 0, 0));
    }
    for (const auto& folder : spec.folders) {
        const std::string parent = Parent(folder);
        const std::uint32_t own = folderClusters[folder].front();
        entries[folder].push_back(Entry(ShortName("."), 0x10, own, 0));
        // A parent that is the root is written as cluster 0, because the root lies outside the
        // clusters.
        entries[folder].push_back(
            Entry(ShortName(".."), 0x10, parent.empty() ? 0 : folderClusters[parent].front(), 0));
        entries[parent].push_back(Entry(ShortName(Leaf(folder)), 0x10, own, 0));
    }
    for (const auto& file : spec.files) {
        const auto count =
            static_cast<std::uint32_t>((file.data.size() + clusterBytes - 1) / clusterBytes);
        const auto taken = allocator.Take(count, file.fragmented);
        const std::uint32_t first = chain(taken);
        std::vector<std::uint32_t> sectors;
        for (std::size_t i = 0; i < taken.size(); ++i)
            for (std::uint32_t s = 0; s < shape.sectorsPerCluster; ++s) {
                const std::size_t offset = (i * shape.sectorsPerCluster + s) * SectorSize;
                // Stops at the end of the data, so sectors left over in the last cluster are not
                // listed for the file and keep their 0xF6 fill.
                if (offset >= file.data.size()) break;
                // Cluster 2 is the first one in the data area: at 720 KB, cluster 5 with s = 1 is
                // 14 + 3 * 2 + 1 = 21.
                const std::uint32_t lba = dataStart + (taken[i] - 2) * shape.sectorsPerCluster + s;
                sectors.push_back(lba);
                const std::size_t length =
                    std::min<std::size_t>(SectorSize, file.data.size() - offset);
                std::copy_n(file.data.begin() + static_cast<std::ptrdiff_t>(offset), length,
                            disk.bytes.begin() + static_cast<std::ptrdiff_t>(lba * SectorSize));
            }
        disk.fileSectors.emplace_back(file.path, std::move(sectors));
        const Bytes name11 = ShortName(Leaf(file.path));
        auto& folder = entries[Parent(file.path)];
        // The long parts must stand directly before their short entry, so nothing may be pushed
        // between these two steps.
        for (auto& part : LongNameEntries(file.longName, name11)) folder.push_back(part);
        folder.push_back(
            Entry(name11, file.attributes, first, static_cast<std::uint32_t>(file.data.size())));
    }

    ByteWriter boot;
    boot.U8(0xEB).U8(0x3C).U8(0x90).FixedText("IMGBUILD", 8);
    // The one reserved sector is the boot sector itself, which is why the first FAT starts at
    // sector 1.
    boot.U16(SectorSize).U8(shape.sectorsPerCluster).U16(1).U8(Fats).U16(shape.rootEntries);
    boot.U16(total).U8(shape.media).U16(shape.fatSectors).U16(shape.sectorsPerTrack).U16(Heads);
    boot.U32(0).U32(0).U8(0).U8(0).U8(0x29).U32(0x19940612);
    boot.FixedText(spec.label.empty() ? "NO NAME" : spec.label, 11, ' ').FixedText("FAT12", 8, ' ');
    // Fills up to byte 510, so that the signature or its filler takes the last two bytes.
    boot.Fill(SectorSize - 2 - boot.Size(), 0);
    if (spec.bootSignature)
        boot.U8(0x55).U8(0xAA);
    else
        boot.Fill(2);
    std::copy(boot.Data().begin(), boot.Data().end(), disk.bytes.begin());
    for (std::uint32_t f = 0; f < Fats; ++f)
        std::copy(fat.begin(), fat.end(),
                  disk.bytes.begin() +
                      static_cast<std::ptrdiff_t>((1 + f * shape.fatSectors) * SectorSize));
    // Collects the folder's sectors in order, then writes the list across them. The root's sectors
    // follow one another and are still zero from the start; other folders lie wherever their
    // clusters are.
    for (const auto& [folder, list] : entries) {
        std::vector<std::uint32_t> lbas;
        if (folder.empty()) {
            for (std::uint32_t s = 0; s < rootSectors; ++s) lbas.push_back(rootStart + s);
        } else {
            for (const auto c : folderClusters[folder])
                for (std::uint32_t s = 0; s < shape.sectorsPerCluster; ++s)
                    lbas.push_back(dataStart + (c - 2) * shape.sectorsPerCluster + s);
            // A folder's unused entries are zeros: the first one ends it.
            for (const auto lba : lbas)
                std::fill_n(disk.bytes.begin() + static_cast<std::ptrdiff_t>(lba * SectorSize),
                            SectorSize, 0);
        }
        // A sector holds 16 entries, so entry 17 goes into the folder's second sector at byte 32.
        for (std::size_t i = 0; i < list.size(); ++i)
            std::copy(list[i].begin(), list[i].end(),
                      disk.bytes.begin() +
                          static_cast<std::ptrdiff_t>(lbas[i * 32 / SectorSize] * SectorSize +
                                                      i * 32 % SectorSize));
    }
    return disk;
}

FatDisk SampleFat12(int kilobytes) {
    FatDisk disk;
    disk.kilobytes = kilobytes;
    disk.label = "SCOPEDISK";
    disk.folders = {"DOCS"};
    const std::string readme = "Sectorscope sample disk.\r\nFiles in the root and in DOCS.\r\n";
    // The order decides the layout. At 720 KB, FRAG.BIN gets clusters 11, 13, 15 and 17; NOTE.TXT
    // then fills 12, and BIG.DAT takes 14, 16 and 18 to 24, which splits it too.
    disk.files = {
        {"README.TXT", Bytes(readme.begin(), readme.end())},
        {"PROGRAM.EXE", PatternBytes(5000, 23)},
        {"LONGNA~1.TXT", PatternBytes(1500, 29), "Long name of a file.txt"},
        {"FRAG.BIN", PatternBytes(4000, 31), "", true},
        {"DOCS/NOTE.TXT", PatternBytes(700, 37)},
        {"DOCS/BIG.DAT", PatternBytes(9000, 41)},
        {"EMPTY.TXT", {}},
        {"HIDDEN.SYS", PatternBytes(100, 43), "", false, 0x07},
    };
    return disk;
}

Bytes BuildFat12FromParams(const Params& params) {
    FatDisk disk = SampleFat12(static_cast<int>(params.Int("kb", 720)));
    // A label given as empty removes the sample's: no label entry in the root, and NO NAME in the
    // boot sector.
    if (params.Has("label")) disk.label = params.Text("label");
    disk.bootSignature = params.Int("signature", 1) != 0;
    return WrapFromParams(BuildFat12(disk), params);
}

} // namespace imagebuilder
