/*
 * Runs Judge and FileBytes over hand-written lists of file pieces, and the sector and track
 * lookups of Volume over tracks added in a chosen order. The file tests take their sectors from
 * SmallDisk and name them by index, so they depend on which of its sectors are good, troubled or
 * short. The lookup tests depend on the order of AddTrack and AddSector calls, because the answers
 * they expect are indexes in that order.
 */
#include "common/files/catalogue.h"

#include <gtest/gtest.h>

#include "common/files/tests/small_disk.h"

namespace common::files {
namespace {

using testing::FileOf;
using testing::SmallDisk;

TEST(Catalogue, VerdictsFollowTheSectorsAFileUses) {
    SmallDisk disk;
    struct Case {
        const char* what;
        std::vector<FilePiece> pieces;
        Verdict verdict;
        std::vector<std::uint32_t> troubled;
        // Bytes the image cannot give, counted from the pieces. Sector 5 holds 64 bytes, so a
        // piece of 96 from offset 32 finds 32 of them and misses 64.
        std::uint64_t missing;
    } cases[] = {
        {"good sectors only", {{0, 0, 128}, {1, 0, 100}}, Verdict::Intact, {}, 0},
        {"a CRC error, used twice", {{4, 0, 64}, {4, 64, 64}, {0, 0, 1}}, Verdict::Damaged, {4}, 0},
        {"a short sector within what it holds", {{5, 0, 64}}, Verdict::Damaged, {5}, 0},
        {"a short sector past what it holds", {{5, 32, 96}}, Verdict::Damaged, {5}, 64},
        {"a sector the image lacks",
         {{0, 0, 128}, {NoSector, 0, 128}, {4, 0, 1}},
         Verdict::Incomplete,
         {4},
         128},
    };
    for (auto& c : cases) {
        Catalogue catalogue;
        catalogue.Files.push_back(FileOf("", c.pieces));
        Judge(disk.volume, catalogue);
        const auto& file = catalogue.Files[0];
        EXPECT_EQ(file.Judgement, c.verdict) << c.what;
        EXPECT_EQ(file.Troubled, c.troubled) << c.what;
        EXPECT_EQ(file.MissingBytes, c.missing) << c.what;
    }
}

// Bytes that cannot be read become zeros, so later pieces do not move up. Of the 8 bytes asked of
// sector 5 from offset 60, 4 exist and 4 are filled in.
TEST(Catalogue, FileBytesKeepTheirPlaceWhereSectorsAreMissing) {
    SmallDisk disk;
    const auto bytes =
        FileBytes(disk.volume, FileOf("", {{1, 120, 8}, {NoSector, 0, 4}, {5, 60, 8}}));
    const std::vector<std::uint8_t> expected = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                0x11, 0,    0,    0,    0,    0x15, 0x15,
                                                0x15, 0x15, 0,    0,    0,    0};
    EXPECT_EQ(bytes, expected);
}

TEST(Volume, FindsSectorsByIdAndLogicalTrack) {
    Volume volume;
    std::vector<std::uint8_t> data(256);
    // Two sides, the second track's side 1 repeated: the first one counts.
    const std::pair<std::uint16_t, std::uint16_t> tracks[] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}};
    for (const auto& [c, h] : tracks) {
        volume.AddTrack(c, h);
        // Ids are out of order and id 1 repeats. Each track takes four indexes, so the third track
        // starts at 8 and its id 2 is sector 10.
        for (std::uint8_t r : {3, 1, 2, 1})
            volume.AddSector({std::uint8_t(c), std::uint8_t(h), r, 1, 0, 0, data});
    }
    EXPECT_EQ(volume.Heads(), 2u);
    EXPECT_EQ(volume.Find(0, 1), 1u) << "the first of two sectors with one id";
    EXPECT_EQ(volume.Find(2, 3), 8u);
    EXPECT_EQ(volume.Find(2, 4), NoSector);
    EXPECT_EQ(volume.FindLogical(1, 2), 6u) << "cylinder 0 head 1";
    EXPECT_EQ(volume.FindLogical(2, 2), 10u) << "cylinder 1 head 0";
    EXPECT_EQ(volume.FindLogical(3, 2), NoSector) << "cylinder 1 head 1 is not on the disk";
    // Every sector added counts, the repeated ids and the repeated track included.
    EXPECT_EQ(volume.NominalBytes(), 16u * 256);
}

// A disk's few places are looked up in a table, a crafted one's far cylinders without one:
// both give the same answers, the first track of a place winning.
TEST(Volume, FindsTracksOfFewPlacesAndOfFarCylindersAlike) {
    for (const std::uint16_t far : {std::uint16_t{2}, std::uint16_t{60000}}) {
        Volume volume;
        const std::pair<std::uint16_t, std::uint16_t> tracks[] = {
            {1, 1}, {0, 0}, {far, 0}, {1, 1}, {0, 1}};
        for (const auto& [c, h] : tracks) volume.AddTrack(c, h);
        EXPECT_EQ(volume.TrackAt(1, 1), 0u) << far;
        EXPECT_EQ(volume.TrackAt(0, 0), 1u) << far;
        EXPECT_EQ(volume.TrackAt(far, 0), 2u) << far;
        EXPECT_EQ(volume.TrackAt(0, 1), 4u) << far;
        // Near misses: a side not added, one past the last cylinder, a side too high, and cylinder
        // 0x10000, which would pass for 0 if it were cut to 16 bits.
        for (const auto& [c, h] : {std::pair<std::uint32_t, std::uint32_t>{1, 0},
                                   {far, 1},
                                   {far + 1u, 0},
                                   {0, 2},
                                   {0x10000, 0}})
            EXPECT_FALSE(volume.TrackAt(c, h)) << far << ": " << c << "/" << h;
        EXPECT_EQ(volume.Find(5, 1), NoSector) << "no such track";
    }
}

} // namespace
} // namespace common::files
