#include "common/files/listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "small_disk.h"

namespace common::files {
namespace {

using testing::FileOf;
using testing::SmallDisk;

// One file of each verdict, a deleted one among them, on a labelled disk with a warning.
Catalogue ThreeFiles(const Volume& volume) {
    Catalogue catalogue;
    catalogue.System = "TR-DOS";
    catalogue.Label = "GAMES";
    catalogue.Details = {"disk type 0x16", "3 files"};
    catalogue.FreeBytes = 1024;
    catalogue.Warnings = {"block 9 used twice"};
    auto boot = FileOf("boot.B", {{0, 0, 128}, {1, 0, 100}});
    boot.Type = "B";
    boot.Details = "start 0";
    auto game = FileOf("game.C", {{3, 0, 128}, {4, 0, 64}, {4, 64, 64}});
    game.Type = "C";
    auto lost = FileOf("lost.C", {{2, 0, 128}, {NoSector, 0, 128}});
    lost.Type = "C";
    lost.Deleted = true;
    catalogue.Files = {boot, game, lost};
    Judge(volume, catalogue);
    return catalogue;
}

TEST(Listing, LinesNameEachFileWithItsVerdictAndTheTroubledSectors) {
    SmallDisk disk;
    const auto lines = CatalogueLines(disk.volume, ThreeFiles(disk.volume));
    const std::vector<std::string> expected = {
        "File system: TR-DOS",
        "Label: GAMES",
        "disk type 0x16",
        "3 files",
        "Name    Type  Bytes  Attributes  Details  Verdict",
        "boot.B  B       228              start 0  intact",
        "game.C  C       256                       damaged: 1/0/2 CRC error (line 15)",
        "lost.C  C       256  deleted              incomplete: 128 bytes not in the image",
        "2 files, 1 damaged, 0 incomplete, 484 bytes; 1024 bytes free; 1 deleted entry",
        "Warning: block 9 used twice",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Listing, ColumnsWithoutContentAreLeftOutAndSavedPathsShown) {
    SmallDisk disk;
    Catalogue catalogue;
    catalogue.System = "CP/M 2.2 (Korvet)";
    auto a = FileOf("A.COM", {{0, 0, 128}});
    a.User = 0;
    auto b = FileOf("B.TXT", {{5, 0, 64}, {5, 64, 64}});
    b.User = 3;
    catalogue.Files = {a, b};
    Judge(disk.volume, catalogue);
    const auto lines =
        CatalogueLines(disk.volume, catalogue, {{"A.COM", ""}, {"", "past the bound"}});
    const std::vector<std::string> expected = {
        "File system: CP/M 2.2 (Korvet)",
        "Name   Type    Bytes  Saved as                     Verdict",
        "A.COM  user 0    128  A.COM                        intact",
        "B.TXT  user 3    128  not written: past the bound  "
        "damaged: 64 bytes not in the image; 1/0/3 short data (line 16)",
        "2 files, 1 damaged, 0 incomplete, 256 bytes; 0 bytes free",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Listing, NoFileSystemIsOneLine) {
    SmallDisk disk;
    EXPECT_EQ(CatalogueLines(disk.volume, Catalogue{}),
              std::vector<std::string>{"No file system recognised"});
    EXPECT_TRUE(CatalogueJson(disk.volume, Catalogue{})["system"].is_null());
}

TEST(Listing, NamesAndTextsFromTheDiskCannotBreakALine) {
    SmallDisk disk;
    Catalogue catalogue = testing::NamedFiles({"a\nb\x1b[2J"});
    catalogue.Label = "x\ry";
    catalogue.Warnings = {"bad\nwarning"};
    Judge(disk.volume, catalogue);
    for (const auto& line : CatalogueLines(disk.volume, catalogue))
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
}

TEST(Listing, VerdictNamesAFewSectorsAndCountsTheRest) {
    SmallDisk disk;
    Catalogue catalogue;
    catalogue.System = "T";
    catalogue.Files = {FileOf("f", {{4, 0, 128}, {5, 0, 64}})};
    Judge(disk.volume, catalogue);
    EXPECT_EQ(VerdictText(disk.volume, catalogue.Files[0], 1),
              "damaged: 1/0/2 CRC error (line 15); and 1 sector more");
}

TEST(Listing, ASectorWithoutAReportLineIsNamedWithAllItsTroubles) {
    const std::vector<std::uint8_t> bytes(128, 1);
    Volume volume;
    VolumeSector s;
    s.R = 7;
    s.Trouble = TroubleDeleted | TroubleCrc;
    s.Data = bytes;
    volume.AddSector(s);
    Catalogue catalogue;
    catalogue.System = "T";
    catalogue.Files = {FileOf("g", {{0, 0, 16}})};
    Judge(volume, catalogue);
    EXPECT_EQ(VerdictText(volume, catalogue.Files[0]), "damaged: 0/0/7 CRC error, deleted data");
}

TEST(Listing, JsonListsSectorsInFileOrderWithGapsAndTroubledLines) {
    SmallDisk disk;
    const auto catalogue = ThreeFiles(disk.volume);
    const auto json =
        CatalogueJson(disk.volume, catalogue, {{"boot.B", ""}, {"game.C", ""}, {"", "no room"}});
    EXPECT_EQ(json["system"], "TR-DOS");
    EXPECT_EQ(json["label"], "GAMES");
    EXPECT_EQ(json["free"], 1024);
    EXPECT_EQ(json["warnings"], nlohmann::ordered_json::array({"block 9 used twice"}));
    EXPECT_EQ(json["totals"]["files"], 2);
    EXPECT_EQ(json["totals"]["damaged"], 1);
    EXPECT_EQ(json["totals"]["deleted"], 1);
    const auto& entries = json["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["sectors"].dump(), "[[0,0,1],[0,0,2]]");
    EXPECT_EQ(entries[0]["verdict"], "intact");
    // A sector read in two pieces is named once.
    EXPECT_EQ(entries[1]["sectors"].dump(), "[[1,0,1],[1,0,2]]");
    EXPECT_EQ(entries[1]["troubled"].dump(),
              R"([{"c":1,"h":0,"r":2,"trouble":"CRC error","line":15}])");
    EXPECT_EQ(entries[2]["sectors"].dump(), "[[0,0,3],null]");
    EXPECT_EQ(entries[2]["verdict"], "incomplete");
    EXPECT_EQ(entries[2]["missing_bytes"], 128);
    EXPECT_EQ(entries[2]["deleted"], true);
    EXPECT_EQ(entries[1]["saved"], "game.C");
    EXPECT_TRUE(entries[2]["saved"].is_null());
    EXPECT_EQ(entries[2]["not_written"], "no room");
}

} // namespace
} // namespace common::files
