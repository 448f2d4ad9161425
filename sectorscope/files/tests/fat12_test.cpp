/*
 * Reads FAT12 disks built in memory with ReadFat12 and compares the catalogue with what the image
 * builder says it wrote. Undamaged disks are checked for names, bytes, sectors and attributes. For
 * damaged ones a fresh Sample is patched in place through its raw sector bytes and then read, so
 * each patch must come before the ReadFat12 call that should see it. The damaged cases expect a
 * warning or a refusal, and hold the reader to two rules: the pieces of a file add up to its size,
 * and no sector belongs to two files.
 */
#include "sectorscope/files/fat12.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sectorscope/testing/plain_volume.h"
#include "tools/imagebuilder/fat12_disk.h"

namespace sectorscope::files {
namespace {

using common::files::FileBytes;
using common::files::Verdict;
using imagebuilder::Bytes;
using testing::FileNamed;
using testing::PlainVolume;

// The 720 KB sample's layout: one reserved sector, two FATs of three sectors, seven root
// sectors, clusters of two sectors.
constexpr std::uint32_t FatAt = 1, FatSectors = 3, RootAt = 7, DataAt = 14, ClusterSectors = 2;

// A 720 KB disk that tests damage by byte. The pointers it hands out go straight into the disk's
// own sectors, so a write through them is what a later read of the volume finds. The offsets below
// hold for this format only, as the layout constants do.
struct Sample : PlainVolume {
    Sample() : PlainVolume(imagebuilder::BuildFat12(imagebuilder::SampleFat12(720))) {}

    // The root entry with that 11-byte name, or the entry in a folder's first cluster.
    std::uint8_t* Entry(const char* name11, std::uint32_t folderCluster = 0) {
        // Clusters are numbered from 2, so cluster 2 is sector 14 and cluster 3 is sector 16. Zero
        // can't be a data cluster, which leaves it free to mean the root.
        const std::uint32_t at =
            folderCluster ? DataAt + (folderCluster - 2) * ClusterSectors : RootAt;
        // The root's seven sectors of 512 bytes hold 7 * 512 / 32 = 112 entries.
        for (std::uint32_t i = 0; i < 112; ++i) {
            // The name is compared as stored: eight columns and three, padded with spaces and
            // without a dot, so README.TXT is looked up as "README  TXT".
            std::uint8_t* entry = Sector(at) + i * 32;
            if (std::memcmp(entry, name11, 11) == 0) return entry;
        }
        // A name the sample lacks ends the test here, before a caller can write through a null
        // pointer.
        throw std::logic_error(std::string("no entry ") + name11);
    }
    // The first cluster is a little-endian word at offset 26.
    static std::uint32_t First(const std::uint8_t* entry) { return entry[26] | entry[27] << 8; }
    // Writes the low byte first: cluster 3000 is 0x0BB8, stored as B8 0B.
    static void SetFirst(std::uint8_t* entry, std::uint32_t cluster) {
        entry[26] = static_cast<std::uint8_t>(cluster);
        entry[27] = static_cast<std::uint8_t>(cluster >> 8);
    }
    // Both copies unless told.
    void SetFat(std::uint32_t cluster, std::uint32_t value, int copies = 2) {
        // Writing both copies keeps them equal, so a crafted chain doesn't also bring the warning
        // about differing FATs.
        for (int f = 0; f < copies; ++f) {
            std::uint8_t* fat = Sector(FatAt + f * FatSectors);
            // Two 12-bit entries share three bytes, so entry n begins at byte n * 3 / 2, rounded
            // down. Clusters 4 and 5 begin at bytes 6 and 7 and share byte 7.
            const std::size_t at = cluster * 3 / 2;
            if (cluster & 1) {
                // An odd entry has its low four bits in the upper half of the shared byte; the
                // lower half belongs to the cluster before and must be kept. Setting cluster 5 to
                // 0xFF7 puts 7 in the upper half of byte 7 and FF in byte 8.
                fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | (value << 4 & 0xF0));
                fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
            } else {
                // An even entry has its low eight bits in the first byte and its top four in the
                // lower half of the next, whose upper half belongs to the following cluster.
                fat[at] = static_cast<std::uint8_t>(value);
                fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | (value >> 8 & 15));
            }
        }
    }
    // Looks the entry up on each call, so use it before the entry is renamed or its first cluster
    // is changed.
    std::uint32_t Program() { return First(Entry("PROGRAM EXE")); }
    std::uint32_t Docs() { return First(Entry("DOCS       ")); }
};

// Sums the piece lengths of each entry, folders included. A reader that clamps a size without
// trimming the pieces, or trims the pieces and keeps the size, fails here.
void ExpectPiecesAddUp(const common::files::Catalogue& catalogue, const std::string& what) {
    for (const auto& file : catalogue.Files) {
        std::uint64_t sum = 0;
        for (const auto& piece : file.Pieces) sum += piece.Length;
        EXPECT_EQ(sum, file.Size) << what << ", " << file.Name;
    }
}

