#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "sectorscope/testing/dsk_support.h"
#include "sectorscope/dsk/dsk_analysis.h"
#include "sectorscope/dsk/dsk_lines.h"
#include "sectorscope/report/analysis_frame.h"

using namespace dsktest;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

namespace {

std::size_t CountOf(const Lines& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

Lines Tail(const std::string& image) {
    const auto xdi = common::ChangeFileExt(image, ".xdi");
    const auto log = common::ChangeFileExt(image, ".log");
    return {"", "Data dump saved in file: ", xdi, "", "Analyze file complete.",
            "", "Log saved to file: ",       log};
}

Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(DskAnalysis, PlainImageReportMatchesTheGoldenListAndIsSavedAsTheLog) {
    TempFolder folder;
    const auto image = folder.File("g.dsk");
    const Keys keys{{"tracks", "1"}, {"sectors", "2"}, {"ids", "C2,C1"}};
    WriteBytes(image, Build(false, keys));
    const auto drop = DropFile(image);
    const Lines expected = Join(
        {
            "Analyze file: " + image,
            "DSK file detected.",
            "",
            "Signature: MV - CPCEMU Disk-File",
            "Disk-Info",
            "",
            "Creator: imagebuilder",
            "Number of Tracks: #01",
            "Number of Sides: #01",
            "Size of a Track: #0500 (incl. the #100 byte Track Info Block)",
            "",
            "Track Informaton Blocks:",
            "",
            "H-#00 T-#00:",
            "Track signature - OK!",
            "TrkNo: #00",
            "SideNo: #00",
            "SecSize: #00000200",
            "SecNo: #02",
            "GAP#3 length: #4E",
            "Filler: #E5",
            "Sectors Info:",
            "C-#00 H-#00 Id-#C2 Len-#0200 ST1-00000000 ST2-00000000",
            "C-#00 H-#00 Id-#C1 Len-#0200 ST1-00000000 ST2-00000000",
        },
        Tail(image));
    EXPECT_EQ(drop.Report(), expected);
    EXPECT_TRUE(drop.window.messages.empty());
    EXPECT_EQ(drop.window.statusText, "   g.dsk");
    EXPECT_TRUE(drop.window.progressVisible);
    EXPECT_EQ(drop.window.progressMax, 0);

    std::string log;
    for (const auto& line : expected) log += line + "\r\n";
    EXPECT_EQ(ReadBytes(folder.File("g.log")), log);
    EXPECT_EQ(ReadBytes(folder.File("g.xdi")),
              SectorData(keys, 0, 1, 512) + SectorData(keys, 0, 0, 512));
}

TEST(DskAnalysis, ExtendedImageReportMatchesTheGoldenList) {
    TempFolder folder;
    const auto image = folder.File("e.dsk");
    const Keys keys{{"tracks", "3"}, {"sectors", "1"}, {"size", "1"},
                    {"rate", "2"},   {"mode", "1"},    {"unformatted", "1"}};
    WriteBytes(image, Build(true, keys));
    const auto drop = DropFile(image);
    auto track = [](int t) {
        return Lines{"",
                     "H-#00 T-#0" + std::to_string(t) + ":",
                     "Track signature - OK!",
                     "TrkNo: #0" + std::to_string(t),
                     "SideNo: #00",
                     "Date Rate: High Density",
                     "Recording mode: FM",
                     "SecSize: #00000100",
                     "SecNo: #01",
                     "GAP#3 length: #4E",
                     "Filler: #E5",
                     "Sectors Info:",
                     "C-#0" + std::to_string(t) +
                         " H-#00 Id-#C1 Len-#0100 ST1-00000000 ST2-00000000 RealLen-#0100"};
    };
    Lines expected = {
        "Analyze file: " + image,
        "Extended DSK file detected.",
        "",
        "Signature: EXTENDED CPC DSK File",
        "Disk-Info",
        "",
        "Creator: imagebuilder",
        "Number of Tracks: #03",
        "Number of Sides: #01",
        "",
        "Track Size Table (incl. the #100 byte Track Info Block)",
        "H-#00 T-#00: #0200",
        "H-#00 T-#01: #0000 - unformatted!",
        "H-#00 T-#02: #0200",
        "",
        "Track Informaton Blocks:",
    };
    expected = Join(Join(Join(expected, track(0)), {"", "H-#00 T-#01:", "Unformatted!"}), track(2));
    EXPECT_EQ(drop.Report(), Join(expected, Tail(image)));
    EXPECT_EQ(drop.window.progressMax, 2);
    EXPECT_EQ(drop.window.progressPositions, (std::vector<std::int32_t>{0, 0, 2}));
    EXPECT_EQ(ReadBytes(folder.File("e.xdi")),
              SectorData(keys, 0, 0, 256) + SectorData(keys, 2, 0, 256));
}

TEST(DskAnalysis, DumpSortsEachTrackByIdKeepingEqualIdsInListOrder) {
    TempFolder folder;
    const auto image = folder.File("i.dsk");
    const Keys keys{{"tracks", "2"},
                    {"sides", "2"},
                    {"sectors", "4"},
                    {"side1sectors", "4"},
                    {"ids", "C1,C6,C2,C7"}};
    WriteBytes(image, Build(true, keys));
    const auto drop = DropFile(image);
    ASSERT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Handled);
    EXPECT_EQ(CountOf(drop.Report(),
                      "C-#01 H-#01 Id-#C6 Len-#0200 ST1-00000000 ST2-00000000 RealLen-#0200"),
              1u);
    std::string expected;
    for (int g = 0; g < 4; ++g)
        for (int j : {0, 2, 1, 3}) expected += SectorData(keys, g, j, 512);
    EXPECT_EQ(ReadBytes(folder.File("i.xdi")), expected);

    const auto equal = folder.File("q.dsk");
    const Keys same{{"tracks", "1"}, {"sectors", "5"}, {"size", "0"}, {"ids", "05,03,05,03,01"}};
    WriteBytes(equal, Build(false, same));
    DropFile(equal);
    expected.clear();
    for (int j : {4, 1, 3, 0, 2}) expected += SectorData(same, 0, j, 128);
    EXPECT_EQ(ReadBytes(folder.File("q.xdi")), expected);
}

TEST(DskAnalysis, TwoSidesOfDifferingSizesAreDumpedFromTheirOwnBlocks) {
    TempFolder folder;
    const auto image = folder.File("d.dsk");
    const Keys keys{{"tracks", "3"},
                    {"sides", "2"},
                    {"sectors", "3"},
                    {"side1sectors", "1"},
                    {"unformatted", "2"}};
    WriteBytes(image, Build(true, keys));
    const auto drop = DropFile(image);
    EXPECT_TRUE(Contains(drop.Report(), "H-#01 T-#00: #0300"));
    EXPECT_TRUE(Contains(drop.Report(), "H-#00 T-#01: #0000 - unformatted!"));
    std::string expected;
    for (int g : {0, 1, 3, 4, 5})
        for (int j = 0; j < (g % 2 ? 1 : 3); ++j) expected += SectorData(keys, g, j, 512);
    EXPECT_EQ(ReadBytes(folder.File("d.xdi")), expected);
}

TEST(DskAnalysis, WrongTrackSignatureWarnsAndStillReportsAndDumpsTheTrack) {
    TempFolder folder;
    const auto image = folder.File("w.dsk");
    const Keys keys{{"tracks", "3"}, {"sectors", "1"}, {"badsig", "1"}};
    WriteBytes(image, Build(false, keys));
    const auto drop = DropFile(image);
    EXPECT_EQ(drop.window.messages, Lines{"Attention! Track signature wrong!"});
    EXPECT_EQ(CountOf(drop.Report(), "Track signature - OK!"), 2u);
    EXPECT_EQ(CountOf(drop.Report(), "TrkNo: #01"), 1u);
    EXPECT_EQ(drop.window.progressPositions, (std::vector<std::int32_t>{0, 0, 2}));
    EXPECT_EQ(ReadBytes(folder.File("w.xdi")).size(), 3u * 512);
    EXPECT_TRUE(Contains(drop.Report(), "Analyze file complete."));
}

TEST(DskAnalysis, CodesOutsideTheTablesAndLargeSectorSizes) {
    TempFolder folder;
    const auto image = folder.File("c.dsk");
    const Keys keys{{"tracks", "1"}, {"sectors", "1"}, {"size", "9"}, {"rate", "4"}, {"mode", "3"}};
    const auto bytes = Build(true, keys);
    WriteBytes(image, bytes);
    const auto drop = DropFile(image);
    const Lines& lines = drop.Report();
    const auto at = std::find(lines.begin(), lines.end(), "SideNo: #00");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 1), "SecSize: #00010000") << "no rate or mode line for codes 4 and 3";
    EXPECT_TRUE(Contains(lines, "C-#00 H-#00 Id-#C1 Len-#10000 ST1-00000000 ST2-00000000 "
                                "RealLen-#FFFF"));
    // The sector claims 64 KiB; the image holds less, the rest is zeros.
    const auto dump = ReadBytes(folder.File("c.xdi"));
    ASSERT_EQ(dump.size(), 65536u);
    EXPECT_EQ(dump.substr(0, bytes.size() - 0x200), bytes.substr(0x200));
    EXPECT_EQ(dump.find_first_not_of('\0', bytes.size() - 0x200), std::string::npos);
}

