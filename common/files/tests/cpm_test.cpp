/*
 * Reads CP/M directories back from images made by the image builder and compares the catalogue
 * with what was written. BuildRaw ties together the image bytes, a volume over them and the
 * layout; several tests then overwrite directory entries in those bytes and call ReadCpm on the
 * same volume. Other tests put a volume together sector by sector, to leave one out, mark one as
 * troubled or lay out the sides. Throughout, a bad directory or layout is expected to end in
 * warnings and a bounded catalogue.
 */
#include "common/files/cpm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

#include "common/files/diskdefs.h"
#include "common/files/korvet.h"
#include "tools/imagebuilder/cpm.h"
#include "tools/imagebuilder/korvet.h"

namespace common::files {
namespace {

using imagebuilder::Bytes;

// Wraps the lines as a single definition. They must end in a newline, since "end" is appended
// directly after them; at(0) throws if the parser found no definition.
CpmLayout LayoutFromDiskdef(const std::string& lines) {
    const auto diskdefs = ParseDiskdefs("diskdef test\n" + lines + "end\n", "diskdefs");
    return LayoutOf(diskdefs.at(0));
}

// A plain image the builder wrote, the volume over it and the layout to read it by.
struct RawDisk {
    // The volume's sectors look into these bytes, so a write here is seen by the next ReadCpm.
    // After a resize the volume must be made again. Moving the struct keeps the buffer, but a
    // copy's volume would still look at the first one's bytes.
    Bytes bytes;
    Volume volume;
    CpmLayout layout;
};

// The builder's params and the diskdef describe the same disk from the writing and the reading
// side, and the geometry cuts the image into sectors. A change to one needs the matching change in
// the others.
struct Format {
    const char* name;
    std::map<std::string, std::string> params;
    std::uint32_t cylinders, heads, sectors;
    // The size code gives 128 << n bytes a sector, 2 being 512. Ids run up from firstId: 0xC1 with
    // 9 sectors gives 0xC1 to 0xC9.
    std::uint8_t sizeCode, firstId;
    // The diskdef lines to read it by; empty: the Korvet header's values.
    std::string diskdef;
};

// Tests below pick formats by position: 1 is cpcdata, 4 is plus3 and 5 is pcw. Add new ones at the
// end.
const std::vector<Format>& Formats() {
    // The formats differ in how much one directory entry covers. With 40 tracks of 9 sectors there
    // are 180 blocks of 1 KB, so numbers fit 8 bits and 16 of them make one 16 KB extent; with 2
    // KB blocks they make two. The pcw disk has more than 256 blocks, so its entries hold 8
    // numbers of 16 bits.
    static const std::vector<Format> formats = {
        {"korvet", {{"format", "korvet"}}, 80, 2, 5, 3, 1, ""},
        {"cpcdata",
         {{"format", "cpcdata"}},
         40,
         1,
         9,
         2,
         0xC1,
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 0\n"},
        {"cpcsys",
         {{"format", "cpcsys"}},
         40,
         1,
         9,
         2,
         0x41,
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 2\n"},
        {"cpcibm",
         {{"format", "cpcibm"}},
         40,
         1,
         8,
         2,
         1,
         "seclen 512\ntracks 40\nsectrk 8\nblocksize 1024\nmaxdir 64\nboottrk 1\n"},
        {"plus3",
         {{"format", "plus3"}},
         40,
         1,
         9,
         2,
         1,
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 1\nos 3\n"},
        {"pcw: 16-bit block numbers over two sides",
         {{"format", "pcw"}},
         80,
         2,
         9,
         2,
         1,
         "seclen 512\ntracks 160\nsectrk 9\nblocksize 2048\nmaxdir 256\nboottrk 1\nos 3\n"},
        {"2 KB blocks with 8-bit numbers: two logical extents an entry",
         {{"format", "cpcdata"}, {"blocksize", "2048"}},
         40,
         1,
         9,
         2,
         0xC1,
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 2048\nmaxdir 64\nboottrk 0\n"},
        {"a sector skew of 3",
         {{"format", "cpcibm"}, {"skew", "3"}},
         40,
         1,
         8,
         2,
         1,
         "seclen 512\ntracks 40\nsectrk 8\nblocksize 1024\nmaxdir 64\nboottrk 1\nskew 3\n"},
    };
    return formats;
}

RawDisk BuildRaw(const Format& format, const std::string& files) {
    auto params = format.params;
    params["files"] = files;
    RawDisk disk;
    disk.bytes = imagebuilder::BuildCpm(imagebuilder::Params(params));
    disk.volume = RawVolume(disk.bytes, format.cylinders, format.heads, format.sectors,
                            format.sizeCode, format.firstId);
    // Without a diskdef the layout comes from the header on the disk itself, so this path tests
    // the Korvet header as well. value() throws when no header or layout is found.
    if (format.diskdef.empty()) {
        const auto header = korvet::HeaderOf(disk.volume);
        disk.layout = korvet::LayoutOf(header.value()).value();
    } else {
        disk.layout = LayoutFromDiskdef(format.diskdef);
    }
    return disk;
}

// The sum covers pieces without a sector too, so it must equal the file's size even when part of
// the data is lost. The 64-bit start value makes accumulate add in 64 bits.
std::uint64_t PiecesLength(const CatalogueFile& file) {
    return std::accumulate(file.Pieces.begin(), file.Pieces.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const FilePiece& p) { return sum + p.Length; });
}

// Each item is name:size, then optionally the user and the flags. BIG.BIN takes 313 records, so
// extents of 128, 128 and 57; MID.COM takes 133, just over one extent; EXACT.DAT fills one with
// its 128; EMPTY.DAT has an entry but no blocks.
const std::string SampleFiles = "A.TXT:300,BIG.BIN:40000:3:rs,EMPTY.DAT:0,MID.COM:17000:15:a,"
                                "EXACT.DAT:16384,NOEXT:129";

TEST(CpmReader, ReadsEveryFileTheBuilderWroteOnEachLayout) {
    const auto expected = imagebuilder::ParseCpmFiles(SampleFiles);
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        const RawDisk disk = BuildRaw(format, SampleFiles);
        const Catalogue catalogue = ReadCpm(disk.volume, disk.layout, "CP/M");
        EXPECT_EQ(catalogue.Warnings, std::vector<std::string>{});
        ASSERT_EQ(catalogue.Files.size(), expected.size());
        std::uint64_t usedBlocks = 0;
        // Files are matched by position, so the catalogue must keep the order in which the builder
        // was given them.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& want = expected[i];
            const CatalogueFile& file = catalogue.Files[i];
            SCOPED_TRACE(want.name);
            // CP/M counts a file's size in records of 128 bytes, so the expected bytes are the
            // padded ones: 300 bytes become 384.
            const Bytes bytes = imagebuilder::CpmFileRecords(want.name, want.size);
            EXPECT_EQ(file.Name, want.name);
            EXPECT_EQ(file.User, want.user);
            EXPECT_EQ(file.Size, bytes.size());
            EXPECT_EQ(PiecesLength(file), file.Size);
            EXPECT_EQ(file.ReadOnly, want.readOnly);
            EXPECT_EQ(file.System, want.system);
            EXPECT_EQ(file.Details, want.archived ? "archived" : "");
            EXPECT_EQ(file.Judgement, Verdict::Intact);
            // Compared inside EXPECT_TRUE so that a failure does not print tens of thousands of
            // bytes.
            EXPECT_TRUE(FileBytes(disk.volume, file) == bytes) << "the file's bytes";
            // Rounded up to whole blocks: 384 bytes take (384 + 1023) / 1024 = 1 block, and an
            // empty file takes none.
            usedBlocks += (bytes.size() + disk.layout.BlockSize() - 1) / disk.layout.BlockSize();
        }
        // Drm is the number of the last entry, hence the + 1. 64 entries of 32 bytes fill 2 blocks
        // of 1 KB.
        const std::uint64_t directoryBlocks =
            (std::uint64_t{disk.layout.Drm} + 1) * 32 / disk.layout.BlockSize();
        // Dsm is likewise the last block's number. On cpcdata 180 blocks less 2 for the directory
        // and 75 for the files leave 103 free.
        EXPECT_EQ(catalogue.FreeBytes,
                  (disk.layout.Dsm + 1 - directoryBlocks - usedBlocks) * disk.layout.BlockSize());
        EXPECT_FALSE(catalogue.DirectorySectors.empty());
    }
}

// The Korvet disks the builder has always written: one record of text a file, each in its
// own block, block numbers of 16 bits.
TEST(CpmReader, ReadsTheKorvetBuildersDirectory) {
    const Bytes image = imagebuilder::BuildKorvet(imagebuilder::Params(
        std::map<std::string, std::string>{{"files", "README.TXT,HELLO.COM,NOEXT"}}));
    const Volume volume = RawVolume(image, 80, 2, 5, 3);
    const auto params = korvet::HeaderOf(volume);
    // Must stop the test here, because params is dereferenced next.
    ASSERT_TRUE(params);
    const Catalogue catalogue = korvet::ReadDisk(volume, *params);
    EXPECT_EQ(catalogue.System, "CP/M 2.2 (Korvet)");
    ASSERT_EQ(catalogue.Files.size(), 3u);
    EXPECT_EQ(catalogue.Files[2].Name, "NOEXT");
    const Bytes bytes = FileBytes(volume, catalogue.Files[0]);
    ASSERT_EQ(bytes.size(), 128u);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, 40), "File README.TXT on a Korvet CP/M disk.\r\n");
    // The text is shorter than its record, and 0x1A, the CP/M end-of-text mark, fills the record
    // to its last byte.
    EXPECT_EQ(text.back(), '\x1A');
    EXPECT_EQ(catalogue.DirectorySectors.front(), 0u) << "the header's sector";
}

// Where the image ends early, the files past its end keep their size and place.
TEST(CpmReader, AShortImageLeavesItsLastFilesShort) {
    const Format& format = Formats()[1];
    RawDisk disk = BuildRaw(format, "A.TXT:1000,B.TXT:3000");
    // A.TXT lies in block 2, B.TXT in blocks 3 to 5: the image ends inside block 4.
    disk.bytes.resize(4 * 1024 + 512);
    // Made again because the old volume still has sectors past the new end. The layout stays that
    // of the whole disk, so the directory goes on naming blocks the image no longer holds.
    disk.volume = RawVolume(disk.bytes, 40, 1, 9, 2, 0xC1);
    const Catalogue catalogue = ReadCpm(disk.volume, disk.layout, "CP/M");
    ASSERT_EQ(catalogue.Files.size(), 2u);
    EXPECT_EQ(catalogue.Files[0].Judgement, Verdict::Intact);
    // The size comes from the directory's record count, 24 records of 128 bytes, and not from what
    // can be read.
    EXPECT_EQ(catalogue.Files[1].Size, 3072u);
    EXPECT_NE(catalogue.Files[1].Judgement, Verdict::Intact);
    // Block 3 is whole and block 4 keeps its first 512 bytes, so 1536 of the 3072 bytes are there
    // and 1536 are not.
    EXPECT_EQ(catalogue.Files[1].MissingBytes, 1536u);
    const Bytes bytes = FileBytes(disk.volume, catalogue.Files[1]);
    const Bytes want = imagebuilder::CpmFileRecords("B.TXT", 3000);
    ASSERT_EQ(bytes.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 1536, bytes.begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 1536, bytes.end(), [](auto b) { return b == 0; }));
}

