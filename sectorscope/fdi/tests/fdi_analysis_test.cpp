#include "sectorscope/fdi/fdi_analysis.h"

#include <gtest/gtest.h>

#include "sectorscope/testing/fdi_support.h"
#include "sectorscope/report/number_text.h"
#include "tools/imagebuilder/bytes.h"

using namespace sectorscope;
using namespace sectorscope::fdi::testing;
using common::testing::TempFolder;
using imagebuilder::ByteWriter;
using imagebuilder::FdiImage;
using sectorscope::testing::RecordingWindow;

namespace {

// Calls the analyser directly, without the dispatcher's size floor.
struct Direct {
    RecordingWindow window;
    explicit Direct(const std::string& fileName, bool dump = false, bool log = false) {
        window.dumpWanted = dump;
        window.logWanted = log;
        DropContext context(window);
        context.FileName = fileName;
        AnalyzeFDI(context);
    }
    const Lines& Report() const { return window.Lines(); }
};

// The fixed header with no tracks, then `tail`.
Bytes NoTracks(std::uint16_t commentOffset, std::uint16_t dataOffset, const Bytes& tail,
               std::uint8_t writeProtect = 0) {
    ByteWriter out;
    out.Text("FDI").U8(writeProtect).U16(0).U16(0).U16(commentOffset).U16(dataOffset).U16(0);
    out.Append(tail);
    return out.Data();
}

std::size_t IndexOf(const Lines& lines, const std::string& line) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    return static_cast<std::size_t>(it - lines.begin());
}

// The lines of the track loop: after "Track Header analyze:" up to the size lines.
Lines TrackSection(const Lines& lines) {
    const auto from = IndexOf(lines, "Track Header analyze:") + 1;
    auto to = from;
    while (to < lines.size() && !lines[to].starts_with("Data Size (")) ++to;
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from),
                 lines.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