TEST(Fat12, ReadsWhatTheBuilderWroteOnEveryFormat) {
    for (const int kilobytes : {360, 720, 1440}) {
        SCOPED_TRACE(kilobytes);
        const auto sample = imagebuilder::SampleFat12(kilobytes);
        PlainVolume disk(imagebuilder::BuildFat12(sample));
        const auto catalogue = ReadFat12(disk.volume);
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->System, "FAT12");
        EXPECT_EQ(catalogue->Label, "SCOPEDISK");
        EXPECT_TRUE(catalogue->Warnings.empty()) << testing::AllWarnings(*catalogue);
        std::vector<std::string> names;
        for (const auto& file : catalogue->Files) names.push_back(file.Name);
        // The root comes first in the order of its entries, and the contents of DOCS follow after
        // the whole root, not right after DOCS itself.
        const std::vector<std::string> expected = {"DOCS",         "README.TXT",    "PROGRAM.EXE",
                                                   "LONGNA~1.TXT", "FRAG.BIN",      "EMPTY.TXT",
                                                   "HIDDEN.SYS",   "DOCS/NOTE.TXT", "DOCS/BIG.DAT"};
        EXPECT_EQ(names, expected);
        for (const auto& file : sample.files) {
            const auto* read = FileNamed(*catalogue, file.path);
            ASSERT_TRUE(read) << file.path;
            EXPECT_EQ(FileBytes(disk.volume, *read), file.data) << file.path;
            // Sectors are compared as well as bytes, since equal bytes could also come from
            // another sector with the same content. There is one piece to a sector, in file order.
            std::vector<std::uint32_t> sectors;
            for (const auto& piece : read->Pieces) sectors.push_back(piece.Sector);
            EXPECT_EQ(sectors, disk.disk.SectorsOf(file.path)) << file.path;
            EXPECT_EQ(read->Judgement, Verdict::Intact);
        }
        const auto* folder = FileNamed(*catalogue, "DOCS");
        EXPECT_TRUE(folder->Folder);
        EXPECT_EQ(folder->Type, "dir");
        const auto* hidden = FileNamed(*catalogue, "HIDDEN.SYS");
        EXPECT_TRUE(hidden->ReadOnly && hidden->Hidden && hidden->System);
        EXPECT_FALSE(FileNamed(*catalogue, "README.TXT")->Hidden);
        EXPECT_NE(FileNamed(*catalogue, "LONGNA~1.TXT")
                      ->Details.find("long name \"Long name of a file.txt\""),
                  std::string::npos);
        // DOCS takes cluster 2, the first there is, so README.TXT starts at cluster 3 on all three
        // formats.
        EXPECT_EQ(FileNamed(*catalogue, "README.TXT")->Details, "1994-06-12 14:03, cluster 3");
    }
}