TEST(DskAnalysis, NoTracksGivesAnEmptyDumpAndDumpOffTouchesNoDump) {
    TempFolder folder;
    const auto image = folder.File("z.dsk");
    WriteBytes(image, Build(true, {{"tracks", "0"}}));
    auto drop = DropFile(image);
    EXPECT_EQ(ReadBytes(folder.File("z.xdi")), "");
    EXPECT_TRUE(Contains(drop.Report(), "Data dump saved in file: "));
    EXPECT_EQ(drop.window.progressMax, -1);

    WriteBytes(folder.File("z.xdi"), "keep");
    drop = DropFile(image, false, false);
    EXPECT_EQ(ReadBytes(folder.File("z.xdi")), "keep");
    EXPECT_EQ(drop.Report().back(), "Analyze file complete.");
}

TEST(DskAnalysis, ImageEndingInsideAHeaderIsAnErrorThatSavesNothing) {
    TempFolder folder;
    const auto full = Build(true, {{"tracks", "2"}, {"sectors", "2"}});
    // Cut inside the second track's sector list, and inside the size table.
    for (const std::size_t cut : {std::size_t{0x61A}, std::size_t{0x35}}) {
        const auto image = folder.File("t.dsk");
        WriteBytes(image, full.substr(0, cut));
        const auto drop = DropFile(image);
        EXPECT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Failed) << cut;
        EXPECT_EQ(drop.window.errors.size(), 1u);
        EXPECT_NE(drop.Report().back(), "Analyze file complete.");
        EXPECT_EQ(folder.Entries(), Lines{"t.dsk"});
    }
    // Only the data area cut short: the dump gets zeros in its place.
    const auto image = folder.File("s.dsk");
    const auto one = Build(true, {{"tracks", "1"}, {"sectors", "2"}});
    WriteBytes(image, one.substr(0, 0x300));
    DropFile(image);
    const auto dump = ReadBytes(folder.File("s.xdi"));
    ASSERT_EQ(dump.size(), 2u * 512);
    EXPECT_EQ(dump.substr(0, 0x100), one.substr(0x200, 0x100));
    EXPECT_EQ(dump.find_first_not_of('\0', 0x100), std::string::npos);
}

