/*
 * Checks that a disk image can be rebuilt from the log and sector dump that its analysis produced.
 * Each test builds an image in memory and, as a rule, lets Analyse write it, drop it and move it
 * aside. Then it drops the log, often after editing the log or the dump, and compares the rebuilt
 * file, the report and the folder with what is expected. The dump holds sectors in ID order while
 * the image holds them in list order, so many expected offsets depend on that reordering.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/file_system.h"
#include "common/report_text.h"
#include "sectorscope/testing/dsk_support.h"
#include "sectorscope/dsk/dsk_analysis.h"

using namespace dsktest;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using sectorscope::DropOutcome;

namespace {

// Analyses `bytes` as folder/x.dsk with dump and log, then moves the image
// away to x.orig so that dropping x.log rebuilds x.dsk.
struct Analysed {
    TempFolder folder;
    // The first three are paths inside the folder; original holds the image's bytes themselves,
    // for comparison after the file has moved.
    std::string image, log, dump, original;
};

// Fills the caller's struct through a reference because the ASSERT macros only compile in a
// function returning void.
void Analyse(Analysed& a, const std::string& bytes) {
    a.image = a.folder.File("x.dsk");
    a.log = a.folder.File("x.log");
    a.dump = a.folder.File("x.xdi");
    a.original = bytes;
    WriteBytes(a.image, bytes);
    const auto drop = DropFile(a.image);
    // The log's path as the last report line shows that the analysis ran to its end, so the log
    // and dump can serve as input for the rebuild.
    ASSERT_EQ(drop.Report().back(), a.log);
    // With x.dsk gone, an x.dsk found later can only come from the rebuild or from a test that
    // wrote it on purpose.
    common::testing::RenameFile(a.image, a.folder.File("x.orig"));
}

// Every line gets its CR LF, the last one included, so an edited log keeps the line form of a text
// file.
void SaveLog(const Analysed& a, const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    WriteBytes(a.log, text);
}

// The rebuilt image ends with its last written byte; the original may have zeros after it.
void ExpectSameImage(const std::string& rebuilt, const std::string& original) {
    // This must hold first: the comparisons below use the rebuilt size as a position in the
    // original, and substr throws when the position lies beyond the end.
    ASSERT_LE(rebuilt.size(), original.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary images.
    EXPECT_TRUE(rebuilt == original.substr(0, rebuilt.size()));
    EXPECT_EQ(original.find_first_not_of('\0', rebuilt.size()), std::string::npos);
}

} // namespace

// The cases vary what can upset the order or the offsets: IDs out of order or repeated, tracks
// without data and sides of unequal size. The last case has 103 x 2 = 206 tracks; the size table
// starts at 0x34 of a 256-byte header, which has room for 204 entries, so two fall outside it.
TEST(DskRebuild, RoundTripsGiveBackTheSameValuesAndData) {
    const struct {
        const char* what;
        bool extended;
        Keys keys;
    } cases[] = {
        {"plain 40 x 1 x 9 x 512", false, {{"tracks", "40"}}},
        {"interleaved and equal IDs",
         false,
         {{"tracks", "3"}, {"sectors", "6"}, {"ids", "C1,C6,C2,C7,C2,C1"}, {"filler", "0x00"}}},
        {"extended, unformatted between formatted, two sides of differing sizes",
         true,
         {{"tracks", "4"},
          {"sides", "2"},
          {"sectors", "4"},
          {"side1sectors", "2"},
          {"ids", "C1,C6,C2,C7"},
          {"unformatted", "1,2,4"}}},
        {"extended, every rate and mode, odd sizes padded",
         true,
         {{"tracks", "2"}, {"sectors", "3"}, {"size", "0"}, {"rate", "3"}, {"mode", "0"}}},
        {"extended, more than 204 size table entries",
         true,
         {{"tracks", "103"}, {"sides", "2"}, {"sectors", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analysed a;
        Analyse(a, Build(c.extended, c.keys));
        // Dump and log are read before the drop so that the checks at the end can show that the
        // rebuild only read them.
        const std::string dump = ReadBytes(a.dump);
        const std::string log = ReadBytes(a.log);
        const auto drop = DropFile(a.log);
        ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled) << drop.result.Detail;
        const Lines& report = drop.Report();
        ASSERT_GE(report.size(), 4u);
        EXPECT_EQ(Lines(report.end() - 4, report.end()),
                  (Lines{"DSK file recovering complete!", "", "DSK file saved as: ", a.image}));
        ExpectSameImage(ReadBytes(a.image), a.original);
        EXPECT_EQ(ReadBytes(a.dump), dump);
        EXPECT_EQ(ReadBytes(a.log), log);
        EXPECT_TRUE(drop.window.messages.empty());
    }
}

// The first eight characters decide whether an image is recognised, and case counts: "MV - CPC"
// alone is enough, while "MV - CP" and "MV - CPc" are refused. A line break in the signature
// becomes a new report line, so one at the very end gives an empty last line.
TEST(DskRebuild, SignatureVariantsAreReportedAndGivenBackByteForByte) {
    const struct {
        std::string signature; // the image's 34 bytes, zero-padded
        Lines shown;           // the analysis' signature lines; none: not a DSK image
    } cases[] = {
        {"MV - CPCEMU Disk-File\r\nDisk-Info\r\n",
         {"Signature: MV - CPCEMU Disk-File", "Disk-Info", ""}},
        {"MV - CPC Disk-File\r\nCNGSOFT's LZ3P",
         {"Signature: MV - CPC Disk-File", "CNGSOFT's LZ3P"}},
        {"MV - CPC", {"Signature: MV - CPC"}},
        {"MV - CPC disk image without breaks", {"Signature: MV - CPC disk image without breaks"}},
        {"MV - CP", {}},
        {"MV - CPc Disk-File\r\nDisk-Info\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        const std::string bytes =
            Build(false, {{"tracks", "2"}, {"sectors", "2"}, {"signature", c.signature}});
        std::string signature = c.signature;
        // The field is fixed at 34 bytes; shorter signatures are filled with zeros here just as
        // the builder is expected to do.
        signature.resize(34, '\0');
        ASSERT_EQ(bytes.substr(0, 34), signature);
        if (c.shown.empty()) {
            TempFolder folder;
            const auto image = folder.File("x.dsk");
            WriteBytes(image, bytes);
            const auto drop = DropFile(image);
            EXPECT_EQ(drop.Report(), (Lines{"Analyze file: " + image, "Unknown file format!",
                                            "Analyze file stopped."}));
            // An unknown format must leave neither a log nor a dump behind, even though both were
            // asked for.
            EXPECT_EQ(folder.Entries(), Lines{"x.dsk"});
            continue;
        }
        Analysed a;
        Analyse(a, bytes);
        const Lines log = common::LoadLines(a.log);
        ASSERT_GE(log.size(), 3 + c.shown.size());
        EXPECT_EQ(log[1], "DSK file detected.");
        // The signature starts at index 3 of the log and takes as many lines as it has parts,
        // which moves the creator line down by the same number.
        EXPECT_EQ(
            Lines(log.begin() + 3, log.begin() + 3 + static_cast<std::ptrdiff_t>(c.shown.size())),
            c.shown);
        EXPECT_EQ(log[3 + c.shown.size()], "Creator: imagebuilder");

        const auto drop = DropFile(a.log);
        ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled) << drop.result.Detail;
        const Lines& report = drop.Report();
        // The rebuild echoes the signature with ":=" in place of ": ". The label "Signature: " is
        // 11 characters long, so substr(11) leaves the bare text; continuation lines are echoed
        // unchanged and compared from the second one on.
        const auto echo =
            std::find(report.begin(), report.end(), "Signature:=" + c.shown[0].substr(11));
        ASSERT_NE(echo, report.end());
        EXPECT_TRUE(std::equal(c.shown.begin() + 1, c.shown.end(), echo + 1));
        const std::string rebuilt = ReadBytes(a.image);
        EXPECT_EQ(rebuilt.substr(0, 34), signature);
        ExpectSameImage(rebuilt, a.original);
    }
    // The builder's escapes, as a signature is given on a command line.
    EXPECT_EQ(Build(false, {{"signature", "MV - CPC\\r\\n\\x41\\\\"}}).substr(0, 13),
              std::string("MV - CPC\r\nA\\\0", 13));
}

// Compares the whole report line by line, so a change in wording, order or blank lines shows up
// here. Each formatted track has one 256-byte sector, and with the #100 byte info block that makes
// the table value #0200.
TEST(DskRebuild, ExtendedReportEchoesEveryValueInTheAnalysisForm) {
    Analysed a;
    Analyse(a, Build(true, {{"tracks", "3"},
                            {"sectors", "1"},
                            {"size", "1"},
                            {"rate", "2"},
                            {"mode", "1"},
                            {"unformatted", "1"}}));
    const auto drop = DropFile(a.log);
    // Builds the block expected for one formatted track. The leading "0" makes a two-digit number
    // only for tracks 0 to 9.
    auto track = [](int t) {
        const std::string n = "0" + std::to_string(t);
        return Lines{"",
                     "H-#00 T-#" + n + ":",
                     "Track signature - OK!",
                     "TrkNo: #" + n,
                     "SideNo: #00",
                     "Date Rate: High Density",
                     "Recording mode: FM",
                     "SecSize: #00000100",
                     "SecNo: #01",
                     "GAP#3 length: #4E",
                     "Filler: #E5",
                     "Sectors Info:",
                     "C-#" + n + " H-#00 Id-#C1 Len-#0100 ST1-00000000 ST2-00000000 RealLen-#0100"};
    };
    Lines expected = {"Image file recovering from .xdi file.",
                      "",
                      a.log + " - OK!",
                      a.dump + " - OK!",
                      "",
                      "Analyze file: " + a.log,
                      "Extended DSK information found. Continue analyze.",
                      "",
                      "Extended DSK file detected.",
                      "",
                      "Signature:=EXTENDED CPC DSK File",
                      "Disk-Info",
                      "",
                      "Creator:=imagebuilder",
                      "Number of Tracks: #03",
                      "Number of Sides: #01",
                      "",
                      "Track Size Table (incl. the #100 byte Track Info Block)",
                      "H-#00 T-#00: #0200",
                      "H-#00 T-#01: #0000 - unformatted!",
                      "H-#00 T-#02: #0200",
                      "",
                      "Track Informaton Blocks:"};
    // The parts are appended in track order; the unformatted track 1 has only its heading and one
    // line, without a signature or sector list.
    for (const auto& part :
         {track(0), Lines{"", "H-#00 T-#01:", "Unformatted!"}, track(2),
          Lines{"DSK file recovering complete!", "", "DSK file saved as: ", a.image}})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(drop.Report(), expected);
    // Three tracks on one side are numbered 0 to 2, so the maximum is the last index and not the
    // count. The unformatted track reports no position, hence the step from 0 to 2.
    EXPECT_EQ(drop.window.progressMax, 2);
    EXPECT_EQ(drop.window.progressPositions, (std::vector<std::int32_t>{0, 0, 2}));
    EXPECT_TRUE(drop.window.savedReports.empty());
}

// Each case damages one place in a good log and expects either a stop with known last lines or a
// failure with one error. In both outcomes the folder must look as it did before the drop.
TEST(DskRebuild, BrokenLogsLeaveNoImageAndChangeNoFile) {
    // The two fixtures are shared by all cases through pointers, which is why each case has to put
    // the good log back.
    Analysed plain;
    Analyse(plain, Build(false, {{"tracks", "2"}, {"sectors", "2"}}));
    Analysed extended;
    Analyse(extended, Build(true, {{"tracks", "2"}, {"sectors", "2"}}));

    using Edit = std::function<void(Lines&)>;
    // Gives an edit that deletes the nth equal line, counting from 0. The line and the number are
    // captured by copy because the edit runs long after this call has returned.
    auto removeNth = [](const std::string& line, int nth) -> Edit {
        return [=](Lines& lines) {
            int seen = 0;
            for (auto it = lines.begin(); it != lines.end(); ++it)
                if (*it == line && seen++ == nth) {
                    // Erasing invalidates the iterator, so the edit returns at once instead of
                    // going on with the loop.
                    lines.erase(it);
                    return;
                }
            FAIL() << "no " << line;
        };
    };
    const std::string broken = "Error in log! Process stopped!";
    const struct {
        const char* what;
        Analysed* a;
        Edit edit;
        Lines lastLines; // empty: an error that ends the rebuild
    } cases[] = {
        {"size table header",
         &extended,
         removeNth("Track Size Table (incl. the #100 byte Track Info Block)", 0),
         {broken}},
        {"blocks header", &extended, removeNth("Track Informaton Blocks:", 0), {broken}},
        {"blocks header, plain", &plain, removeNth("Track Informaton Blocks:", 0), {broken}},
        {"second track signature",
         &extended,
         removeNth("Track signature - OK!", 1),
         {"Attention! Track signature wrong!", broken}},
        {"first track signature, plain",
         &plain,
         removeNth("Track signature - OK!", 0),
         {"Attention! Track signature wrong!", broken}},
        {"second Sectors Info", &plain, removeNth("Sectors Info:", 1), {broken}},
        {"a data rate line",
         &extended,
         removeNth("Date Rate: Single or double density", 0),
         {broken}},
        {"signature with no creator after it",
         &plain,
         [](Lines& lines) {
             // Without a creator line nothing marks where the signature's lines end, so this case
             // is expected to fail with an error rather than stop with a message.
             lines.erase(std::remove_if(lines.begin(), lines.end(),
                                        [](const std::string& line) {
                                            return line.find("Creator: ") != std::string::npos;
                                        }),
                         lines.end());
         },
         {}},
        {"cut short inside the last track",
         &extended,
         [](Lines& lines) {
             const auto last = std::find(lines.rbegin(), lines.rend(), "Sectors Info:");
             // The base of a reverse iterator points one element past the match, here at the
             // track's first sector line. Adding 1 keeps that line and cuts off the second sector
             // and all that follows.
             lines.erase(last.base() + 1, lines.end());
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Analysed& a = *c.a;
        Lines lines = common::LoadLines(a.log);
        const Lines good = lines;
        c.edit(lines);
        SaveLog(a, lines);
        // The snapshots are taken after the edit, so they compare the rebuild's effect and not the
        // damage done by the test.
        const std::string log = ReadBytes(a.log);
        const std::string dump = ReadBytes(a.dump);
        const auto entries = a.folder.Entries();

        const auto drop = DropFile(a.log);
        if (c.lastLines.empty()) {
            EXPECT_EQ(drop.result.Outcome, DropOutcome::Failed);
            EXPECT_EQ(drop.window.errors.size(), 1u);
        } else {
            EXPECT_EQ(drop.result.Outcome, DropOutcome::Stopped);
            const Lines& report = drop.Report();
            ASSERT_GE(report.size(), c.lastLines.size());
            EXPECT_EQ(
                Lines(report.end() - static_cast<std::ptrdiff_t>(c.lastLines.size()), report.end()),
                c.lastLines);
        }
        // Comparing the full listing also catches temporary files left behind by a rebuild that
        // gave up.
        EXPECT_EQ(a.folder.Entries(), entries);
        EXPECT_FALSE(common::FileExists(a.image));
        EXPECT_EQ(ReadBytes(a.log), log);
        EXPECT_EQ(ReadBytes(a.dump), dump);
        // Restores the log for the next case that uses the same fixture.
        SaveLog(a, good);
    }

    // An image already beside the log stays as it was.
    Lines lines = common::LoadLines(plain.log);
    removeNth("Sectors Info:", 0)(lines);
    SaveLog(plain, lines);
    // Dummy content stands where the rebuilt image would go; a stopped rebuild must not truncate
    // or replace it.
    WriteBytes(plain.image, "keep");
    DropFile(plain.log);
    EXPECT_EQ(ReadBytes(plain.image), "keep");
}

// Edits a good extended log by hand and follows each value to its byte in the image. With C2
// enlarged to 4096 bytes the first track takes 0x100 + 0x1000 + 0x200 = 0x1300 bytes, which is why
// its table line is changed to match.
TEST(DskRebuild, LayoutFollowsLineOneAndValuesAreTakenFromTheirPlaces) {
    Analysed a;
    const Keys keys{{"tracks", "2"}, {"sectors", "2"}, {"ids", "C2,C1"}};
    Analyse(a, Build(true, keys));
    Lines lines = common::LoadLines(a.log);
    // A plain signature under an extended line 1, a creator over two lines,
    // a size code 9 sector and a table line edited to #1300.
    lines[3] = "Signature: MV - CPCEMU edited";
    lines[4] = "X";
    lines[6] = "Creator: ab";
    // The inserted line becomes the second line of the creator, and everything after it moves down
    // by one, so the later edits search by text instead of by index.
    lines.insert(lines.begin() + 7, "c");
    const auto first = std::find(lines.begin(), lines.end(), "H-#00 T-#00: #0500");
    ASSERT_NE(first, lines.end());
    *first = "H-#00 T-#00: #1300";
    const auto sector = std::find(lines.begin(), lines.end(),
                                  "C-#00 H-#00 Id-#C2 Len-#0200 ST1-00000000 ST2-00000000 "
                                  "RealLen-#0200");
    ASSERT_NE(sector, lines.end());
    *sector = "C-#00 H-#00 Id-#C2 Len-#10000 ST1-00000101 ST2-10000000 RealLen-#0200";
    SaveLog(a, lines);
    const auto drop = DropFile(a.log);
    ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled) << drop.result.Detail;
    EXPECT_TRUE(Contains(drop.Report(), "Signature:=MV - CPCEMU edited"));
    EXPECT_TRUE(Contains(drop.Report(), "Creator:=ab"));
    EXPECT_TRUE(Contains(drop.Report(), "H-#00 T-#00: #1300"));
    // The log now says #10000, but only the four digits in the length's place are taken, giving
    // #1000. The status values behind the extra digit must still be read correctly.
    EXPECT_TRUE(Contains(drop.Report(),
                         "C-#00 H-#00 Id-#C2 Len-#1000 ST1-00000101 ST2-10000000 RealLen-#0200"));

    const std::string image = ReadBytes(a.image);
    const std::string dump = ReadBytes(a.dump);
    // Keeps the offsets checked below within the image, up to the second track's header at 0x1400.
    ASSERT_GE(image.size(), 0x1500u);
    EXPECT_EQ(image.substr(0, 34),
              std::string("MV - CPCEMU edited\r\nX\r\n", 23) + std::string(11, '\0'));
    // The creator field is 14 bytes. Its two lines are joined by CR LF with no break after the
    // last, while the signature above ends with one because an empty line follows it in the log.
    EXPECT_EQ(image.substr(34, 14), std::string("ab\r\nc") + std::string(9, '\0'));
    EXPECT_EQ(image[0x32], 0);
    EXPECT_EQ(image[0x33], 0);
    // The table stores a track size as its high byte only: #1300 becomes 0x13 and the untouched
    // #0500 of the second track becomes 0x05.
    EXPECT_EQ(static_cast<std::uint8_t>(image[0x34]), 0x13);
    EXPECT_EQ(image[0x35], 0x05);
    EXPECT_EQ(image.substr(0x100, 12), "Track-Info\r\n");
    EXPECT_EQ(image[0x112], 1) << "extended layout keeps the data rate";
    // Sector C2 now claims 4096 bytes (code 5). In ID order C1 takes the dump's
    // first 512 bytes and C2 the remaining 1536 and zeros; both go back in list order.
    EXPECT_EQ(image.substr(0x118, 8), std::string("\x00\x00\xC2\x05\x05\x80\x00\x02", 8));
    EXPECT_TRUE(image.substr(0x200, 1536) == dump.substr(512, 1536));
    // The dump has 4 x 512 = 2048 bytes. After C1 took 512, C2 gets 1536, and the missing 4096 -
    // 1536 = 2560 bytes are zeros.
    EXPECT_EQ(image.substr(0x200 + 1536, 2560), std::string(2560, '\0'));
    EXPECT_TRUE(image.substr(0x1200, 512) == dump.substr(0, 512));
    EXPECT_EQ(image.size(), 0x1900u) << "the second track's data is all zeros, and written";
    EXPECT_EQ(image.substr(0x1400, 12), "Track-Info\r\n") << "second track after #1300";
}

TEST(DskRebuild, ShortDumpGivesZerosAndAMissingDumpChangesNothing) {
    Analysed a;
    const Keys keys{{"tracks", "2"}, {"sectors", "2"}};
    Analyse(a, Build(false, keys));
    const std::string dump = ReadBytes(a.dump);
    // 700 bytes cover the first sector and 188 bytes of the second; the rest of the first track
    // and the whole second track have no data left.
    WriteBytes(a.dump, dump.substr(0, 700));
    DropFile(a.log);
    const std::string image = ReadBytes(a.image);
    ASSERT_EQ(image.size(), a.original.size());
    EXPECT_TRUE(image.substr(0x200, 700) == a.original.substr(0x200, 700));
    // The first track's data area runs from 0x200 to 0x600, so the next byte that is not zero has
    // to be the start of the second track's info block.
    EXPECT_EQ(image.find_first_not_of('\0', 0x200 + 700), 0x600u) << "the second block";
    EXPECT_EQ(image.find_first_not_of('\0', 0x700), std::string::npos);

    // Called without a dump (the drop handler never does this): the open fails
    // before the image is created.
    common::testing::RemoveFile(a.dump);
    WriteBytes(a.image, "keep");
    sectorscope::testing::RecordingWindow window;
    sectorscope::DropContext context(window);
    context.FileName = a.log;
    context.LogLines = common::LoadLog(a.log);
    // The context is filled by hand because no drop does it here; index 1 is the log line that
    // names the detected format.
    context.LogLineIndex = 1;
    EXPECT_THROW(sectorscope::AnalyzeDSK(context), common::FileError);
    // The old content proves that the missing dump was noticed before the image was opened for
    // writing.
    EXPECT_EQ(ReadBytes(a.image), "keep");
}

// Sector entries of 8 bytes start at 0x18 of a 256-byte block, so (256 - 24) / 8 = 29 fit. The
// 30th falls on the first 8 bytes of the sector data, and the rebuild has to write the list before
// the data for those bytes to come out right.
TEST(DskRebuild, SectorListPastItsBlockIsOverwrittenByTheDataAgain) {
    // The first track's 30th entry is read from its first sector's data. Pick
    // data whose size code there claims exactly 128 bytes: then the dump holds
    // every byte of the data area and the rebuild must give the original back.
    Keys keys{
        {"tracks", "1"}, {"sides", "2"}, {"sectors", "30"}, {"side1sectors", "29"}, {"size", "0"}};
    auto claims128 = [&](int g) {
        // Byte 3 of an entry is its size code. The cast keeps values above 127 from turning
        // negative before the remainder is taken.
        const auto n = static_cast<std::uint8_t>(SectorData(keys, g, 0, 4)[3]);
        // The shift count wraps at 32, so every code divisible by 32 claims 128 bytes: for 64, (64
        // + 7) % 32 = 7 and 1 << 7 = 128.
        return (n + 7) % 32 == 7;
    };
    for (int seed = 0; seed < 100000; ++seed) {
        // The lambda holds the keys by reference, so the new seed changes the data it looks at,
        // and the seed found stays in the keys for the build.
        keys["seed"] = std::to_string(seed);
        if (claims128(0)) break;
    }
    // Tells a search that ran out of seeds apart from a failing rebuild.
    ASSERT_TRUE(claims128(0));
    Analysed a;
    Analyse(a, Build(false, keys));
    const auto drop = DropFile(a.log);
    ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled) << drop.result.Detail;
    const std::string image = ReadBytes(a.image);
    // Tracks are sized for 30 sectors of 128 bytes, but the second side has 29, so its last 0x80
    // bytes are never written.
    EXPECT_EQ(image.size(), a.original.size() - 0x80) << "the last track ends with its data";
    ExpectSameImage(image, a.original);
}

// The last track starts at 0x100 + 1024 x 0xFFFF = 67108096. Its info block of 256 bytes and its
// 512 data bytes end at 67108864, which is 64 MiB exactly, so one more byte in the last sector
// crosses the bound.
TEST(DskRebuild, ImageBeyondTheBoundIsNotWritten) {
    // 1025 tracks of one 512-byte sector; with the track size edited to #FFFF
    // the last track's data ends at exactly 64 MiB, the bound for small inputs.
    Analysed a;
    Analyse(a, Build(false, {{"tracks", "205"}, {"sides", "5"}, {"sectors", "1"}}));
    Lines lines = common::LoadLines(a.log);
    const auto size = std::find(lines.begin(), lines.end(),
                                "Size of a Track: #0300 (incl. the #100 byte Track Info Block)");
    ASSERT_NE(size, lines.end());
    *size = "Size of a Track: #FFFF (incl. the #100 byte Track Info Block)";
    // Searches from the end for the last sector line; base() - 1 turns the reverse match into a
    // forward iterator to the same line, which stays valid because no line is added or removed
    // afterwards.
    const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                   [](const std::string& line) {
                                       return line.find("Len-#0200") != std::string::npos;
                                   })
                          .base() -
                      1;
    const std::string lastLine = *last;
    // Returns the log's text with the last sector's length replaced. It starts from the saved line
    // each time, so one case's length does not carry over, and four digits in each case keep the
    // log's size the same.
    const auto withLength = [&](const std::string& length) {
        std::string line = lastLine;
        line.replace(line.find("Len-#0200") + 5, 4, length);
        *last = line;
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        return text;
    };
    const std::string dump = ReadBytes(a.dump);
    const std::int64_t mib64 = std::int64_t{64} << 20;
    // 16 bytes over the floor: allowed when the log and the dump hold a
    // sixteenth of it, one byte less is not enough.
    const std::int64_t raised =
        (mib64 + 16) / 16 - static_cast<std::int64_t>(withLength("0210").size());
    const struct {
        const char* what;
        std::string length;
        std::int64_t dumpSize;
        bool written;
    } cases[] = {
        {"exactly 64 MiB", "0200", 0, true},
        {"one byte more", "0201", 0, false},
        {"raised by the log and the dump", "0210", raised, true},
        {"raised one byte too little", "0210", raised - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(a.log, withLength(c.length));
        std::string padded = dump;
        // A dump size of 0 in the table means the real dump; the maximum makes sure that it is
        // only ever lengthened, with zeros.
        padded.resize(std::max<std::size_t>(dump.size(), static_cast<std::size_t>(c.dumpSize)));
        WriteBytes(a.dump, padded);
        WriteBytes(a.image, "OLD IMAGE");
        const auto drop = DropFile(a.log);
        if (c.written) {
            ASSERT_EQ(drop.result.Outcome, DropOutcome::Handled) << drop.result.Detail;
            // Length #0210 is 16 bytes more than #0200, and the image grows by just that much.
            EXPECT_EQ(common::FileSize(a.image), mib64 + (c.length == "0210" ? 16 : 0));
            // The replaced image is kept beside it; gone again for the next case.
            EXPECT_EQ(ReadBytes(a.image + ".bak"), "OLD IMAGE");
            std::error_code removed;
            common::Files().Remove(a.image + ".bak", removed);
            continue;
        }
        EXPECT_EQ(drop.result.Outcome, DropOutcome::Stopped);
        const Lines& report = drop.Report();
        ASSERT_GE(report.size(), 3u);
        // The echo shows the length of the size code, as before the edit.
        EXPECT_EQ(Lines(report.end() - 3, report.end()),
                  (Lines{lastLine, "ATTENTION! Rebuilt image too large - not written!",
                         "Analyze file stopped."}));
        EXPECT_EQ(ReadBytes(a.image), "OLD IMAGE");
        // A refused image leaves neither a backup nor a partly written file in the folder.
        EXPECT_EQ(a.folder.Entries(), (Lines{"x.dsk", "x.log", "x.orig", "x.xdi"}));
    }
}