// Crafted directories and FATs: each gives its warning, nothing is read twice and every
// file's pieces add up to its size.
TEST(Fat12, CraftedDirectoriesGiveWarnings) {
    // The warning is the part of the message to look for; some cases leave out the cluster number
    // or the file name that goes with it.
    struct Case {
        const char* what;
        std::function<void(Sample&)> craft;
        std::string warning;
    } cases[] = {
        {"a chain that loops", [](Sample& d) { d.SetFat(d.Program() + 2, d.Program()); },
         "PROGRAM.EXE: chain loops at cluster"},
        {"a chain that leaves the disk", [](Sample& d) { d.SetFat(d.Program(), 0xFF0); },
         "PROGRAM.EXE: chain leaves the disk at cluster 4080"},
        {"an entry beyond the disk",
         [](Sample& d) { Sample::SetFirst(d.Entry("PROGRAM EXE"), 3000); },
         "PROGRAM.EXE: starts at cluster 3000, not on the disk"},
        {"a size of 4 GB", [](Sample& d) { std::memset(d.Entry("README  TXT") + 28, 0xFF, 4); },
         "README.TXT: size 4294967295 is larger than its chain (1024 bytes)"},
        {"a chain longer than its size",
         [](Sample& d) { std::memset(d.Entry("PROGRAM EXE") + 28, 0, 4); },
         "PROGRAM.EXE: chain longer than its size (5 clusters for 0 bytes)"},
        {"two files on one chain",
         [](Sample& d) { Sample::SetFirst(d.Entry("FRAG    BIN"), d.Program()); },
         "is used twice (also by PROGRAM.EXE)"},
        {"a file in a folder's cluster",
         [](Sample& d) { Sample::SetFirst(d.Entry("README  TXT"), d.Docs()); },
         "README.TXT: cluster 2 is used twice (also by DOCS, a folder)"},
        {"a folder inside itself",
         [](Sample& d) {
             // Attribute 0x10 turns the file into a folder, and its first cluster is then set to
             // that of DOCS, the folder it lies in. A reader that followed it would come back to
             // this same entry without end.
             std::uint8_t* entry = d.Entry("NOTE    TXT", d.Docs());
             entry[11] = 0x10;
             Sample::SetFirst(entry, d.Docs());
         },
         "DOCS/NOTE.TXT: folder loop (it names folder DOCS)"},
        {"a folder naming the root",
         [](Sample& d) {
             // Cluster 0 stands for the root, as in the ".." entry of a top-level folder. In an
             // entry with an ordinary name it would lead back to the top, so it has to be reported
             // and not followed.
             std::uint8_t* entry = d.Entry("NOTE    TXT", d.Docs());
             entry[11] = 0x10;
             Sample::SetFirst(entry, 0);
         },
         "DOCS/NOTE.TXT: folder loop (it names the root folder)"},
        {"a free cluster in a chain", [](Sample& d) { d.SetFat(d.Program(), 0); },
         "PROGRAM.EXE: chain runs into a free cluster"},
        {"a bad cluster in a chain", [](Sample& d) { d.SetFat(d.Program(), 0xFF7); },
         "PROGRAM.EXE: chain runs into a bad cluster"},
        {"FAT copies that differ", [](Sample& d) { d.Sector(FatAt + FatSectors)[100] ^= 1; },
         "the FAT copies differ"},
    };
    for (const auto& c : cases) {
        // A new disk for each case keeps one case's damage out of the next.
        Sample disk;
        c.craft(disk);
        const auto catalogue = ReadFat12(disk.volume);
        ASSERT_TRUE(catalogue) << c.what;
        EXPECT_TRUE(testing::Warns(*catalogue, c.warning))
            << c.what << ":" << testing::AllWarnings(*catalogue);
        ExpectPiecesAddUp(*catalogue, c.what);
        // No cluster is taken twice: every piece is a sector of its own.
        std::vector<std::uint32_t> sectors;
        for (const auto& file : catalogue->Files)
            for (const auto& piece : file.Pieces) sectors.push_back(piece.Sector);
        // Sorting brings equal sector numbers together, so adjacent_find sees a repeat even when
        // the two pieces belong to different files.
        std::sort(sectors.begin(), sectors.end());
        EXPECT_EQ(std::adjacent_find(sectors.begin(), sectors.end()), sectors.end()) << c.what;
    }
}

TEST(Fat12, AHugeSizeIsClampedToTheChain) {
    Sample disk;
    // Bytes 28 to 31 hold the size, here 4294967295. README.TXT has one cluster of two sectors, so
    // 1024 bytes are all its chain can give, and the bytes read must stop there too.
    std::memset(disk.Entry("README  TXT") + 28, 0xFF, 4);
    const auto catalogue = ReadFat12(disk.volume);
    ASSERT_TRUE(catalogue);
    const auto* file = FileNamed(*catalogue, "README.TXT");
    EXPECT_EQ(file->Size, 1024u);
    EXPECT_EQ(FileBytes(disk.volume, *file).size(), 1024u);
}

TEST(Fat12, NamesAreMadeSafe) {
    Sample disk;
    const std::uint8_t odd[11] = {'A', '/', 'B', 0x01, 0xE9, ' ', ' ', ' ', 'T', 0x7F, 'T'};
    std::memcpy(disk.Entry("README  TXT"), odd, 11);
    std::memcpy(disk.Entry("PROGRAM EXE"), "..         ", 11);
    disk.Entry("FRAG    BIN")[0] = 0x05; // stands for a first byte 0xE5
    // Long-name parts whose order runs out of step: a one-part name, then a part 0.
    std::uint8_t* shortEntry = disk.Entry("LONGNA~1TXT");
    shortEntry[-64] = 0x41;
    shortEntry[-32] = 0x20;
    const auto catalogue = ReadFat12(disk.volume);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(FileNamed(*catalogue, "LONGNA~1.TXT")->Details.find("long name"), std::string::npos);
    EXPECT_TRUE(FileNamed(*catalogue, "A?B??.T?T"));
    EXPECT_TRUE(FileNamed(*catalogue, "?RAG.BIN"));
    for (const auto& file : catalogue->Files) EXPECT_NE(file.Name, "..");
    // The sample has nine entries, and PROGRAM.EXE has been overwritten with "..", which leaves
    // eight.
    EXPECT_EQ(catalogue->Files.size(), 8u) << "the \"..\" entry is no file";
}

