/*
 * Builds Teledisk images with the image builder, runs AnalyzeTD0 on them and checks the report
 * lines, dump, log, messages and errors that come out. The Td0Analysis fixture writes the image
 * into its folder, passes a recording window to the analysis and keeps the path from which the
 * dump and log names follow. DataSector, NoDataSector and MakeTrack compose tracks by hand, and
 * Fixture is a full image that two tests share. Many checks pick lines by index, so a line added
 * to the report's head shifts them. Some tests go through FormDropFiles instead, to cover the
 * whole way of a dropped file.
 */
#include "sectorscope/teledisk/td0_analysis.h"

#include <gtest/gtest.h>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/teledisk/lzw.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/lzw_encoder.h"
#include "tools/imagebuilder/td0.h"

namespace sectorscope {
namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using imagebuilder::Bytes;
using imagebuilder::PatternBytes;
using Lines = std::vector<std::string>;
namespace td0 = imagebuilder::td0;

const std::string Bom = "\xEF\xBB\xBF";

// One window serves all Analyze calls of a test. The dump and log wishes stay set between calls,
// so a test that loops over cases either relies on that or replaces the window.
class Td0Analysis : public ::testing::Test {
  protected:
    // Runs the analysis as the dispatcher does: an error ends it and is shown.
    void Analyze(const Bytes& image, const std::string& name = "disk.td0") {
        // Set before the analysis runs, since Dump, HasDump and HasLog work out their file names
        // from it.
        path = folder.File(name);
        imagebuilder::WriteFile(path, image);
        DropContext context(window);
        context.FileName = path;
        try {
            AnalyzeTD0(context);
        } catch (const std::exception& error) {
            window.ShowError(error.what());
        }
        // The context dies with this call, so its rows are copied out here, after an error as
        // well.
        sectorIds = context.SectorIds;
    }
    const Lines& lines() const { return window.Lines(); }
    std::string Dump() const { return ReadBytes(DumpFileName(path)); }
    bool HasDump() const { return common::FileExists(DumpFileName(path)); }
    bool HasLog() const { return common::FileExists(LogFileName(path)); }
    // The lines from "Tracks analyze:" on.
    Lines TrackLines() const {
        const auto& all = lines();
        // Without the heading the search gives the end, and the result is an empty list rather
        // than a failure.
        auto start = std::find(all.begin(), all.end(), "Tracks analyze:");
        return Lines(start, all.end());
    }