TEST(DskAnalysis, SizeTableAndSectorListsRunOnPastTheirBlocks) {
    TempFolder folder;
    // 206 entries: the last two are the first Track Information Block's "Tr".
    const auto image = folder.File("o.dsk");
    WriteBytes(image, Build(true, {{"tracks", "103"}, {"sides", "2"}, {"sectors", "1"}}));
    auto drop = DropFile(image, false, false);
    EXPECT_TRUE(Contains(drop.Report(), "H-#00 T-#66: #5400"));
    EXPECT_TRUE(Contains(drop.Report(), "H-#01 T-#66: #7200"));
    EXPECT_EQ(drop.Report().back(), "Analyze file complete.");
    EXPECT_EQ(CountOf(drop.Report(), "Track signature - OK!"), 206u);

    // 30 sectors: the 30th entry is the first 8 bytes of the data area.
    const Keys keys{{"tracks", "1"}, {"sectors", "30"}, {"size", "0"}};
    const auto many = folder.File("m.dsk");
    WriteBytes(many, Build(false, keys));
    drop = DropFile(many, false, false);
    const auto data = SectorData(keys, 0, 0, 8);
    sectorscope::dsk::TDSKSector last;
    std::memcpy(&last, data.data(), 8);
    const auto& lines = drop.Report();
    const auto info = std::find(lines.begin(), lines.end(), "Sectors Info:");
    ASSERT_GE(lines.end() - info, 31);
    EXPECT_EQ(*(info + 29), "C-#00 H-#00 Id-#DD Len-#0080 ST1-00000000 ST2-00000000");
    EXPECT_EQ(*(info + 30), sectorscope::dsk::SectorLine(last, false));
}