TEST(FdiAnalysis, TinyImageGivesTheGoldenReportDumpAndLog) {
    TempFolder folder;
    const auto image = folder.File("tiny.fdi");
    Write(image, TinyImage());
    auto drop = DropFile(image, true, true);
    ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled) << drop.result.Detail;

    const Lines golden = {
        "Analyze file: " + image,
        "FDI file detected.",
        "",
        "FDI signature - OK!",
        "Disk Write Protect - Off.",
        "Cylinders num - #0001",
        "Heads num - #0002",
        "Comment offset - #002D",
        "Data offset - #0030",
        "Extra Info length - #0003",
        "Disk Comment: Hi",
        "",
        "Track Header analyze:",
        "C-#0000 H-#0000 TrkOffset-#00000000 SecNum-#02",
        "",
        "Sectors analyze:",
        "C-#00 H-#00 SecNum-#02 SecLen-#0080 Flags-10000000 SecOffset-#0000",
        "C-#00 H-#00 SecNum-#01 SecLen-#0100 Flags-00000011 SecOffset-#0080",
        "",
        "C-#0000 H-#0001 TrkOffset-#00000180 SecNum-#00",
        "",
        "Data Size (Calculating by File Size and Data Offset)-#00000180",
        "Data Size (Calculating by Sectors Data Size)-#00000180",
        "Data Sizes are equal. OK.",
        "",
        "Data dump saved in file: ",
        folder.File("tiny.xdi"),
        "",
        "Analyze file complete.",
        "",
        "Log saved to file: ",
        folder.File("tiny.log"),
    };
    EXPECT_EQ(drop.Report(), golden);

    Bytes dump = Filled(256, 0x11);
    const Bytes second = Filled(128, 0x22);
    dump.insert(dump.end(), second.begin(), second.end());
    EXPECT_EQ(Read(folder.File("tiny.xdi")), dump) << "sector 1 before sector 2";

    std::string log;
    for (const auto& line : golden) log += line + "\r\n";
    EXPECT_EQ(common::testing::ReadBytes(folder.File("tiny.log")), log);

    const auto& window = drop.window;
    EXPECT_EQ(window.statusText, "   tiny.fdi");
    EXPECT_EQ(window.statusHint, "tiny.fdi");
    EXPECT_TRUE(window.progressVisible);
    EXPECT_EQ(window.progressMax, 1);
    EXPECT_EQ(window.progressPositions, (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(window.maxUpdateDepth, 1);
    EXPECT_EQ(window.updateDepth, 0);
}

TEST(FdiAnalysis, CommentIsCutAtZeroAt64BytesAndAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        Bytes file;
        Lines expected;
    };
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    Bytes seventy = text(std::string(70, 'x'));
    seventy.push_back(0);
    Bytes zeroFirst = {0};
    const auto zeroTail = text(std::string(30, 'z'));
    zeroFirst.insert(zeroFirst.end(), zeroTail.begin(), zeroTail.end());
    const Case cases[] = {
        {"CR LF pairs split the line",
         NoTracks(14, 24, text(std::string("AB\r\nCD\r\n\0", 9))),
         {"Disk Comment: AB", "CD", ""}},
        {"64 of 70 bytes", NoTracks(14, 85, seventy), {"Disk Comment: " + std::string(64, 'x')}},
        {"offset on a zero byte", NoTracks(14, 45, zeroFirst), {"Disk Comment: "}},
        {"no zero before the end", NoTracks(14, 17, text("abc")), {"Disk Comment: abc"}},
        {"offset past the end", NoTracks(0x400, 17, text("abc")), {"Disk Comment: "}},
        {"a lone LF stays in the line",
         NoTracks(14, 19, text(std::string("a\nb\0\0", 5))),
         {"Disk Comment: a\nb"}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(folder.File("c.fdi"), c.file);
        Direct run(folder.File("c.fdi"));
        const auto& lines = run.Report();
        ASSERT_GE(lines.size(), 11u);
        const auto end = IndexOf(lines, "Track Header analyze:") - 1;
        EXPECT_EQ(Lines(lines.begin() + 10, lines.begin() + static_cast<std::ptrdiff_t>(end)),
                  c.expected);
        EXPECT_EQ(lines[end], "");
    }
}

TEST(FdiAnalysis, SizeCodesFlagsAndSizeVerdicts) {
    struct Case {
        const char* what;
        std::vector<imagebuilder::FdiSector> sectors;
        std::size_t dataBytes;
        Lines sectorLines;
        std::string secondSize;
        bool equal;
    };
    const Case cases[] = {
        {"N 9 shows five digits",
         {Sector(1, 9)},
         65536,
         {"C-#00 H-#00 SecNum-#01 SecLen-#10000 Flags-00000000 SecOffset-#0000"},
         "00010000",
         true},
        {"N 25 is empty",
         {Sector(1, 25)},
         0,
         {"C-#00 H-#00 SecNum-#01 SecLen-#0000 Flags-00000000 SecOffset-#0000"},
         "00000000",
         true},
        {"N 24 turns the sum negative",
         {Sector(1, 24)},
         0,
         {"C-#00 H-#00 SecNum-#01 SecLen-#80000000 Flags-00000000 SecOffset-#0000"},
         "80000000",
         false},
        {"flags change nothing",
         {Sector(1, 0, 0xFF), Sector(2, 0, 0x01)},
         256,
         {"C-#00 H-#00 SecNum-#01 SecLen-#0080 Flags-11111111 SecOffset-#0000",
          "C-#00 H-#00 SecNum-#02 SecLen-#0080 Flags-00000001 SecOffset-#0080"},
         "00000100",
         true},
        // Two sectors of 2^31 wrap the 32-bit sum to 0, which must not pass
        // for an empty data area.
        {"a wrapped sum is no match",
         {Sector(1, 24), Sector(2, 24)},
         0,
         {"C-#00 H-#00 SecNum-#01 SecLen-#80000000 Flags-00000000 SecOffset-#0000",
          "C-#00 H-#00 SecNum-#02 SecLen-#80000000 Flags-00000000 SecOffset-#0000"},
         "00000000",
         false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FdiImage image;
        image.cylinders = 1;
        image.heads = 1;
        image.comment = "long enough for the dispatcher";
        image.tracks.resize(1);
        image.tracks[0].TrkOffset = 0;
        image.tracks[0].sectors = c.sectors;
        for (auto& sector : image.tracks[0].sectors) sector.data = Bytes{};
        image.tracks[0].sectors[0].data = Filled(c.dataBytes, 0x5A);
        const auto name = folder.File("s.fdi");
        Write(name, imagebuilder::BuildFdi(image));
        common::testing::RemoveFile(folder.File("s.xdi"));
        auto drop = DropFile(name, true, false);

        Lines expected = {"C-#0000 H-#0000 TrkOffset-#00000000 SecNum-#" +
                              Hex2(static_cast<int>(c.sectors.size())),
                          "", "Sectors analyze:"};
        expected.insert(expected.end(), c.sectorLines.begin(), c.sectorLines.end());
        expected.push_back("");
        EXPECT_EQ(TrackSection(drop.Report()), expected);
        const auto first =
            IndexOf(drop.Report(), "Data Size (Calculating by Sectors Data Size)-#" + c.secondSize);
        ASSERT_LT(first, drop.Report().size());
        EXPECT_EQ(drop.Report()[first + 1],
                  c.equal ? "Data Sizes are equal. OK." : "ATTENTION! Data Sizes ARE NOT EQUAL!");
        EXPECT_EQ(common::FileExists(folder.File("s.xdi")), c.equal);
    }
}

TEST(FdiAnalysis, DataOffsetPastTheEndShowsA64BitPattern) {
    TempFolder folder;
    const auto name = folder.File("far.fdi");
    Write(name, NoTracks(14, 0x100, Filled(20, 0)));
    Direct run(name);
    EXPECT_NE(IndexOf(run.Report(),
                      "Data Size (Calculating by File Size and Data Offset)-#FFFFFFFFFFFFFF22"),
              run.Report().size());
    EXPECT_EQ(run.Report().at(run.Report().size() - 3), "ATTENTION! Data Sizes ARE NOT EQUAL!");
}

TEST(FdiAnalysis, WriteProtectFlag) {
    TempFolder folder;
    for (const auto& [flag, line] : {std::pair<int, std::string>{0, "Disk Write Protect - Off."},
                                     {1, "Disk Write Protect - On."},
                                     {255, "Disk Write Protect - On."}}) {
        Write(folder.File("wp.fdi"),
              NoTracks(14, 15, Filled(20, 0), static_cast<std::uint8_t>(flag)));
        Direct run(folder.File("wp.fdi"));
        EXPECT_EQ(run.Report().at(4), line) << flag;
    }
}

TEST(FdiAnalysis, WrongSignatureStopsWithoutLog) {
    TempFolder folder;
    const auto name = folder.File("bad.fdi");
    for (const std::string& head :
         {std::string("FD\0", 3), std::string("FDX"), std::string("fdi")}) {
        Bytes bytes(head.begin(), head.end());
        bytes.resize(40, 0);
        Write(name, bytes);
        Direct run(name, true, true);
        EXPECT_EQ(run.Report(), (Lines{"Analyze file: " + name, "FDI file detected.", "",
                                      "Not Full Disk Image file - FDI signature wrong!",
                                      "Analyze file stopped."}));
        EXPECT_TRUE(run.window.savedReports.empty());
        EXPECT_EQ(folder.Entries(), Lines{"bad.fdi"});
    }
}

TEST(FdiAnalysis, MissingOrHeaderOnlyFileLeavesTheReport) {
    TempFolder folder;
    Write(folder.File("short.fdi"), NoTracks(14, 14, {}));
    for (const auto& name : {folder.File("none.fdi"), folder.File("short.fdi")}) {
        RecordingWindow window;
        window.AddLine("kept");
        DropContext context(window);
        context.FileName = name;
        AnalyzeFDI(context);
        EXPECT_EQ(window.Lines(), (Lines{"kept", name + " - Not found!", "Analyze file stopped."}));
        EXPECT_EQ(window.clears, 0);
    }
}

TEST(FdiAnalysis, DumpOrdersEachTrackBySectorNumberKeepingEqualNumbersInOrder) {
    FdiImage image;
    image.cylinders = 1;
    image.heads = 2;
    image.tracks.resize(2);
    for (const int id : {1, 3, 5, 2, 4}) image.tracks[0].sectors.push_back(Sector(id, 0));
    for (const int id : {7, 2, 7}) image.tracks[1].sectors.push_back(Sector(id, 1));
    const std::vector<std::vector<std::size_t>> dumpOrder = {{0, 3, 1, 4, 2}, {1, 0, 2}};

    TempFolder folder;
    const auto name = folder.File("order.fdi");
    Write(name, imagebuilder::BuildFdi(image));
    auto drop = DropFile(name, true, false);
    Bytes expected;
    for (std::size_t t = 0; t < 2; ++t)
        for (const auto s : dumpOrder[t]) {
            const auto data = imagebuilder::FdiSectorData(image, t, s);
            expected.insert(expected.end(), data.begin(), data.end());
        }
    EXPECT_EQ(Read(folder.File("order.xdi")), expected);
}

TEST(FdiAnalysis, UnequalSizesSkipTheDumpButSaveTheLog) {
    auto image = Regular(2, 2, 3);
    TempFolder folder;
    const auto name = folder.File("cut.fdi");
    auto bytes = imagebuilder::BuildFdi(image);
    bytes.resize(bytes.size() - 5);
    Write(name, bytes);
    auto drop = DropFile(name, true, true);
    const auto& lines = drop.Report();
    const Lines tail(lines.end() - 6, lines.end());
    EXPECT_EQ(tail, (Lines{"ATTENTION! Data Sizes ARE NOT EQUAL!", "", "Analyze file complete.", "",
                           "Log saved to file: ", folder.File("cut.log")}));
    EXPECT_EQ(folder.Entries(), (Lines{"cut.fdi", "cut.log"}));
    EXPECT_EQ(common::LoadLines(folder.File("cut.log")), lines);
}

namespace {

// Notes the bulk-update depth at which the cut-off line arrives.
struct DepthWindow : RecordingWindow {
    int depthAtCutOff = -1;
    void AddLine(std::string_view text) override {
        if (text.starts_with("ATTENTION! Track headers")) depthAtCutOff = updateDepth;
        RecordingWindow::AddLine(text);
    }
};

} // namespace

TEST(FdiAnalysis, TrackHeadersCutOffByTheEndOfTheFile) {
    // Two full track headers per cylinder take 21 bytes each; the second
    // track's header is left with three bytes, the rest is missing.
    auto bytes = imagebuilder::BuildFdi(Regular(2, 2, 2));
    bytes.resize(14 + 21 + 3);
    TempFolder folder;
    const auto name = folder.File("headers.fdi");
    Write(name, bytes);

    DepthWindow window;
    window.logWanted = true;
    FormDropFiles(window, {name});
    EXPECT_EQ(TrackSection(window.Lines()),
              (Lines{"C-#0000 H-#0000 TrkOffset-#00000000 SecNum-#02", "", "Sectors analyze:",
                     "C-#00 H-#00 SecNum-#01 SecLen-#0100 Flags-00000000 SecOffset-#0000",
                     "C-#00 H-#00 SecNum-#02 SecLen-#0100 Flags-00000000 SecOffset-#0100", "",
                     "C-#0000 H-#0001 TrkOffset-#00000200 SecNum-#00", "",
                     "ATTENTION! Track headers are cut off by the end of the file!"}));
    EXPECT_EQ(window.depthAtCutOff, 1);
    EXPECT_EQ(window.updateDepth, 0);
    EXPECT_EQ(window.progressPositions, (std::vector<std::int32_t>{0, 0, 1}));
    const auto& lines = window.Lines();
    const auto sizes =
        IndexOf(lines, "ATTENTION! Track headers are cut off by the end of the file!");
    EXPECT_EQ(lines.at(sizes + 1),
              "Data Size (Calculating by File Size and Data Offset)-#FFFFFFFFFFFFFFC3");
    EXPECT_EQ(lines.at(sizes + 2), "Data Size (Calculating by Sectors Data Size)-#00000200");
    EXPECT_EQ(lines.back(), folder.File("headers.log"));
}

TEST(FdiAnalysis, HugeGeometryInATinyFileEndsAtTheFileEnd) {
    ByteWriter out;
    out.Text("FDI").U8(0).U16(0xFFFF).U16(0xFFFF).U16(0).U16(0).U16(0);
    out.Fill(20, 0);
    TempFolder folder;
    const auto name = folder.File("huge.fdi");
    Write(name, out.Data());
    auto drop = DropFile(name, true, true);
    ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled);
    EXPECT_EQ(drop.window.progressMax, 0x7FFFFFFF);
    // Three track headers fit in 20 bytes (the last one partly).
    const Lines section = TrackSection(drop.Report());
    EXPECT_EQ(section.size(), 7u);
    EXPECT_EQ(section.back(), "ATTENTION! Track headers are cut off by the end of the file!");
}
