/*
 * Checks how text in the diskdefs format becomes disk layouts, taking the steps a caller takes:
 * ParseDiskdefs splits the text into definitions, FindDiskdef picks one by its exact name, and
 * LayoutOf derives the CP/M parameters from it. The name given to ParseDiskdefs reappears, with a
 * line number, at the start of the error texts. Stray lines stop the parse itself, while faults
 * such as a bad seclen or a missing end wait until their definition is used. The last test takes
 * the same steps over the system's own file where there is one.
 */
#include "common/files/diskdefs.h"

#include <gtest/gtest.h>

#include "common/file_layer.h"

namespace common::files {
namespace {

// Covers what the format allows around its values: a # line, a ; comment after a value, a blank
// line between definitions and a key with a colon in it. A line added above the second definition
// changes the line number expected below.
const char* const TwoDefinitions = R"(# disks of our own
diskdef korvet
  seclen 1024
  tracks 160   ; both sides
  sectrk 5
  blocksize 2048
  maxdir 128
  boottrk 2
  os 2.2
end

diskdef small
  seclen 128
  tracks 77
  sectrk 26
  blocksize 1024
  maxdir 64
  skew 6
  boottrk 2
  offset 1T
  os 3
  libdsk:format ibm8ss
end
)";

TEST(Diskdefs, DefinitionsBecomeTheLayoutsCpmtoolsReadsBy) {
    const auto diskdefs = ParseDiskdefs(TwoDefinitions, "diskdefs");
    ASSERT_EQ(diskdefs.size(), 2u);
    // Lines count from 1, with comments and blank lines included: the # line is 1, korvet takes 2
    // to 10, and 11 is blank.
    EXPECT_EQ(diskdefs[1].Line, 12u);
    ASSERT_NE(FindDiskdef(diskdefs, "korvet"), nullptr);
    EXPECT_EQ(FindDiskdef(diskdefs, "Korvet"), nullptr);

    // As the Korvet header says: 395 blocks, so numbers of 16 bits and one logical extent.
    const CpmLayout korvet = LayoutOf(*FindDiskdef(diskdefs, "korvet"));
    // Spt counts 128-byte records, not sectors: 5 sectors of 1024 bytes make 40. Bsh and Blm
    // measure a block in the same records: 2048 is 128 shifted left by 4, and 2048 / 128 - 1 is
    // 15.
    EXPECT_EQ(korvet.Spt, 40u);
    EXPECT_EQ(korvet.Bsh, 4);
    EXPECT_EQ(korvet.Blm, 15);
    EXPECT_EQ(korvet.Exm, 0);
    // Dsm and Drm are the highest numbers in use, one below the counts. The 158 tracks after the
    // boot tracks hold 5 KB each, 790 KB in all, which is 395 blocks.
    EXPECT_EQ(korvet.Dsm, 394u);
    EXPECT_EQ(korvet.Drm, 127u);
    // The directory's blocks are marked from the top bit of Al0 down: 128 entries of 32 bytes fill
    // 4096 bytes, two blocks, so the top two bits are set.
    EXPECT_EQ(korvet.Al0, 0xC0);
    EXPECT_EQ(korvet.Al1, 0);
    EXPECT_EQ(korvet.Off, 2u);
    EXPECT_TRUE(korvet.WideBlocks());
    EXPECT_FALSE(korvet.FirstSectorId);
    EXPECT_FALSE(korvet.Cpm3);

    // The 8-inch single density disk: 243 blocks of 8-bit numbers, 16 KB an extent.
    const CpmLayout small = LayoutOf(*FindDiskdef(diskdefs, "small"));
    // 75 tracks of 26 sectors of 128 bytes are 243.75 blocks, and the fraction is dropped. The
    // offset of one track is not taken off this count; it shows up in SkipSectors alone, as 26
    // sectors.
    EXPECT_EQ(small.Dsm, 242u);
    EXPECT_EQ(small.Exm, 0);
    EXPECT_EQ(small.Al0, 0xC0);
    EXPECT_EQ(small.SkipSectors, 26u);
    EXPECT_TRUE(small.Cpm3);
    // Each step adds 6 modulo 26, so 24 leads to 4. After 20 comes 0, which is taken, and the next
    // free sector, 1, starts the second half.
    EXPECT_EQ(small.Skew,
              (std::vector<std::uint32_t>{0, 6, 12, 18, 24, 4, 10, 16, 22, 2, 8, 14, 20,
                                          1, 7, 13, 19, 25, 5, 11, 17, 23, 3, 9, 15, 21}));
}

TEST(Diskdefs, DerivedValuesFollowCpmtools) {
    struct Case {
        const char* what;
        const char* lines;
        std::uint32_t dsm;
        std::uint8_t exm;
        std::uint8_t al0, al1;
    };
    // Up to 256 blocks an entry holds 16 numbers of 8 bits, above that 8 numbers of 16 bits. With
    // 2048-byte blocks that is 32 KB, two extents and a mask of 1, against 16 KB and a mask of 0.
    // In the last case 16 blocks of 4096 bytes would give a mask of 3, which logicalextents 1
    // brings down to 0.
    const Case cases[] = {
        {"exactly 256 blocks keep 8-bit numbers",
         "seclen 512\ntracks 64\nsectrk 16\nblocksize 2048\nmaxdir 64\nboottrk 0\n", 255, 1, 0x80,
         0},
        {"257 blocks take 16-bit numbers",
         "seclen 512\ntracks 65\nsectrk 16\nblocksize 2048\nmaxdir 64\nbootsec 12\n", 256, 0, 0x80,
         0},
        {"a part block at the end does not count",
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 1\n", 174, 0, 0xC0,
         0},
        {"dirblks beyond what maxdir needs",
         "seclen 512\ntracks 40\nsectrk 10\nblocksize 1024\nmaxdir 64\ndirblks 4\nboottrk 1\n", 194,
         0, 0xF0, 0},
        {"sixteen directory blocks",
         "seclen 512\ntracks 160\nsectrk 18\nblocksize 4096\nmaxdir 2048\nboottrk 0\n", 359, 1,
         0xFF, 0xFF},
        {"logicalextents lowers the mask",
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 4096\nmaxdir 64\nboottrk 0\n"
         "logicalextents 1\n",
         44, 0, 0x80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto diskdefs =
            ParseDiskdefs(std::string("diskdef x\n") + c.lines + "end\n", "diskdefs");
        const CpmLayout layout = LayoutOf(diskdefs.at(0));
        EXPECT_EQ(layout.Dsm, c.dsm);
        EXPECT_EQ(layout.Exm, c.exm);
        EXPECT_EQ(layout.Al0, c.al0);
        EXPECT_EQ(layout.Al1, c.al1);
    }
}

// Gives the error text of the whole way from text to layout, or an empty string when it succeeds.
// A name that is not found has a text of its own, so it can't pass for success.
std::string ErrorOf(const std::string& text, const char* name = "x") {
    try {
        const auto diskdefs = ParseDiskdefs(text, "my/diskdefs");
        const Diskdef* diskdef = FindDiskdef(diskdefs, name);
        if (!diskdef) return "no diskdef";
        LayoutOf(*diskdef);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(Diskdefs, MalformedDefinitionsNameTheirFileAndLine) {
    const std::string good =
        "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 0\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // A fault in one value names that value's line, and one that follows from several values names
    // the diskdef line. A key given twice counts with its later value, so the appended maxdir 4096
    // is the one judged: 4096 entries of 32 bytes need 128 blocks of 1024.
    const Case cases[] = {
        {"diskdef x\n" + good, "my/diskdefs:1: diskdef x has no end"},
        {"diskdef x\n" + good + "diskdef y\n" + good + "end\n",
         "my/diskdefs:1: diskdef x has no end before line 8"},
        {"seclen 512\n", "my/diskdefs:1: \"seclen\" outside a diskdef"},
        {"end\n", "my/diskdefs:1: end without a diskdef"},
        {"diskdef\nend\n", "my/diskdefs:1: diskdef without a name"},
        {"diskdef x\n" + good.substr(11) + "end\n", "my/diskdefs:1: diskdef x: no seclen"},
        {"diskdef x\nseclen 5l2\n" + good.substr(11) + "end\n",
         "my/diskdefs:2: seclen \"5l2\" is not a number"},
        {"diskdef x\nseclen 500\n" + good.substr(11) + "end\n",
         "my/diskdefs:2: seclen 500 is not a power of two"},
        {"diskdef x\n" + good + "blocksize 512\nend\n",
         "my/diskdefs:8: blocksize 512 is not 1024 to 16384"},
        {"diskdef x\n" + good + "skew 2\nskewtab 0,1\nend\n",
         "my/diskdefs:9: skew and skewtab together"},
        {"diskdef x\n" + good + "skewtab 0,1,2,3,4,5,6,7,9\nend\n",
         "my/diskdefs:8: skewtab \"9\" is not a sector 0 to 8"},
        {"diskdef x\n" + good + "skewtab 0,1,2\nend\n",
         "my/diskdefs:8: skewtab has 3 sectors of 9"},
        {"diskdef x\n" + good + "os 4\nend\n",
         "my/diskdefs:8: os \"4\" is none of 2.2, 3, isx, p2dos, zsys"},
        {"diskdef x\n" + good + "offset 100\nend\n",
         "my/diskdefs:8: offset 100 is not whole sectors of 512 bytes"},
        {"diskdef x\n" + good + "offset 3Q\nend\n",
         "my/diskdefs:8: offset unit \"Q\" is none of K, M, T, S"},
        {"diskdef x\n" + good + "sides upside\nend\n",
         "my/diskdefs:8: sides \"upside\" is none of alt, outback, outout"},
        {"diskdef x\n" + good + "maxdir 4096\nend\n",
         "my/diskdefs:1: diskdef x: maxdir 4096 needs 128 directory blocks, more than 16"},
        {"diskdef x\nseclen 512\ntracks 2\nsectrk 9\nblocksize 4096\nmaxdir 256\nboottrk 0\nend\n",
         "my/diskdefs:1: diskdef x: the directory leaves no block for files"},
        {"diskdef x\nseclen 512\ntracks 80\nsectrk 18\nblocksize 1024\nmaxdir 64\nboottrk 0\n"
         "end\n",
         "my/diskdefs:1: diskdef x: blocks of 1024 bytes numbered in 16 bits hold no logical "
         "extent in an entry"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
    // Unknown keys are other programs' business.
    EXPECT_EQ(ErrorOf("diskdef x\n" + good + "datarate HD\nend\n"), "");
    // Only the definition asked for is checked.
    EXPECT_EQ(ErrorOf("diskdef y\nseclen 5\nend\ndiskdef x\n" + good + "end\n"), "");
    // Here y has no end either: the next diskdef line closes it, and its fault must not keep x
    // from being read.
    EXPECT_EQ(ErrorOf("diskdef y\nseclen 5\ndiskdef x\n" + good + "end\n"), "");
}

TEST(Diskdefs, SkewTablesAsCpmtoolsMakesThem) {
    // 9 is followed by 12 modulo 10, which is 2. Where the step lands on a taken sector, the next
    // free one is used, so a skew of 0 gives plain order instead of repeating sector 0.
    EXPECT_EQ(SkewTable(10, 3), (std::vector<std::uint32_t>{0, 3, 6, 9, 2, 5, 8, 1, 4, 7}));
    EXPECT_EQ(SkewTable(8, 2), (std::vector<std::uint32_t>{0, 2, 4, 6, 1, 3, 5, 7}));
    EXPECT_EQ(SkewTable(4, 0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// cpmtools' own definitions, where the system has them: every one parses, and each gives a
// layout or says which line is wrong.
TEST(Diskdefs, CpmtoolsOwnFileParses) {
    const std::string name = "/etc/cpmtools/diskdefs";
    if (!common::FileExists(name)) GTEST_SKIP() << "no " << name << " (Debian package cpmtools)";
    const auto bytes = common::InFile(name).ReadAll();
    const auto diskdefs = ParseDiskdefs(std::string(bytes.begin(), bytes.end()), name);
    EXPECT_GT(diskdefs.size(), 50u);
    std::size_t read = 0;
    for (const auto& diskdef : diskdefs) {
        try {
            LayoutOf(diskdef);
            ++read;
        } catch (const std::runtime_error& error) {
            // rfind from position 0 can match at the start alone, so the message has to begin with
            // the file's name.
            EXPECT_EQ(std::string(error.what()).rfind(name + ":", 0), 0u) << error.what();
        }
    }
    // Some definitions may be refused, but at least nine in ten must give a layout; otherwise a
    // parser that rejects nearly all of them would still pass.
    EXPECT_GT(read, diskdefs.size() * 9 / 10);
}

} // namespace
} // namespace common::files