TEST(DskAnalysis, DumpTooLargeIsNotWrittenButTheLogIs) {
    TempFolder folder;
    const auto image = folder.File("h.dsk");
    WriteBytes(folder.File("h.xdi"), "keep");
    // One sector of 64 MiB is allowed; 128 bytes more is not.
    WriteBytes(image, Build(true, {{"tracks", "1"}, {"sectors", "2"}, {"codes", "19,0"}}));
    auto drop = DropFile(image);
    EXPECT_EQ(ReadBytes(folder.File("h.xdi")), "keep");
    const Lines& lines = drop.Report();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(Lines(lines.end() - 7, lines.end()),
              (Lines{"", "ATTENTION! Data dump too large - not written!", "",
                     "Analyze file complete.", "", "Log saved to file: ", folder.File("h.log")}));
    EXPECT_TRUE(common::FileExists(folder.File("h.log")));

    // A 64 MiB sector of an image that holds 64 KB of it: too many invented zeros.
    WriteBytes(image, Build(true, {{"tracks", "1"}, {"sectors", "1"}, {"size", "19"}}));
    drop = DropFile(image, true, false);
    EXPECT_EQ(ReadBytes(folder.File("h.xdi")), "keep");
    EXPECT_TRUE(Contains(drop.Report(), "ATTENTION! Data dump too large - not written!"));

    // A 2 GiB sector and thousands of claimed tracks stay cheap: nothing is dumped.
    WriteBytes(
        image,
        Build(false,
              {{"tracks", "255"}, {"sectors", "3"}, {"size", "24"}, {"tracksize", "0x100"}}));
    drop = DropFile(image);
    EXPECT_TRUE(Contains(drop.Report(), "ATTENTION! Data dump too large - not written!"));
    EXPECT_EQ(ReadBytes(folder.File("h.xdi")), "keep");

    EXPECT_EQ(sectorscope::OutputLimit(1000), std::uint64_t{64} << 20);
    EXPECT_EQ(sectorscope::OutputLimit(std::int64_t{8} << 20), std::uint64_t{128} << 20);
}