// Directories a careless or hostile writer makes: each gives its warning, every size stays
// within the disk and every file's pieces add up to its size.
TEST(CpmReader, CraftedDirectoriesGiveWarningsWithinBounds) {
    // cpcdata: 1 KB blocks, 8-bit numbers, directory in blocks 0 and 1. A.TXT (3 records)
    // in block 2, B.TXT (20 records) in blocks 3 to 5.
    const Format& format = Formats()[1];
    using Entry = std::uint8_t*;
    struct Case {
        const char* what;
        // Changes the directory's first three entries in place. In an entry, byte 0 is the user or
        // status, 1 to 11 the name, 12 and 14 the low and high parts of the extent number, 15 the
        // record count, and 16 to 31 the block numbers.
        std::function<void(Entry a, Entry b, Entry free)> craft;
        std::vector<std::string> warnings; // each found in some warning
        // May be null when the warnings and the bounds checked for every case are enough.
        std::function<void(const Catalogue&)> check;
    };
    const auto names = [](const Catalogue& c) {
        std::vector<std::string> list;
        for (const auto& f : c.Files) list.push_back(f.Name);
        return list;
    };
    const std::vector<Case> cases = {
        {"a block used twice",
         [](Entry, Entry b, Entry) { b[17] = 2; },
         {"block 2 used twice (A.TXT and B.TXT)"},
         [](const Catalogue& c) {
             // A.TXT comes first in the directory and keeps block 2. B.TXT now names blocks 3, 2
             // and 5, so it loses the whole 1024 bytes of its second one.
             EXPECT_EQ(c.Files[0].Judgement, Verdict::Intact);
             EXPECT_EQ(c.Files[1].Judgement, Verdict::Incomplete);
             EXPECT_EQ(c.Files[1].MissingBytes, 1024u);
         }},
        {"a block beyond the disk",
         [](Entry a, Entry, Entry) { a[16] = 200; },
         {"A.TXT: block 200 is beyond the disk's last block 179"},
         [](const Catalogue& c) { EXPECT_EQ(c.Files[0].Judgement, Verdict::Incomplete); }},
        {"a directory block in a file",
         [](Entry a, Entry, Entry) { a[16] = 1; },
         {"A.TXT: block 1 is a directory block"},
         nullptr},
        {"an extent missing between two",
         [](Entry, Entry b, Entry free) {
             // The copy keeps B.TXT's user and name, which makes it another extent of the same
             // file. Its block numbers are cleared first, or B.TXT's own blocks would count as
             // used twice.
             std::copy_n(b, 32, free);
             free[12] = 2;
             free[15] = 5;
             std::fill_n(free + 16, 16, 0);
             free[16] = 6;
         },
         {"B.TXT: extents 1 to 1 missing", "B.TXT: extent 0 is not full but extent 2 follows"},
         [](const Catalogue& c) {
             // Extents 0 and 1 count as full, 128 records each, because extent 2 with its 5
             // records must keep its place in the file.
             EXPECT_EQ(c.Files[1].Size, (2u * 128 + 5) * 128);
             EXPECT_EQ(c.Files[1].Judgement, Verdict::Incomplete);
         }},
        {"an extent twice: the first in the directory counts",
         [](Entry, Entry b, Entry free) {
             // Same name and same extent number, but 128 records instead of 20, so the size shows
             // which of the two entries was taken.
             std::copy_n(b, 32, free);
             free[15] = 0x80;
         },
         {"B.TXT: extent 0 appears twice, the second skipped"},
         [](const Catalogue& c) { EXPECT_EQ(c.Files[1].Size, 20u * 128); }},
        {"a record count above 128",
         [](Entry a, Entry, Entry) { a[15] = 0xFF; },
         {"A.TXT: extent 0 claims 255 records of at most 128"},
         [](const Catalogue& c) { EXPECT_EQ(c.Files[0].Size, 128u * 128); }},
        {"the highest extent number: cut to what the image holds",
         [](Entry a, Entry, Entry) {
             // The extent number is 63 * 32 + 31 = 2047. With 128 records in it the file would end
             // at 2048 * 16384 = 33554432 bytes.
             a[12] = 0x1F;
             a[14] = 0x3F;
             a[15] = 0x80;
         },
         {"A.TXT: its extents claim 33554432 bytes, more than the disk holds",
          "A.TXT: extents 0 to "},
         [](const Catalogue& c) { EXPECT_LE(c.Files[0].Size, 40u * 9 * 512); }},
        {"names with control characters, a slash and bytes above 0x7F",
         [](Entry a, Entry b, Entry free) {
             // The control character and the slash each become "?", while the high bit over "B" is
             // an attribute and is dropped from the name. The third entry shows that a name of two
             // dots is kept as it is.
             a[1] = 0x07;
             a[2] = '/';
             b[1] = 0xC2; // an attribute bit over "B"
             std::copy_n(b, 32, free);
             std::copy_n(reinterpret_cast<const std::uint8_t*>("..         "), 11, free + 1);
             std::fill_n(free + 16, 16, 0);
             free[15] = 0;
         },
         {"the name of ??.TXT holds control characters"},
         [names](const Catalogue& c) {
             EXPECT_EQ(names(c), (std::vector<std::string>{"??.TXT", "B.TXT", ".."}));
         }},
        {"user numbers CP/M 2.2 does not have",
         [](Entry a, Entry b, Entry) {
             // 0x13 is 19 and 0x45 is 69. They get different warnings, and neither entry becomes a
             // file.
             a[0] = 0x13;
             b[0] = 0x45;
         },
         {"directory entry 0: status 19 is a user number above 15, skipped",
          "directory entry 1: status 69 is no user number, skipped"},
         [](const Catalogue& c) {
             EXPECT_TRUE(c.Files.empty());
             // Their blocks are still taken.
             EXPECT_EQ(c.FreeBytes, (180u - 2 - 4) * 1024);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new disk for each case, so that one case's changes do not reach the next.
        RawDisk disk = BuildRaw(format, "A.TXT:300,B.TXT:2500");
        // cpcdata has no reserved tracks, so the directory starts at the image's first byte, with
        // 32 bytes an entry.
        c.craft(disk.bytes.data(), disk.bytes.data() + 32, disk.bytes.data() + 64);
        const Catalogue catalogue = ReadCpm(disk.volume, disk.layout, "CP/M");
        for (const auto& warning : c.warnings)
            EXPECT_TRUE(std::any_of(
                catalogue.Warnings.begin(), catalogue.Warnings.end(),
                [&](const std::string& w) { return w.find(warning) != std::string::npos; }))
                << "no warning " << warning << " in "
                << ::testing::PrintToString(catalogue.Warnings);
        for (const auto& file : catalogue.Files) {
            EXPECT_EQ(PiecesLength(file), file.Size) << file.Name;
            EXPECT_LE(file.Size, disk.bytes.size()) << file.Name;
        }
        if (c.check) c.check(catalogue);
    }
}

// Every entry of a full directory names one block in all its places: the warnings stop at
// a bound, and the block is read for one file only.
TEST(CpmReader, AHostileDirectoryStaysBounded) {
    const Format& format = Formats()[5]; // pcw: 256 entries, 16-bit numbers
    RawDisk disk = BuildRaw(format, "");
    // The directory follows the reserved tracks: one track of 9 sectors here, so it starts at byte
    // 4608.
    const auto at = disk.layout.Off * 9 * 512;
    for (std::size_t e = 0; e < 256; ++e) {
        std::uint8_t* entry = disk.bytes.data() + at + e * 32;
        entry[0] = static_cast<std::uint8_t>(e % 16);
        std::fill_n(entry + 1, 11, 'X');
        // The first two letters count in base 26, so no two entries share a name: entry 27 starts
        // with "BB" and entry 255 with "JV". Each is therefore a file of its own and not a further
        // extent of another.
        entry[1] = static_cast<std::uint8_t>('A' + e / 26);
        entry[2] = static_cast<std::uint8_t>('A' + e % 26);
        entry[12] = entry[13] = entry[14] = 0;
        entry[15] = 0x80;
        // Eight 16-bit numbers, low byte first, all naming block 10. With 0x80 records each entry
        // claims 8 blocks of 2 KB.
        for (int s = 0; s < 8; ++s) {
            entry[16 + 2 * s] = 10;
            entry[17 + 2 * s] = 0;
        }
    }
    const Catalogue catalogue = ReadCpm(disk.volume, disk.layout, "CP/M");
    EXPECT_EQ(catalogue.Files.size(), 256u);
    // At most 100 problems, plus the closing line that counts the rest.
    EXPECT_LE(catalogue.Warnings.size(), 101u);
    EXPECT_NE(catalogue.Warnings.back().find("more problems not listed"), std::string::npos);
    for (const auto& file : catalogue.Files) {
        EXPECT_LE(file.Size, disk.bytes.size());
        EXPECT_EQ(PiecesLength(file), file.Size);
    }
    // Block 10 belongs to the first file only.
    std::size_t holders = 0;
    for (const auto& file : catalogue.Files)
        holders += std::any_of(file.Pieces.begin(), file.Pieces.end(),
                               [](const FilePiece& p) { return p.Sector != NoSector; });
    EXPECT_EQ(holders, 1u);
}

TEST(CpmReader, LabelsStampsAndPasswordsAreNoFiles) {
    const Format& format = Formats()[4]; // plus3, a CP/M 3 directory
    RawDisk disk = BuildRaw(format, "A.TXT:300");
    // plus3 keeps one track of 9 sectors before the directory. The builder put A.TXT in entry 0,
    // and the test fills entries 1 to 3.
    std::uint8_t* dir = disk.bytes.data() + 9 * 512;
    // Status 0x20 marks a disk label. The 11 bytes after it are read like a file name, 8 and 3
    // with the spaces trimmed, which gives "MYDISK.V1".
    const std::uint8_t label[12] = {0x20, 'M', 'Y', 'D', 'I', 'S', 'K', ' ', ' ', 'V', '1', ' '};
    std::copy_n(label, 12, dir + 32);
    // Status 0x21 marks an entry of time stamps, which must not be taken for a file either.
    dir[64] = 0x21;
    dir[96] = 0x10; // A.TXT's password
    std::copy_n(dir + 1, 11, dir + 97);
    const Catalogue catalogue = ReadCpm(disk.volume, disk.layout, "CP/M");
    EXPECT_EQ(catalogue.Label, "MYDISK.V1");
    ASSERT_EQ(catalogue.Files.size(), 1u);
    EXPECT_EQ(catalogue.Warnings, std::vector<std::string>{});
}

TEST(CpmReader, LostAndTroubledDirectorySectorsAreSaid) {
    const Format& format = Formats()[1];
    RawDisk disk = BuildRaw(format, "A.TXT:300");
    // The directory's second sector (entries 16 to 31) is missing, its first failed the CRC.
    std::vector<std::uint8_t> sectors(disk.bytes.begin(), disk.bytes.end());
    Volume volume;
    volume.AddTrack(0, 0);
    // The sectors are added by hand so that one can be left out. A sector of 512 bytes holds 16
    // entries, so the gap at r = 1 loses entries 16 to 31. The warning gives id 0xC1 in decimal,
    // as 193.
    for (std::uint8_t r = 0; r < 9; ++r) {
        if (r == 1) continue;
        VolumeSector s;
        s.R = static_cast<std::uint8_t>(0xC1 + r);
        s.N = 2;
        s.Data = std::span<const std::uint8_t>(disk.bytes).subspan(r * 512u, 512);
        s.Trouble = r == 0 ? TroubleCrc : 0;
        volume.AddSector(s);
    }
    const Catalogue catalogue = ReadCpm(volume, disk.layout, "CP/M");
    EXPECT_EQ(catalogue.Warnings,
              (std::vector<std::string>{"directory sector 0/0/193: CRC error",
                                        "directory entries 16 to 31 are not in the image"}));
    // The CRC error only gives a warning: the entries of that sector are still read, and A.TXT is
    // among them.
    ASSERT_EQ(catalogue.Files.size(), 1u);
    // The 64 entries span four sectors and three are there. These are the volume's indexes, which
    // close up over the gap, so 1 stands for id 0xC3.
    EXPECT_EQ(catalogue.DirectorySectors, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(CpmReader, UnreadableLayoutsSayWhy) {
    const CpmLayout good = LayoutFromDiskdef(Formats()[1].diskdef);
    // The starting layout must have no problem of its own, so that each problem found below comes
    // from the one change made.
    ASSERT_EQ(LayoutProblem(good), "");
    struct Case {
        const char* what;
        std::function<void(CpmLayout&)> change;
        const char* problem;
    };
    // Each change breaks one relation between the fields: 9 sectors of 4 records make 36 a track
    // and not 35, the two directory blocks hold 64 entries and not 65, and 16 blocks of 1 KB cover
    // a single extent, which leaves no room for an exm of 1.
    const Case cases[] = {
        {"block shift", [](CpmLayout& l) { l.Bsh = 9; }, "bsh 9 and blm 7 give no CP/M block size"},
        {"sector size", [](CpmLayout& l) { l.SectorSize = 500; }, "no sector size of 500 bytes"},
        {"records a track", [](CpmLayout& l) { l.Spt = 35; }, "spt 35 is not 9 sectors of 512"},
        {"skew table",
         [](CpmLayout& l) {
             l.Skew = {0, 1};
         },
         "a skew table of 2 sectors for 9"},
        {"no directory", [](CpmLayout& l) { l.Al0 = 0; }, "al0 and al1 give no directory block"},
        {"directory too big", [](CpmLayout& l) { l.Drm = 64; }, "65 directory entries do not fit"},
        {"extent mask", [](CpmLayout& l) { l.Exm = 1; }, "exm 1 does not fit 16 blocks"},
    };
    for (const Case& c : cases) {
        CpmLayout layout = good;
        c.change(layout);
        EXPECT_NE(LayoutProblem(layout).find(c.problem), std::string::npos)
            << c.what << ": " << LayoutProblem(layout);
        // The volume has no tracks, yet a single warning is expected: the layout is refused before
        // any sector is looked for.
        Volume volume;
        const Catalogue catalogue = ReadCpm(volume, layout, "CP/M");
        EXPECT_TRUE(catalogue.Files.empty());
        ASSERT_EQ(catalogue.Warnings.size(), 1u);
    }
}

TEST(CpmReader, SidesInTheirOrder) {
    // Two cylinders of one sector a side; the record at logical track t says t.
    const auto place = [](SideOrder order) {
        // One 128-byte sector a track makes every logical track a single sector, so a sector's
        // place shows directly which cylinder and side the track was mapped to.
        CpmLayout layout;
        layout.Spt = 1;
        layout.Bsh = 3;
        layout.Blm = 7;
        layout.Dsm = 10;
        layout.Al0 = 0x80;
        layout.SectorSize = 128;
        layout.SectorsPerTrack = 1;
        layout.Sides = order;
        Volume volume;
        for (std::uint16_t c = 0; c < 2; ++c)
            for (std::uint16_t h = 0; h < 2; ++h) {
                volume.AddTrack(c, h);
                // The data is left empty, as only the sector's position matters here.
                volume.AddSector({std::uint8_t(c), std::uint8_t(h), 1, 0, 0, 0, {}});
            }
        std::vector<std::string> places;
        for (std::uint32_t t = 0; t < 4; ++t) {
            // Moving the directory's start to logical track t makes the first directory sector the
            // one that t maps to.
            layout.Off = t;
            const auto sector = ReadCpm(volume, layout, "").DirectorySectors;
            places.push_back(sector.empty() ? "-"
                                            : std::to_string(volume.Sector(sector[0]).C) + "/" +
                                                  std::to_string(volume.Sector(sector[0]).H));
        }
        return places;
    };
    // Alternate takes both sides of a cylinder before the next one. OutOut takes all of side 0,
    // then side 1 again from cylinder 0. OutBack takes side 1 from the last cylinder back, so
    // logical track 2 is 1/1 instead of 0/1.
    EXPECT_EQ(place(SideOrder::Alternate), (std::vector<std::string>{"0/0", "0/1", "1/0", "1/1"}));
    EXPECT_EQ(place(SideOrder::OutOut), (std::vector<std::string>{"0/0", "1/0", "0/1", "1/1"}));
    EXPECT_EQ(place(SideOrder::OutBack), (std::vector<std::string>{"0/0", "1/0", "1/1", "0/1"}));
}

} // namespace
} // namespace common::files