TEST(Fat12, FoldersNestedPastTheBoundAreNotRead) {
    auto sample = imagebuilder::SampleFat12(1440);
    std::string path;
    for (int depth = 0; depth < 40; ++depth) {
        // Each turn adds one level below the last, so parents are listed before their children.
        path += path.empty() ? "D" : "/D";
        sample.folders.push_back(path);
    }
    sample.files.emplace_back(path + "/DEEP.TXT", Bytes(10, 1));
    PlainVolume disk(imagebuilder::BuildFat12(sample));
    const auto catalogue = ReadFat12(disk.volume);
    ASSERT_TRUE(catalogue);
    EXPECT_TRUE(testing::Warns(*catalogue, "folders nested too deep, not read"));
    // The bound cuts off only what lies too deep; folders nearer the root on the same path are
    // still listed.
    EXPECT_TRUE(FileNamed(*catalogue, "D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D"));
}

// A FAT sector that failed its CRC is taken from the second copy.
TEST(Fat12, TheSecondFatStandsInForADamagedFirst) {
    Sample disk;
    // With its first sector zeroed, the first FAT would show the clusters it covers as free, so a
    // right answer can only come from the second copy.
    std::memset(disk.Sector(FatAt), 0, 512);
    common::files::Volume volume;
    for (const auto& track : disk.volume.Tracks()) {
        volume.AddTrack(track.Cylinder, track.Head);
        // The volume is built again because the trouble mark is set on a copy of the sector.
        // Sectors are numbered through the whole disk from 0, so the index can be compared with
        // FatAt directly.
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i) {
            auto sector = disk.volume.Sector(i);
            if (i == FatAt) sector.Trouble = common::files::TroubleCrc;
            volume.AddSector(sector);
        }
    }
    const auto catalogue = ReadFat12(volume);
    ASSERT_TRUE(catalogue);
    // The copies do differ now, but a difference explained by a damaged sector gives no warning.
    EXPECT_TRUE(catalogue->Warnings.empty()) << testing::AllWarnings(*catalogue);
    const auto* file = FileNamed(*catalogue, "DOCS/BIG.DAT");
    ASSERT_TRUE(file);
    EXPECT_EQ(FileBytes(volume, *file), imagebuilder::SampleFat12(720).files[5].data);
}

// Only a parameter block a FAT12 floppy can have is read as one.
TEST(Fat12, OnlyASoundBootSectorIsFat12) {
    using Patch = std::pair<std::size_t, std::vector<std::uint8_t>>;
    // Patches are an offset in the boot sector and the bytes to put there, words with the low byte
    // first: {0, 4} at 11 is a sector size of 1024, and A0 05 at 32 is 1440 sectors. With 128
    // sectors a cluster, 65535 sectors make only some 511 clusters, a count FAT12 allows, so that
    // case has to fail on the cluster size.
    struct Case {
        const char* what;
        std::vector<Patch> patches; // in the boot sector
        bool recognised;
    } cases[] = {
        {"no sector size", {{11, {0, 0}}}, false},
        {"a sector size other than the sectors'", {{11, {0, 4}}}, false},
        {"3 sectors a cluster", {{13, {3}}}, false},
        {"no reserved sector", {{14, {0, 0}}}, false},
        {"no FAT", {{16, {0}}}, false},
        {"three FATs", {{16, {3}}}, false},
        {"no root entries", {{17, {0, 0}}}, false},
        {"no sectors", {{19, {0, 0}}}, false},
        {"an unknown media byte", {{21, {0x12}}}, false},
        {"a FAT too small for the clusters", {{22, {1, 0}}}, false},
        {"no sectors a track", {{24, {0, 0}}}, false},
        {"three heads", {{26, {3, 0}}}, false},
        {"more clusters than FAT12 has", {{19, {0xFF, 0xFF}}}, false},
        {"32 MB in FAT12 clusters of 64 KB", {{13, {128}}, {19, {0xFF, 0xFF}}}, false},
        {"the sector count in the 32-bit field", {{19, {0, 0}}, {32, {0xA0, 0x05, 0, 0}}}, true},
        {"no signature, a FAT that does not begin with the media byte", {{510, {0, 0}}}, false},
    };
    for (const auto& c : cases) {
        Sample disk;
        for (const auto& [offset, bytes] : c.patches)
            std::copy(bytes.begin(), bytes.end(), disk.Sector(0) + offset);
        // Without the signature the first byte of the FAT has to vouch for the disk, so this case
        // spoils that byte as well.
        if (c.patches[0].first == 510) disk.Sector(FatAt)[0] = 0xF0;
        EXPECT_EQ(ReadFat12(disk.volume).has_value(), c.recognised) << c.what;
    }
    // The counterpart of the last case: the signature is gone but the FAT is untouched, and that
    // is enough.
    Sample unsigned_;
    unsigned_.Sector(0)[510] = unsigned_.Sector(0)[511] = 0;
    EXPECT_TRUE(ReadFat12(unsigned_.volume)) << "no signature, the media byte in the FAT";
}

} // namespace
} // namespace sectorscope::files