// A dump pads a sector that lies beyond the image's end with zeros, up to 1 MiB
// of them per image: a 288-byte image could otherwise claim 64 MiB.
TEST(DskAnalysis, ZerosInventedBeyondTheImagesEndAreBounded) {
    TempFolder folder;
    const auto image = folder.File("p.dsk");
    // Disk and Track Information Blocks, then what the image holds of a 2 MiB sector.
    const std::string head = Build(false, {{"tracks", "1"}, {"sectors", "1"}, {"size", "14"}});
    const std::size_t dataStart = 0x200;
    struct Case {
        const char* what;
        std::size_t size; // of the image
        bool written;
    };
    const std::size_t MiB = std::size_t{1} << 20;
    for (const auto& test : {Case{"1 MiB missing", dataStart + MiB, true},
                             Case{"one byte more", dataStart + MiB - 1, false},
                             Case{"only the headers", 0x120, false}}) {
        SCOPED_TRACE(test.what);
        std::string bytes = head.substr(0, std::min(head.size(), test.size));
        bytes += std::string(test.size - bytes.size(), '\x5A');
        WriteBytes(image, bytes);
        common::testing::RemoveFile(folder.File("p.xdi"));
        const auto drop = DropFile(image, true, false);
        EXPECT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Handled);
        EXPECT_EQ(Contains(drop.Report(), "ATTENTION! Data dump too large - not written!"),
                  !test.written);
        ASSERT_EQ(common::FileExists(folder.File("p.xdi")), test.written);
        if (!test.written) continue;
        const auto dump = ReadBytes(folder.File("p.xdi"));
        ASSERT_EQ(dump.size(), 2 * MiB);
        EXPECT_EQ(dump.substr(0, MiB), bytes.substr(dataStart));
        EXPECT_EQ(dump.find_first_not_of('\0', MiB), std::string::npos);
    }
}

TEST(DskAnalysis, BundledSamplesAnalyseToTheEnd) {
    TempFolder folder;
    int seen = 0;
    for (const auto& sample : imagebuilder::Samples()) {
        if (sample.generator != "dsk" && sample.generator != "edsk") continue;
        ++seen;
        const auto image = folder.File(sample.fileName);
        WriteBytes(image,
                   AsText(imagebuilder::FindGenerator(sample.generator)->build(sample.params)));
        const auto drop = DropFile(image, false, false);
        EXPECT_EQ(drop.Report().back(), "Analyze file complete.") << sample.fileName;
        EXPECT_TRUE(drop.window.messages.empty());
    }
    EXPECT_GE(seen, 2);
}

TEST(DskAnalysis, OverlappingTrackBlocksStopBeforeTheReportExplodes) {
    TempFolder folder;
    // 1600 tracks of one byte each, every one listing 255 sectors: the same few
    // kilobytes would be reported 1600 times over.
    const auto image = folder.File("b.dsk");
    const auto bytes = Build(
        false,
        {{"tracks", "40"}, {"sides", "40"}, {"sectors", "255"}, {"size", "0"}, {"tracksize", "1"}});
    WriteBytes(image, bytes);
    const auto drop = DropFile(image);
    const Lines& lines = drop.Report();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"ATTENTION! Track Information Blocks overlap - image damaged!",
                     "Analyze file stopped."}));
    const auto tracks = CountOf(lines, "Sectors Info:");
    EXPECT_GT(tracks, 0u);
    // Read in full, the 1600 tracks would give some 400000 sector lines.
    EXPECT_LT(lines.size(), sectorscope::dsk::HeaderLimit(bytes.size()) / 8 + 16 * tracks + 100);
    EXPECT_EQ(folder.Entries(), Lines{"b.dsk"}) << "a stopped analysis saves neither dump nor log";

    // Sound images read each header byte once, far below the limit.
    const auto big = Build(true, {{"tracks", "3"}, {"sectors", "255"}, {"size", "0"}});
    WriteBytes(image, big);
    EXPECT_EQ(DropFile(image, false, false).Report().back(), "Analyze file complete.");
}