    TempFolder folder;
    sectorscope::testing::RecordingWindow window;
    std::string path;
    std::vector<std::vector<std::uint8_t>> sectorIds;
};

// Keeps the plain bytes and their encoded block side by side: encoding 0 is raw, 1 repeats a
// two-byte pattern, 2 is a list of runs. A test may replace the block afterwards to make it
// disagree with the size that N announces.
td0::Sector DataSector(std::uint8_t C, std::uint8_t H, std::uint8_t R, std::uint8_t N,
                       const Bytes& data, int encoding = 0) {
    td0::Sector sector;
    sector.C = C;
    sector.H = H;
    sector.R = R;
    sector.N = N;
    sector.data = data;
    sector.block = td0::EncodeSector(data, encoding);
    return sector;
}

// The fields alone decide whether the analysis expects a block: 0x10 or 0x20 in the flags, or N
// above 7, means none. With flags 0 and N of 7 or less a block is expected, and some tests use
// this to attach one of their own or to write a record that lacks it.
td0::Sector NoDataSector(std::uint8_t R, std::uint8_t N, std::uint8_t flags) {
    td0::Sector sector;
    sector.R = R;
    sector.N = N;
    sector.Flags = flags;
    return sector;
}

// Leaves SecCount and Crc alone. A test sets them itself when the record should announce another
// number of sectors or carry a wrong checksum.
td0::Track MakeTrack(std::uint8_t cyl, std::uint8_t head, std::vector<td0::Sector> sectors) {
    td0::Track track;
    track.Cyl = cyl;
    track.Head = head;
    track.sectors = std::move(sectors);
    return track;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One image holding the awkward cases together: sectors out of number order (3, 1, 2), two sectors
// with the same number 7, records without data and a track with no sectors. Its data comes to 3 *
// 512 + 2 * 128 = 1792 bytes, the 0x700 of the size lines.
struct Fixture {
    td0::Image image;
    Bytes s1 = PatternBytes(512, 11), s2 = Bytes(512, 0xE5), s3 = PatternBytes(512, 13);
    Bytes s7a = PatternBytes(128, 17), s7b = PatternBytes(128, 19);

    Fixture() {
        image.Volume = 3;
        image.VolumeSig = 4;
        image.Density = 2;
        image.DriveType = 3;
        image.Heads = 2;
        td0::Comment comment;
        // The explicit length 5 keeps the zero bytes, at which a plain literal would end. They
        // separate the comment's lines, and the six bytes behind them are code page 866 text, so
        // the comment is 11 bytes long.
        const std::string text = std::string("AB\0C\0", 5) + "\x8F\xE0\xA8\xA2\xA5\xE2";
        comment.text.assign(text.begin(), text.end());
        image.comment = comment;
        s2[5] = 1; // so that runs with a literal part are needed
        image.tracks = {
            MakeTrack(2, 1,
                      {DataSector(2, 1, 3, 2, s3, 0), DataSector(2, 1, 1, 2, s1, 0),
                       DataSector(2, 1, 2, 2, s2, 2)}),
            MakeTrack(2, 0,
                      {DataSector(2, 0, 7, 0, s7a), NoDataSector(5, 1, 0x10),
                       DataSector(2, 0, 7, 0, s7b), NoDataSector(6, 8, 0)}),
            MakeTrack(3, 0, {}),
        };
    }
};

// The report from the tracks on, for Fixture's image. The second track announces four records but
// lists two, because records without data get no line.
Lines ExpectedTail(const std::string& path, bool dump, bool log) {
    Lines tail = {"Tracks analyze:",
                  "C-#02 H-#01 SecNum-#03",
                  "",
                  "Sectors analyze:",
                  "C-#02 H-#01 S-#03 SecLen-#000200 Data Type: Real",
                  "C-#02 H-#01 S-#01 SecLen-#000200 Data Type: Real",
                  "C-#02 H-#01 S-#02 SecLen-#000200 Data Type: Real",
                  "",
                  "C-#02 H-#00 SecNum-#04",
                  "",
                  "Sectors analyze:",
                  "C-#02 H-#00 S-#07 SecLen-#000080 Data Type: Real",
                  "C-#02 H-#00 S-#07 SecLen-#000080 Data Type: Real",
                  "",
                  "C-#03 H-#00 SecNum-#00",
                  "",
                  "Sectors analyze:",
                  "",
                  "Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000700",
                  "Data Size (Calculating by Real Data Size)-#00000700",
                  "Data Sizes are equal. OK."};
    // These blocks appear only when the file was written, and the dump's comes before the
    // completion line, the log's after it.
    if (dump) tail.insert(tail.end(), {"", "Data dump saved in file: ", DumpFileName(path)});
    tail.insert(tail.end(), {"", "Analyze file complete."});
    if (log) tail.insert(tail.end(), {"", "Log saved to file: ", LogFileName(path)});
    return tail;
}

// Follows one image through everything the analysis produces: the whole report, the dump, the
// saved log, the progress calls, the rows kept for the dump, and finally the log dropped back as a
// file of its own.
TEST_F(Td0Analysis, FullReportDumpAndLog) {
    Fixture fixture;
    window.dumpWanted = true;
    window.logWanted = true;
    Analyze(td0::Build(fixture.image));
    Lines expected = {"Analyze file: " + path,
                      "Teledisk file detected.",
                      "",
                      "Teledisk signature - OK!",
                      "LZSS pack - Off.",
                      "Volume Number - #03",
                      "Volume Signature - #04",
                      "Teledisk Version - 2.11 - 2.16",
                      "Disk Density - #02",
                      "DiskDrive Type - 720K.",
                      "Comment - Present.",
                      "DOS mode - #00",
                      "Heads num - #02",
                      "Header Checksum - OK!",
                      "",
                      "Comment Date/Time - 1995.03.07 09:05:01",
                      "Comment:",
                      Bom + "AB",
                      "C",
                      "Привет",
                      ""};
    const Lines tail = ExpectedTail(path, true, true);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(lines(), expected);
    EXPECT_TRUE(window.errors.empty());
    EXPECT_TRUE(window.messages.empty());

    // Per track in sector number order; equal numbers keep their file order.
    const Bytes dump = Join({fixture.s1, fixture.s2, fixture.s3, fixture.s7a, fixture.s7b});
    EXPECT_EQ(Dump(), std::string(dump.begin(), dump.end()));
    // The saved log must match the window line for line, including the lines that announce the log
    // itself.
    EXPECT_EQ(common::LoadLines(LogFileName(path)), expected);

    EXPECT_EQ(window.updateDepth, 0);
    // A depth of 1 at most and 0 at the end means one update bracket, not nested and properly
    // closed.
    EXPECT_EQ(window.maxUpdateDepth, 1);
    EXPECT_TRUE(window.progressVisible);
    const auto area = td0::DataArea(fixture.image);
    // The comment takes 10 bytes of header and 11 of text, so the tracks begin at 21 in the data
    // area.
    EXPECT_EQ(window.progressMin, 10 + 11); // behind the comment
    EXPECT_EQ(window.progressMax, static_cast<std::int32_t>(area.size()) - 1);
    // Position 0 first, then the position behind each track record.
    ASSERT_EQ(window.progressPositions.size(), 4u);
    EXPECT_EQ(window.progressPositions[0], 0);
    EXPECT_EQ(window.progressPositions[1], 21 + 4);
    EXPECT_EQ(window.statusText, "   disk.td0");
    // The context keeps the rows it read, sorted by the dump; the empty track has none.
    EXPECT_EQ(sectorIds, (std::vector<std::vector<std::uint8_t>>{{1, 2, 3}, {7, 7}}));

    // The saved report is recognised as a Teledisk one, which is not rebuilt.
    sectorscope::testing::RecordingWindow again;
    // Drops the log just written. The window is a new one, so its last two lines belong to this
    // drop alone.
    FormDropFiles(again, {LogFileName(path)});
    ASSERT_GE(again.Lines().size(), 2u);
    EXPECT_EQ(Lines(again.Lines().end() - 2, again.Lines().end()),
              (Lines{"Teledisk file recovering a not realised!", "Analyze file stopped."}));
}

// "td" below version 20 is Teledisk 1.x LZW, from 20 on LZHUF; "TD" is never packed.
TEST_F(Td0Analysis, PackedImagesGiveTheSameReportAndDumpByVersion) {
    struct Case {
        bool packed;
        std::uint8_t version;
        Lines expected; // line 4, then the lines between the header checksum and the comment
    };
    const std::vector<Case> cases = {
        {true, 0x15, {"LZSS pack - On.", "LZSS depacking.", "LZSS depacking complete.", ""}},
        {true, 0x14, {"LZSS pack - On.", "LZSS depacking.", "LZSS depacking complete.", ""}},
        {true, 0x13, {"LZW pack - On.", "LZW depacking.", "LZW depacking complete.", ""}},
        {true, 0x0B, {"LZW pack - On.", "LZW depacking.", "LZW depacking complete.", ""}},
        {false, 0x0B, {"LZSS pack - Off."}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.packed << " " << int{test.version});
        Fixture fixture;
        fixture.image.Packed = test.packed;
        fixture.image.Version = test.version;
        // Replacing the window also clears the dump wish, so that is set again right after.
        window = {};
        window.dumpWanted = true;
        Analyze(td0::Build(fixture.image));
        const auto comment =
            std::find(lines().begin(), lines().end(), "Comment Date/Time - 1995.03.07 09:05:01");
        ASSERT_NE(comment, lines().end());
        Lines got = {lines()[4]};
        got.insert(got.end(), lines().begin() + 15, comment);
        EXPECT_EQ(got, test.expected);
        EXPECT_EQ(lines()[7], test.version == 0x15 ? "Teledisk Version - 2.11 - 2.16"
                                                   : "Teledisk Version - unknown.");
        EXPECT_EQ(TrackLines(), ExpectedTail(path, true, false));
        const Bytes dump = Join({fixture.s1, fixture.s2, fixture.s3, fixture.s7a, fixture.s7b});
        EXPECT_EQ(Dump(), std::string(dump.begin(), dump.end()));
    }
}

// Damaged LZW ends the data area where the damage begins; the tracks before it
// are analysed as if the stream ended there.
TEST_F(Td0Analysis, DamagedLzwEndsTheDataArea) {
    td0::Image image;
    image.Packed = true;
    image.Version = 0x0B;
    // An end record would finish the walk before the damage mattered.
    image.EndRecord = false;
    const Bytes s1 = PatternBytes(512, 3);
    image.tracks = {MakeTrack(0, 0, {DataSector(0, 0, 1, 2, s1)})};
    const Bytes sound = td0::Build(image);
    image.tracks = {MakeTrack(1, 0, {DataSector(1, 0, 1, 2, s1)})};
    // Two codes of the next track's block: not even its whole track record.
    Bytes cut = imagebuilder::LzwCompress(td0::DataArea(image));
    // Two bytes of length word and three of codes. The first code gives one byte and the second at
    // most two, so no more than three bytes of the four-byte track record come out.
    cut.resize(2 + 3);
    struct Case {
        const char* name;
        Bytes damage; // after the stream of the first track
    };
    // In the first case 0xFF defines nothing and 0x100 is the entry being formed, so 0x101 is out
    // of range. In the second, 4 is no multiple of three. In the third, 0x30 units are 16 codes in
    // 24 bytes, of which one is there.
    const std::vector<Case> cases = {
        {"a code not defined yet", imagebuilder::LzwBlock({0xFF, 0x101})},
        {"a length of no whole codes", {4, 0, 0xFF, 0, 0, 0}},
        {"a block running past the file", {0x30, 0, 0xFF}},
        {"the next block cut short", cut},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        window = {};
        window.dumpWanted = true;
        Analyze(Join({sound, test.damage}));
        EXPECT_TRUE(window.errors.empty());
        EXPECT_EQ(TrackLines(),
                  (Lines{"Tracks analyze:", "C-#00 H-#00 SecNum-#01", "",
                         "Sectors analyze:", "C-#00 H-#00 S-#01 SecLen-#000200 Data Type: Real", "",
                         "Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000200",
                         "Data Size (Calculating by Real Data Size)-#00000200",
                         "Data Sizes are equal. OK.", "", "Data dump saved in file: ",
                         DumpFileName(path), "", "Analyze file complete."}));
        // The dump must hold the first track's sector unharmed, with nothing from the damaged
        // part.
        EXPECT_EQ(Dump(), std::string(s1.begin(), s1.end()));
    }
}

// A Teledisk 1.05 image with advanced compression, made by Teledisk itself. The
// real samples stay beside the project, never in it.
TEST_F(Td0Analysis, RealTeledisk105LzwImage) {
    const std::string sample = std::string(SHARED_FIXTURES) + "/teledisk-1.05-advanced.td0";
    imagebuilder::Bytes image;
    {
        // This object lives only as long as the block, so it is gone before Analyze writes the
        // image and its dump.
        const common::testing::OnDisk disk;
        REQUIRE_SAMPLE_FILE(sample);
        image = imagebuilder::ReadFile(sample);
    }
    window.dumpWanted = true;
    Analyze(image);
    EXPECT_TRUE(window.errors.empty());
    ASSERT_GT(lines().size(), 20u);
    EXPECT_EQ(lines()[4], "LZW pack - On.");
    EXPECT_EQ(Lines(lines().begin() + 13, lines().begin() + 21),
              (Lines{"Header Checksum - OK!", "", "LZW depacking.", "LZW depacking complete.", "",
                     "Tracks analyze:", "C-#00 H-#00 SecNum-#09", ""}));
    // 41 cylinders of two sides, nine 512-byte sectors each, every track CRC right.
    EXPECT_EQ(std::count(lines().begin(), lines().end(), "C-#28 H-#01 SecNum-#09"), 1);
    EXPECT_EQ(std::count_if(lines().begin(), lines().end(),
                            [](const std::string& line) {
                                return line.find("SecNum-#09") != std::string::npos;
                            }),
              82);
    EXPECT_EQ(
        Lines(lines().end() - 8, lines().end()),
        (Lines{"Data Size (Calculating by Num of Trk, Secs and SecSize)-#0005C400",
               "Data Size (Calculating by Real Data Size)-#0005C400", "Data Sizes are equal. OK.",
               "", "Data dump saved in file: ", DumpFileName(path), "", "Analyze file complete."}));
    // The whole data area was decoded: its end record is its last four bytes.
    EXPECT_EQ(window.progressMax, 53206 - 1);
    // The dump of a decoding whose every sector matched the CRC in its record.
    const std::string dump = Dump();
    // 82 tracks of nine sectors of 512 bytes are 377856 bytes, 0x5C400, the same value as in the
    // two size lines.
    ASSERT_EQ(dump.size(), 0x5C400u);
    EXPECT_EQ(td0::Crc16(reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size()), 0xC7E9);
}

// An image without tracks has its end record at once. Both sums are 0 and count as equal, so the
// dump is still written, as an empty file that must exist.
TEST_F(Td0Analysis, EndRecordFirstGivesEmptySizesAndAnEmptyDump) {
    td0::Image image;
    window.dumpWanted = true;
    Analyze(td0::Build(image));
    EXPECT_EQ(lines()[10], "Comment - Absent.");
    EXPECT_EQ(lines()[14], "");
    EXPECT_EQ(
        TrackLines(),
        (Lines{
            "Tracks analyze:", "Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000000",
            "Data Size (Calculating by Real Data Size)-#00000000", "Data Sizes are equal. OK.", "",
            "Data dump saved in file: ", DumpFileName(path), "", "Analyze file complete."}));
    EXPECT_TRUE(HasDump());
    EXPECT_EQ(Dump(), "");
}

// Three records without data come first, by flag 0x10, by flag 0x20 and by N above 7; none gets a
// line or adds to the sizes. Then number 0x65 ends the track early, and the next track must be
// read from the right place even though nine records were announced.
TEST_F(Td0Analysis, RecordNumber65EndsTheTrackAndNoDataRecordsAreSkipped) {
    td0::Image image;
    auto ender = NoDataSector(0x65, 2, 0); // its flags would allow a block
    td0::Track first = MakeTrack(
        0, 0, {NoDataSector(1, 2, 0x10), NoDataSector(2, 2, 0x20), NoDataSector(3, 8, 0), ender});
    first.SecCount = 9; // more records announced than stand before 0x65
    image.tracks = {first, MakeTrack(1, 0, {DataSector(1, 0, 1, 0, Bytes(128, 0x11), 1)})};
    window.dumpWanted = true;
    Analyze(td0::Build(image));
    EXPECT_EQ(
        TrackLines(),
        (Lines{"Tracks analyze:", "C-#00 H-#00 SecNum-#09", "", "Sectors analyze:", "",
               "C-#01 H-#00 SecNum-#01", "",
               "Sectors analyze:", "C-#01 H-#00 S-#01 SecLen-#000080 Data Type: Real", "",
               "Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000080",
               "Data Size (Calculating by Real Data Size)-#00000080", "Data Sizes are equal. OK.",
               "", "Data dump saved in file: ", DumpFileName(path), "", "Analyze file complete."}));
    EXPECT_EQ(Dump(), std::string(128, 0x11));
}

// 100 repeats of a two-byte pattern give 200 bytes, 0xC8, where N of 2 announces 512, 0x200. The
// mismatch is shown as a message and stays out of the report; the analysis goes on to the end, but
// unequal sums rule out the dump. The log does not depend on them.
TEST_F(Td0Analysis, PatternMismatchWarnsAndUnequalSizesSkipTheDump) {
    td0::Image image;
    td0::Sector sector = DataSector(0, 0, 1, 2, Bytes(512, 0));
    sector.block = td0::RepeatBlock(100, 0xAA, 0x55);
    image.tracks = {MakeTrack(0, 0, {sector})};
    window.dumpWanted = true;
    window.logWanted = true;
    Analyze(td0::Build(image));
    EXPECT_EQ(window.messages, Lines{"Несовпадение длины данных и размера сектора"});
    const Lines tail(lines().end() - 8, lines().end());
    EXPECT_EQ(tail, (Lines{"Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000200",
                           "Data Size (Calculating by Real Data Size)-#000000C8",
                           "ATTENTION! Data Sizes ARE NOT EQUAL!", "", "Analyze file complete.", "",
                           "Log saved to file: ", LogFileName(path)}));
    EXPECT_FALSE(HasDump());
    EXPECT_TRUE(HasLog());
}

TEST_F(Td0Analysis, WrongTrackChecksumStopsWithoutLog) {
    td0::Image image;
    image.tracks = {MakeTrack(0, 0, {DataSector(0, 0, 1, 2, Bytes(512, 1))})};
    image.tracks[0].Crc = 0x00;
    // Makes sure that 0x00 really is wrong for this record (count 1, cylinder 0, head 0);
    // otherwise the test would pass a good checksum.
    ASSERT_NE(td0::Crc16(Bytes{1, 0, 0}) & 0xFF, 0x00);
    window.dumpWanted = true;
    window.logWanted = true;
    Analyze(td0::Build(image));
    EXPECT_EQ(TrackLines(), (Lines{"Tracks analyze:", "Attention! Track Checksum - Wrong!",
                                   "Analyze file stopped."}));
    // Stopping in the middle of the tracks must still close the window's update bracket.
    EXPECT_EQ(window.updateDepth, 0);
    EXPECT_FALSE(HasLog());
    EXPECT_FALSE(HasDump());
}

// Each stop shows a different amount of the report: a wrong signature ends it after three lines, a
// wrong header checksum after the 13 that include the header values. Neither writes a log,
// although one is wanted.
TEST_F(Td0Analysis, HeaderStops) {
    struct Case {
        const char* name;
        Bytes image;
        Lines last; // the lines after line 2, or after line 12
        std::size_t keep;
    };
    Bytes badSignature = td0::Build(td0::Image{});
    badSignature[1] = 'X';
    td0::Image badCrc;
    badCrc.HeaderCrc = 0x1234;
    const std::vector<Case> cases = {
        {"signature",
         badSignature,
         {"Not Teledisk Image file - Teledisk signature wrong!", "Analyze file stopped."},
         3},
        {"header CRC",
         td0::Build(badCrc),
         {"Attention! Header Checksum - Wrong!", "Analyze file stopped."},
         13},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        window.logWanted = true;
        Analyze(test.image);
        // The window is not replaced between the cases, so the exact count also shows that the
        // second analysis cleared the first report.
        ASSERT_EQ(lines().size(), test.keep + 2);
        EXPECT_EQ(lines()[1], "Teledisk file detected.");
        EXPECT_EQ(Lines(lines().begin() + static_cast<std::ptrdiff_t>(test.keep), lines().end()),
                  test.last);
        EXPECT_FALSE(HasLog());
    }
}

// Four bytes are less than the twelve-byte header, and such a file is reported like a missing one.
// This is decided before the report is cleared, so the earlier line "kept" survives.
TEST_F(Td0Analysis, MissingOrTinyFileAddsTwoLinesToTheKeptReport) {
    window.AddLine("kept");
    Analyze(Bytes{'T', 'D', 0, 0});
    EXPECT_EQ(lines(), (Lines{"kept", path + " - Not found!", "Analyze file stopped."}));
    EXPECT_EQ(window.clears, 0);
}

// The versions 20, 21 and 22 show that 21 alone has a name, and the drive types step outside 1 to
// 4 on both sides. Of the flags only the top bit counts: 0x7F has all others set and still means
// no comment.
TEST_F(Td0Analysis, HeaderValueLines) {
    struct Case {
        std::uint8_t version, drive, flags;
        Lines expected; // lines 7, 9 and 10
    };
    const std::vector<Case> cases = {
        {0x15,
         1,
         0x80,
         {"Teledisk Version - 2.11 - 2.16", "DiskDrive Type - 360K.", "Comment - Present."}},
        {0x14,
         2,
         0x7F,
         {"Teledisk Version - unknown.", "DiskDrive Type - 1.2M.", "Comment - Absent."}},
        {0x16,
         4,
         0xFF,
         {"Teledisk Version - unknown.", "DiskDrive Type - 1.44M.", "Comment - Present."}},
        {0x00,
         0,
         0x00,
         {"Teledisk Version - unknown.", "DiskDrive Type - unknown.", "Comment - Absent."}},
        {0x15,
         5,
         0x00,
         {"Teledisk Version - 2.11 - 2.16", "DiskDrive Type - unknown.", "Comment - Absent."}},
    };
    for (const auto& test : cases) {
        td0::Image image;
        image.Version = test.version;
        image.DriveType = test.drive;
        image.Flags = test.flags;
        // The comment must really be in the data area when the flag announces it, since the
        // analysis will read it there. Month 11 is December, as months count from 0.
        if (test.flags & 0x80) image.comment = td0::Comment{99, 11, 31, 23, 59, 0, {}, {}};
        Analyze(td0::Build(image));
        ASSERT_GT(lines().size(), 16u);
        EXPECT_EQ((Lines{lines()[7], lines()[9], lines()[10]}), test.expected);
        if (test.flags & 0x80) {
            EXPECT_EQ(lines()[15], "Comment Date/Time - 1999.12.31 23:59:00");
            // A comment without text still gives one line, holding just the byte order mark.
            EXPECT_EQ(lines()[17], Bom);
        }
    }
}

// The data area ends inside an item: a fixed-size item cut short ends the walk as
// the end record does; a payload cut short is an error that ends the analysis.
TEST_F(Td0Analysis, DataAreaEndingInsideAnItem) {
    td0::Image image;
    image.EndRecord = false;
    // Adds a matching checksum, so that the walk gets past the track record and fails at the item
    // the case is about.
    const auto trackHead = [](std::uint8_t count) {
        const Bytes head = {count, 0, 0};
        return Join({head, {static_cast<std::uint8_t>(td0::Crc16(head))}});
    };
    // Cylinder 0, head 0, sector 1, N of 2, flags 0: a record that a data block must follow.
    const Bytes sector = {0, 0, 1, 2, 0, 0};
    struct Case {
        const char* name;
        Bytes area;
        bool completes;
        const char* error = ""; // its reason; offsets count in the unpacked data
    };
    // Offsets add up from the pieces: 4 bytes of track record, 6 of sector record, 2 of length and
    // 1 of encoding put a raw payload at 13. Its length 0x10 includes the encoding byte, so 15
    // bytes are wanted and 2 are there. In a run the two-byte head moves this to 15, and a
    // pattern's size is a power of two: 3 means 8 bytes.
    const std::vector<Case> cases = {
        {"track record", {2, 0}, true},
        {"sector record", Join({trackHead(2), {0, 0, 1}}), true},
        {"block length", Join({trackHead(1), sector, {0x10}}), true},
        {"encoding byte", Join({trackHead(1), sector, {0x10, 0}}), true},
        {"repeat count and pattern", Join({trackHead(1), sector, {5, 0, 1, 0, 1}}), true},
        {"run head", Join({trackHead(1), sector, {0x10, 0, 2, 0, 1, 9, 0}}), true},
        {"raw payload", Join({trackHead(1), sector, {0x10, 0, 0, 1, 2}}), false,
         "(15 bytes needed at offset 13 of the unpacked data, 2 bytes left)"},
        {"raw block of length 0", Join({trackHead(1), sector, {0, 0, 0, 1, 2}}), false,
         "a raw data block of length 0"},
        {"literal run", Join({trackHead(1), sector, {0x10, 0, 2, 0, 9, 1}}), false,
         "(9 bytes needed at offset 15 of the unpacked data, 1 byte left)"},
        {"pattern run", Join({trackHead(1), sector, {0x10, 0, 2, 3, 9, 1}}), false,
         "(8 bytes needed at offset 15 of the unpacked data, 1 byte left)"},
        {"comment text",
         {},
         false,
         "(1 byte needed at offset 12 of the unpacked data, 0 bytes left)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        window = {};
        window.dumpWanted = true;
        window.logWanted = true;
        image.tail = test.area;
        image.comment.reset();
        // This case lies in the comment, not in the tracks: five bytes of text are announced and
        // two stored. The missing third byte would stand at 10 + 2 = 12.
        if (std::string(test.name) == "comment text")
            image.comment = td0::Comment{95, 0, 1, 0, 0, 0, {'a', 'b'}, 5};
        // A name of its own gives each case its own dump and log files, so one left by an earlier
        // case cannot be mistaken for this one's.
        Analyze(td0::Build(image), std::string(test.name) + ".td0");
        EXPECT_EQ(window.updateDepth, 0);
        EXPECT_EQ(window.errors.size(), test.completes ? 0u : 1u);
        const bool complete =
            std::find(lines().begin(), lines().end(), "Analyze file complete.") != lines().end();
        EXPECT_EQ(complete, test.completes);
        // An error ends the analysis by an exception, and the "stopped" line belongs to the other
        // kind of ending.
        EXPECT_NE(lines().back(), "Analyze file stopped.");
        EXPECT_EQ(HasLog(), test.completes);
        if (!test.completes) {
            EXPECT_FALSE(HasDump());
            ASSERT_EQ(window.errors.size(), 1u);
            EXPECT_NE(window.errors[0].find(test.error), std::string::npos) << window.errors[0];
        }
    }
}

// For this image the dump's file name is the image's own. The analysis runs to the size verdict,
// then reports an error in place of writing, and the file must keep its bytes.
TEST_F(Td0Analysis, ImageNamedLikeItsDumpIsNeverOverwritten) {
    td0::Image image;
    image.tracks = {MakeTrack(0, 0, {DataSector(0, 0, 1, 0, Bytes(128, 1))})};
    const Bytes bytes = td0::Build(image);
    window.dumpWanted = true;
    Analyze(bytes, "disk.xdi");
    EXPECT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(ReadBytes(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(lines().back(), "Data Sizes are equal. OK.");
}

TEST_F(Td0Analysis, HugeRepeatBlocksAreCountedWithoutHoldingTheirBytes) {
    // 200 blocks of 7 bytes standing for 128 KB each: 25 MB that only the dump needs.
    td0::Image image;
    std::vector<td0::Sector> sectors;
    for (int r = 0; r < 200; ++r) {
        // The record starts as one without data, but flags 0 and N of 7 make the analysis expect
        // the block attached next. Numbers stay within 1 to 50, clear of 0x65.
        td0::Sector sector = NoDataSector(static_cast<std::uint8_t>(1 + r % 50), 7, 0);
        sector.block = td0::RepeatBlock(0xFFFF, 1, 2);
        sectors.push_back(sector);
    }
    image.tracks = {MakeTrack(0, 0, sectors)};
    Analyze(td0::Build(image));
    // Every block is a mismatch, 131070 bytes against the 16384 that N of 7 announces, so there is
    // one message for each sector.
    EXPECT_EQ(window.messages.size(), 200u);
    // 200 * 131070 is 26214000, or 0x18FFE70. Real sizes are summed from the repeat counts.
    EXPECT_EQ(lines()[lines().size() - 4], "Data Size (Calculating by Real Data Size)-#018FFE70");
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

TEST_F(Td0Analysis, DumpReadsSectorDataAsOneStreamWhenBlockLengthsDiffer) {
    // Sector 2 expands to 510 bytes, sector 1 to 514: the sums agree, so the dump
    // takes 512 bytes at a time from the bytes in file order, then sorts.
    const Bytes a = PatternBytes(510, 21);
    const Bytes pattern = PatternBytes(16, 22);
    const Bytes literal = PatternBytes(18, 23);
    Bytes b;
    // 31 patterns of 16 bytes and 18 literal bytes make 496 + 18 = 514.
    for (int i = 0; i < 31; ++i) b.insert(b.end(), pattern.begin(), pattern.end());
    b.insert(b.end(), literal.begin(), literal.end());
    td0::Sector first = DataSector(0, 0, 2, 2, a);
    td0::Sector second = DataSector(0, 0, 1, 2, b);
    // The same bytes stored as runs: 4 stands for a pattern of 2^4 = 16 bytes repeated 31 times,
    // and 0 marks a literal run of 18.
    second.block = td0::RunBlock({{4, 31, pattern}, {0, 18, literal}});
    td0::Image image;
    image.tracks = {MakeTrack(0, 0, {first, second})};
    window.dumpWanted = true;
    Analyze(td0::Build(image));
    ASSERT_TRUE(window.errors.empty()) << window.errors.front();
    const Bytes stream = Join({a, b});
    const std::string inFileOrder(stream.begin(), stream.end());
    // Sector 2 takes the first 512 bytes of the stream, the last two of them from the other block,
    // and sector 1 the rest. Sorting by number then puts the second half in front.
    EXPECT_EQ(Dump(), inFileOrder.substr(512) + inFileOrder.substr(0, 512));
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

// 13-byte records that each expand to 16 KB: a small file claiming a dump of over 64 MiB
// (254 records a track, as a count of 255 marks the end).
TEST_F(Td0Analysis, ADumpFarLargerThanAnyDiskIsNotWritten) {
    td0::Image image;
    for (std::uint8_t cyl = 0; cyl < 18; ++cyl) {
        std::vector<td0::Sector> sectors;
        for (int r = 0; r < 254; ++r) {
            const auto id = static_cast<std::uint8_t>(r < 0x65 ? r : r + 1); // 0x65 ends a list
            sectors.push_back(DataSector(cyl, 0, id, 7, Bytes(16384, 0xE5), 1));
        }
        image.tracks.push_back(MakeTrack(cyl, 0, std::move(sectors)));
    }
    window.dumpWanted = window.logWanted = true;
    Analyze(td0::Build(image));
    ASSERT_TRUE(window.errors.empty()) << window.errors.front();
    const auto& all = lines();
    const auto verdict = std::find(all.begin(), all.end(), "Data Sizes are equal. OK.");
    ASSERT_NE(verdict, all.end());
    EXPECT_EQ(*(verdict + 1), "");
    // The refusal stands where the dump's file name would, and the analysis still completes and
    // writes its log.
    EXPECT_EQ(*(verdict + 2), DumpTooLarge);
    EXPECT_EQ(*(verdict + 4), "Analyze file complete.");
    EXPECT_FALSE(HasDump());
    EXPECT_TRUE(HasLog());
}

// The bound is the largest dump written: 4096 sectors of 16 KB make exactly 64 MiB, and
// one more sector of 128 bytes is too much.
TEST_F(Td0Analysis, ADumpOfExactlyTheBoundIsWrittenAndOneSectorMoreIsNot) {
    constexpr std::size_t Bound = std::size_t{64} << 20;
    for (const bool oneMore : {false, true}) {
        SCOPED_TRACE(oneMore ? "one sector more" : "exactly the bound");
        td0::Image image;
        for (std::uint8_t cyl = 0; cyl < 32; ++cyl) {
            std::vector<td0::Sector> sectors;
            for (int r = 0; r < 128; ++r) {
                const auto id = static_cast<std::uint8_t>(r < 0x65 ? r : r + 1); // 0x65 ends a list
                sectors.push_back(DataSector(cyl, 0, id, 7, Bytes(16384, 0xE5), 1));
            }
            image.tracks.push_back(MakeTrack(cyl, 0, std::move(sectors)));
        }
        if (oneMore)
            image.tracks.push_back(MakeTrack(32, 0, {DataSector(32, 0, 1, 0, Bytes(128, 0x5A))}));
        window.ClearReport();
        window.dumpWanted = true;
        // A different file name for each round keeps the first round's dump from being found in
        // the second.
        Analyze(td0::Build(image), oneMore ? "more.td0" : "bound.td0");
        ASSERT_TRUE(window.errors.empty()) << window.errors.front();
        // Sixteen times 4 MiB is 64 MiB, so a file below that size cannot lift the bound above the
        // floor.
        ASSERT_LT(common::FileSize(path), std::int64_t{4} << 20); // so the bound is the floor's
        const auto& all = lines();
        EXPECT_EQ(std::count(all.begin(), all.end(), DumpTooLarge), oneMore ? 1 : 0);
        ASSERT_EQ(HasDump(), !oneMore);
        if (oneMore) continue;
        const std::string dump = Dump();
        EXPECT_EQ(dump.size(), Bound);
        // Looks for any byte other than the fill, which checks 64 MiB without building a second
        // copy to compare.
        EXPECT_EQ(dump.find_first_not_of('\xE5'), std::string::npos);
    }
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

constexpr std::uint64_t Floor = std::uint64_t{64} << 20;

// A few KB (LZW) or 1.5 MB (LZHUF) that decode past the bound: decoding stops
// there, before any track is read.
TEST_F(Td0Analysis, DecompressionBombsStopAtTheBound) {
    for (const bool lzw : {true, false}) {
        SCOPED_TRACE(lzw ? "LZW" : "LZHUF");
        const Bytes image = td0::ZeroTracks(Floor + 4, lzw);
        ASSERT_LT(image.size() * 16, Floor); // the 64 MiB floor is the bound
        window.dumpWanted = window.logWanted = true;
        Analyze(image);
        ASSERT_TRUE(window.errors.empty()) << window.errors.front();
        // From the blank line behind the header checksum to the end: no "depacking complete", no
        // track heading and no size lines.
        EXPECT_EQ(Lines(lines().begin() + 14, lines().end()),
                  (Lines{"", lzw ? "LZW depacking." : "LZSS depacking.",
                         "ATTENTION! Unpacked data too large - analysis stopped!",
                         "Analyze file stopped."}));
        EXPECT_FALSE(HasDump());
        EXPECT_FALSE(HasLog());
    }
}

// Four tracks, of which one has data. The others must not leave empty rows behind, or the rows
// would no longer line up with the tracks that the dump sorts.
TEST_F(Td0Analysis, TracksWithoutDataSectorsKeepNoRowsForTheDump) {
    td0::Image image;
    image.tracks = {MakeTrack(0, 0, {}), MakeTrack(0, 1, {NoDataSector(1, 2, 0x10)}),
                    MakeTrack(1, 0, {DataSector(1, 0, 2, 0, Bytes(128, 2))}), MakeTrack(1, 1, {})};
    window.dumpWanted = true;
    Analyze(td0::Build(image));
    EXPECT_EQ(sectorIds, (std::vector<std::vector<std::uint8_t>>{{2}}));
    EXPECT_EQ(Dump(), std::string(128, 2));
}

// Counts the report's bytes and keeps its last lines: a report of millions of
// lines is never held.
class CountingWindow : public WindowWithoutBars {
  public:
    bool dumpWanted = true, logWanted = true;
    std::uint64_t bytes = 0;
    Lines last;
    std::vector<std::string> errors;
    int updateDepth = 0;
    bool saved = false;

    void ClearReport() override {}
    void AddLine(std::string_view text) override {
        // Two bytes are added for the line's end, so that the sum matches the size of the report
        // as text.
        bytes += text.size() + 2;
        // Three lines are enough to see how the report ended: here the blank or track line before
        // the stop, then the two stop lines.
        if (last.size() == 3) last.erase(last.begin());
        last.emplace_back(text);
    }
    void TakeBackLines(std::size_t) override {}
    void BeginUpdate() override { ++updateDepth; }
    void EndUpdate() override { --updateDepth; }
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view text) override { errors.emplace_back(text); }
    void SaveReport(const std::string&) override { saved = true; }
    bool IsDumpWanted() const override { return dumpWanted; }
    bool IsLogWanted() const override { return logWanted; }
    void SetDumpWanted(bool wanted) override { dumpWanted = wanted; }
    void SetLogWanted(bool wanted) override { logWanted = wanted; }
};

// 6 KB of LZW standing for 2 million empty tracks: 46 report bytes for 4 bytes
// of data area, 96 MB of report in all.
TEST_F(Td0Analysis, AReportPastItsBoundStopsTheAnalysis) {
    path = folder.File("empty.td0");
    // Zeros read as tracks with no sectors, four bytes each. One such track writes "C-#00 H-#00
    // SecNum-#00", a blank line, "Sectors analyze:" and another blank line, with line ends 24 + 2
    // + 18 + 2 = 46 bytes.
    const Bytes image = td0::ZeroTracks(3841 * 3842 / 2 + 255 * 3841, true);
    imagebuilder::WriteFile(path, image);
    CountingWindow counting;
    const DropResult result = FormDropFiles(counting, {path});
    EXPECT_TRUE(counting.errors.empty());
    EXPECT_EQ(result.Outcome, DropOutcome::Stopped);
    EXPECT_EQ(result.Detail, ReportTooLargeLine);
    EXPECT_EQ(counting.last[1], "ATTENTION! Report too large - analysis stopped!");
    EXPECT_EQ(counting.last[2], "Analyze file stopped.");
    // The two closing lines come on top of the bound, as the reader must still be told why the
    // report ends.
    const std::uint64_t stopLines = ReportTooLargeLine.size() + 2 + StoppedLine.size() + 2;
    EXPECT_LE(counting.bytes, Floor + stopLines);
    // The lower limit shows that the stop comes at the bound and not long before it: less than 100
    // bytes may be left unused.
    EXPECT_GT(counting.bytes, Floor - 100);
    EXPECT_EQ(counting.updateDepth, 0);
    EXPECT_FALSE(counting.saved);
    EXPECT_FALSE(HasDump());
    EXPECT_FALSE(HasLog());

    // Under the bound the same tracks are reported to the end, with an empty dump.
    imagebuilder::WriteFile(path, td0::ZeroTracks(4 * 1000, true));
    CountingWindow fits;
    EXPECT_EQ(FormDropFiles(fits, {path}).Outcome, DropOutcome::Handled);
    EXPECT_TRUE(fits.saved);
    EXPECT_EQ(Dump(), "");
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

// Cylinder 80 of a sound image of a Casio disk: on both heads a first sector
// numbered 0x65 with a data block, then a sector of 2048 bytes. The block's
// first four bytes are no track record.
td0::Image Casio(const Bytes& first, const Bytes& second, std::optional<std::uint8_t> count = {}) {
    td0::Image image;
    image.Heads = 2;
    for (std::uint8_t head = 0; head < 2; ++head) {
        td0::Sector numbered65 = DataSector(0x50, head, 0x65, 4, first);
        // Bit 0x40 is not among those that mean a record without data, so the block is still read.
        numbered65.Flags = 0x40;
        td0::Track track =
            MakeTrack(0x50, head, {numbered65, DataSector(0x50, head, 1, 4, second)});
        track.SecCount = count;
        image.tracks.push_back(track);
    }
    return image;
}

// Number 0x65 usually ends a track's list, but a disk can have a real sector of that number. The
// analysis tells them apart by the bytes that follow: if they pass as a track record the list is
// over, otherwise they are the sector's block.
TEST_F(Td0Analysis, SectorNumbered65IsReadWhereTheNextBytesAreNoTrackRecord) {
    Bytes first = PatternBytes(2048, 31);
    const Bytes second = PatternBytes(2048, 32);
    // The block head 01 08 00 and the first data byte, taken as a track record,
    // must not pass its checksum.
    first[0] = static_cast<std::uint8_t>(td0::Crc16(Bytes{0x01, 0x08, 0x00}) + 1);
    window.dumpWanted = true;
    Analyze(td0::Build(Casio(first, second)));
    ASSERT_TRUE(window.errors.empty()) << window.errors.front();
    Lines expected = {"Tracks analyze:"};
    for (const std::string head : {"00", "01"})
        expected.insert(expected.end(),
                        {"C-#50 H-#" + head + " SecNum-#02", "", "Sectors analyze:",
                         "C-#50 H-#" + head + " S-#65 SecLen-#000800 Data Type: Real",
                         "C-#50 H-#" + head + " S-#01 SecLen-#000800 Data Type: Real", ""});
    expected.insert(
        expected.end(),
        {"Data Size (Calculating by Num of Trk, Secs and SecSize)-#00002000",
         "Data Size (Calculating by Real Data Size)-#00002000", "Data Sizes are equal. OK.", "",
         "Data dump saved in file: ", DumpFileName(path), "", "Analyze file complete."});
    EXPECT_EQ(TrackLines(), expected);
    // Sector 1 comes before 0x65 in number order, on each head, though it stands behind it in the
    // file.
    const Bytes dump = Join({second, first, second, first});
    EXPECT_EQ(Dump(), std::string(dump.begin(), dump.end()));

    // Where the count says 0x65 is the last record, the rule stands: the block is
    // taken as the next track record, and its checksum stops the analysis.
    Analyze(td0::Build(Casio(first, second, 1)));
    EXPECT_EQ(TrackLines(),
              (Lines{"Tracks analyze:", "C-#50 H-#00 SecNum-#01", "", "Sectors analyze:", "",
                     "Attention! Track Checksum - Wrong!", "Analyze file stopped."}));
}

// Two more endings that confirm 0x65 as the end of a list: the end record right behind it, and a
// data area with too few bytes left for any track record. Five records are announced, so the count
// alone would ask for more.
TEST_F(Td0Analysis, SectorNumbered65EndsTheListWhereTheFileAgrees) {
    const td0::Sector data = DataSector(0, 0, 1, 0, Bytes(128, 7));
    const td0::Sector ender = NoDataSector(0x65, 0, 0); // its flags would allow a block
    struct Case {
        const char* what;
        td0::Image image;
        Lines sectors; // the sector lines of the walk
    };
    td0::Image endRecord; // the end record follows
    endRecord.tracks = {MakeTrack(0, 0, {data, ender})};
    endRecord.tracks[0].SecCount = 5;
    td0::Image fileEnds = endRecord; // the file ends two bytes on
    fileEnds.EndRecord = false;
    // Two bytes, where a track record needs four.
    fileEnds.tail = {0x01, 0x02};
    const Lines one = {"C-#00 H-#00 S-#01 SecLen-#000080 Data Type: Real"};
    for (const auto& test : {Case{"end record", endRecord, one}, Case{"file end", fileEnds, one}}) {
        SCOPED_TRACE(test.what);
        Analyze(td0::Build(test.image));
        ASSERT_TRUE(window.errors.empty()) << window.errors.front();
        Lines expected = {"Tracks analyze:", "C-#00 H-#00 SecNum-#05", "", "Sectors analyze:"};
        expected.insert(expected.end(), test.sectors.begin(), test.sectors.end());
        expected.insert(expected.end(),
                        {"", "Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000080"});
        const Lines walk = TrackLines();
        ASSERT_GE(walk.size(), expected.size());
        // Compares the first seven lines: four of heading, the single sector line, the blank line
        // and the announced size of 128 bytes.
        EXPECT_EQ(Lines(walk.begin(), walk.begin() + 7), expected);
    }
}

// 2^18 sectors of 16 KB whose blocks hold nothing: 2^32 bytes claimed, none found. Both
// 32-bit sums are 0 and the report calls them equal, but there is nothing to dump.
TEST_F(Td0Analysis, SizesEqualOnlyModulo32BitsGiveNoDump) {
    td0::Geometry geometry;
    geometry.cylinders = 1024;
    geometry.heads = 2;
    geometry.sectors = 128;
    geometry.N = 7;
    geometry.encoding = 3;
    geometry.same = true;
    window.dumpWanted = window.logWanted = true;
    Analyze(td0::Build(td0::Regular(geometry)));
    ASSERT_TRUE(window.errors.empty()) << window.errors.front();
    // The line behind the verdict and its blank is the completion line, so neither a dump's name
    // nor a refusal appears.
    EXPECT_EQ(
        Lines(lines().end() - 8, lines().end()),
        (Lines{"Data Size (Calculating by Num of Trk, Secs and SecSize)-#00000000",
               "Data Size (Calculating by Real Data Size)-#00000000", "Data Sizes are equal. OK.",
               "", "Analyze file complete.", "", "Log saved to file: ", LogFileName(path)}));
    EXPECT_FALSE(HasDump());
    EXPECT_TRUE(HasLog());
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

// Every sector of the dump against the CRC byte Teledisk itself stored in the sector's
// record: a check by the image's own sums rather than by values from our output.
TEST_F(Td0Analysis, RealTeledisk105DumpMatchesEachSectorsStoredCrc) {
    const std::string sample = std::string(SHARED_FIXTURES) + "/teledisk-1.05-advanced.td0";
    Bytes image;
    {
        const common::testing::OnDisk disk;
        REQUIRE_SAMPLE_FILE(sample);
        image = imagebuilder::ReadFile(sample);
    }
    window.dumpWanted = true;
    Analyze(image);
    ASSERT_TRUE(window.errors.empty()) << window.errors.front();
    const std::string dump = Dump();

    // The records, walked here by their layout: per track a count, cylinder, head and
    // checksum; per sector C, H, R, N, flags and the CRC's low byte, then the data block.
    std::vector<std::uint8_t> area;
    // The header's twelve bytes are never packed; the LZW stream starts behind them.
    LzwDecode(std::span(image).subspan(12), area);
    std::size_t at = 0;
    // The top flag bit announces a comment: ten bytes of header, with the text's length at offsets
    // 2 and 3, low byte first. Without it the tracks start at 0.
    if (image[7] & 0x80) at = 10 + (area[2] | area[3] << 8);
    std::size_t dumped = 0, checked = 0;
    while (at < area.size() && area[at] != 0xFF) {
        const int count = area[at];
        at += 4;
        struct Stored {
            std::uint8_t R, N, Crc;
        };
        std::vector<Stored> track;
        for (int s = 0; s < count; ++s, at += 6) {
            const std::uint8_t* record = &area[at];
            // The loop's own step still adds 6 after this, which moves past the record; without a
            // block nothing else has to be skipped.
            if ((record[4] & 0x30) != 0 || record[3] > 7) continue;
            track.push_back({record[2], record[3], record[5]});
            // The record's six bytes are not yet counted here, so the length word is at 6 and 7.
            // This adds the word and the block, and the loop adds the record.
            at += 2 + static_cast<std::size_t>(area[at + 6] | area[at + 7] << 8);
        }
        // The dump holds each track's sectors by their numbers.
        std::stable_sort(track.begin(), track.end(),
                         [](const Stored& a, const Stored& b) { return a.R < b.R; });
        for (const auto& sector : track) {
            // N of 2 gives 512 bytes. Records with N above 7 were left out above, so the largest
            // size is 16384.
            const std::size_t size = std::size_t{128} << sector.N;
            // Stops the test before the checksum could read past the end of a dump that is too
            // short.
            ASSERT_LE(dumped + size, dump.size());
            const auto* data = reinterpret_cast<const std::uint8_t*>(dump.data()) + dumped;
            EXPECT_EQ(static_cast<std::uint8_t>(td0::Crc16(data, size)), sector.Crc)
                << "sector " << int{sector.R} << " at " << dumped;
            dumped += size;
            ++checked;
        }
    }
    // Together with the count below this rules out a dump with extra bytes at its end, or a walk
    // that stopped early with all its sums right.
    EXPECT_EQ(dumped, dump.size());
    EXPECT_EQ(checked, 738u); // 41 cylinders of two sides, nine sectors each
}

} // namespace
} // namespace sectorscope
