/*
 * Drives the header reader from dropped files or command-line arguments through to the report, the
 * log, the copy button and the transfer, with real files in a temporary folder and doubles for the
 * window and the companion. A drop finds the header, checks its sum, writes the report and keeps
 * the parameters if the sum is right; a later button click sends those kept parameters. State
 * therefore carries over between drops on one reader, and the tests either use a fresh Reading per
 * case or depend on that carry-over.
 */
#include "headwarden/header_reader.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "headwarden/testing/korvet_images.h"
#include "headwarden/testing/recording_window.h"
#include "headwarden/texts.h"

namespace headwarden {
namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using testing::DefaultReport;
using testing::FakeCompanion;
using testing::KorvetFdi;
using testing::KorvetImage;
using testing::RecordingWindow;

const std::string Rule29(29, '-');
// The rule is 17 dashes because the message above it has 17 characters, just as the 29 dashes of
// Rule29 match the FDI notice.
const std::vector<std::string> ChecksumError = {"CheckSum - Error!", std::string(17, '-')};

// The first list is taken by value, so the shared constants passed in stay unchanged.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Member order matters: the reader is given the window and the companion, so both must be built
// before it and destroyed after it. Tests change the companion's fields after construction and
// expect the reader to see the new answers.
struct Reading {
    TempFolder folder;
    RecordingWindow window;
    FakeCompanion companion;
    HeaderReader reader{window, companion};

    std::string Put(const std::string& name, const std::string& bytes) {
        const std::string path = folder.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    // Writes the bytes first and then drops that one path, so the reader goes through its normal
    // file handling.
    DropResult Drop(const std::string& name, const std::string& bytes) {
        return reader.FormDropFiles({Put(name, bytes)});
    }
};

TEST(HeaderChecksum, StartsAt0x66AndWrapsAt8Bits) {
    // With all bytes zero nothing is added, so the result is the starting value itself.
    HeaderBytes header{};
    EXPECT_EQ(HeaderChecksum(header), 0x66);
    header.fill(0xFF); // 0x66 + 31 * 0xFF = 0x66 - 31 modulo 256; byte 31 is left out
    EXPECT_EQ(HeaderChecksum(header), 0x47);
}

TEST(HeaderReport, RightHeaderGivesTheNineteenLines) {
    Reading r;
    const auto result = r.Drop("disk.img", KorvetImage());
    EXPECT_EQ(result.Outcome, DropOutcome::ChecksumRight);
    EXPECT_EQ(r.window.Lines(), DefaultReport());
    EXPECT_TRUE(r.window.errors.empty());
    EXPECT_TRUE(r.window.savedReports.empty());
    // The decoded number and the report must agree: 40 is the #0028 of the spt line.
    EXPECT_EQ(r.reader.Params().spt, 40);
    EXPECT_EQ(r.reader.Params().al, 0x00C0);
}

TEST(HeaderReport, FdiImageGivesTheNoticeAndTwentyOneLines) {
    Reading r;
    const std::string image = KorvetFdi();
    // Confirms that the image really carries the signature; otherwise a plain image with an .fdi
    // name could be what is tested.
    ASSERT_EQ(image.substr(0, 3), "FDI");
    EXPECT_EQ(r.Drop("disk.fdi", image).Outcome, DropOutcome::ChecksumRight);
    EXPECT_EQ(r.window.Lines(), Joined({"Attention! FDI File Detected.", Rule29}, DefaultReport()));
}

TEST(HeaderReport, WholeDiskImagesReadTheSame) {
    // The full 800 KB geometry, with the FDI's track table in front of the data area.
    Reading r;
    const std::map<std::string, std::string> whole = {{"size", "819200"}};
    EXPECT_EQ(r.Drop("whole.img", KorvetImage(whole)).Outcome, DropOutcome::ChecksumRight);
    EXPECT_EQ(r.window.Lines(), DefaultReport());
    // The same reader takes a second drop, and the expected lines hold just the second report, so
    // the first one must have been cleared.
    EXPECT_EQ(r.Drop("whole.fdi", KorvetFdi(whole)).Outcome, DropOutcome::ChecksumRight);
    EXPECT_EQ(r.window.Lines(), Joined({"Attention! FDI File Detected.", Rule29}, DefaultReport()));
}

// Where the header is looked for, and what counts as a readable one.
TEST(HeaderReport, LocatingTheHeader) {
    const std::string fdi = KorvetFdi();
    const std::string notice[] = {"Attention! FDI File Detected.", Rule29};
    // The right sum of a header whose byte 30 is 1, less that byte.
    const std::string sum29 =
        std::to_string(static_cast<std::uint8_t>(KorvetImage({{"off", "0x0102"}})[31] - 1));
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        DropOutcome outcome;
        std::vector<std::string> lines;
    };
    // An image is treated as FDI when the extension is .fdi in either case and the file starts
    // with capital FDI; with one of the two missing, the header is read at offset 0. A data area
    // at 200 needs 200 + 32 = 232 bytes, so 231 is one short. Once the FDI notice is written, a
    // header that cannot be read in full ends as a checksum error below the notice, not as an
    // ignored file.
    const std::vector<Case> cases = {
        {"32 bytes exactly", "a.img", KorvetImage(), DropOutcome::ChecksumRight, DefaultReport()},
        {"x.fdi not starting with FDI is a plain image", "x.fdi", KorvetImage(),
         DropOutcome::ChecksumRight, DefaultReport()},
        {"an FDI image named otherwise is read at offset 0", "x.img", fdi,
         DropOutcome::ChecksumWrong, ChecksumError},
        {"the extension in capitals", "x.FDI", fdi, DropOutcome::ChecksumRight,
         Joined({notice[0], notice[1]}, DefaultReport())},
        {"the extension in mixed case", "x.Fdi", fdi, DropOutcome::ChecksumRight,
         Joined({notice[0], notice[1]}, DefaultReport())},
        {"a longer extension is no FDI name", "x.fdi2", fdi, DropOutcome::ChecksumWrong,
         ChecksumError},
        {"\"fdi\" in lower case is no signature", "x.fdi", "fdi" + fdi.substr(3),
         DropOutcome::ChecksumWrong, ChecksumError},
        {"header ending exactly at the end of the file", "x.fdi", KorvetFdi({{"datastart", "200"}}),
         DropOutcome::ChecksumRight, Joined({notice[0], notice[1]}, DefaultReport())},
        {"header one byte short of the end", "x.fdi",
         KorvetFdi({{"datastart", "200"}, {"length", "231"}}), DropOutcome::ChecksumWrong,
         Joined({notice[0], notice[1]}, ChecksumError)},
        {"data area beyond the end of the file", "x.fdi",
         KorvetFdi({{"datastart", "65535"}, {"length", "100"}}), DropOutcome::ChecksumWrong,
         Joined({notice[0], notice[1]}, ChecksumError)},
        {"wrong checksum", "a.img", KorvetImage({{"checksum", "wrong"}}),
         DropOutcome::ChecksumWrong, ChecksumError},
        {"an FDI image whose header is wrong", "a.fdi", KorvetFdi({{"checksum", "wrong"}}),
         DropOutcome::ChecksumWrong, Joined({notice[0], notice[1]}, ChecksumError)},
        {"a sum that leaves out byte 30", "a.img", KorvetImage({{"off", "0x0102"}, {"sum", sum29}}),
         DropOutcome::ChecksumWrong, ChecksumError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r;
        EXPECT_EQ(r.Drop(c.name, c.bytes).Outcome, c.outcome);
        EXPECT_EQ(r.window.Lines(), c.lines);
        // A wrong checksum is a result shown in the report, so no error box may appear for it.
        EXPECT_TRUE(r.window.errors.empty());
    }
}

TEST(HeaderReport, DerivedValuesAndWideNumbers) {
    struct Case {
        std::map<std::string, std::string> params;
        // Zero-based index into the nineteen report lines, where the rules at 4 and 14 count too.
        std::size_t line;
        const char* text;
    };
    // SecSize is 128 << len kept to 16 bits: len 33 shifts by 1 and gives 256, and len 255 shifts
    // by 31 and leaves zero. BlockSize is (blm + 1) * 128, ExtentSize is (exm + 1) * 16384, and
    // TrkNum is (den + 1) * trk, so 256 * 65535 gives #FFFF00.
    const std::vector<Case> cases = {
        {{{"len", "3"}}, 15, "SecSize: #0400"},
        {{{"len", "9"}}, 15, "SecSize: #0000"}, // 65536 cut to 16 bits
        {{{"len", "8"}}, 15, "SecSize: #8000"},
        {{{"len", "33"}}, 15, "SecSize: #0100"}, // the shift taken modulo 32
        {{{"len", "255"}}, 15, "SecSize: #0000"},
        {{{"exm", "0"}}, 18, "ExtentSize: #004000"},
        {{{"exm", "255"}}, 18, "ExtentSize: #400000"},
        {{{"den", "1"}, {"trk", "80"}}, 16, "TrkNum: #00A0"},
        {{{"den", "255"}, {"trk", "65535"}}, 16, "TrkNum: #FFFF00"}, // never cut
        {{{"blm", "255"}}, 17, "BlockSize: #8000"},
        {{{"al", "0xF0FF"}}, 11, "al:  #F0FF"},
        {{{"sec", "0x1234"}}, 2, "sec: #1234"},
        {{{"off", "0x0102"}}, 13, "off: #0102"}, // byte 30, the last one summed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reading r;
        ASSERT_EQ(r.Drop("d.img", KorvetImage(c.params)).Outcome, DropOutcome::ChecksumRight);
        // The size is asserted before the line is indexed; a shorter report ends the test instead
        // of reading past the end.
        ASSERT_EQ(r.window.Lines().size(), 19u);
        EXPECT_EQ(r.window.Lines()[c.line], c.text);
    }
}

TEST(HeaderReport, FieldOffsetsAreLittleEndian) {
    // Every field a distinct value, so a shifted or swapped offset shows.
    HeaderBytes header{};
    // Byte i holds i + 0x10, so an expected value names its own offset: len 0x1A comes from byte
    // 10, and sec 0x1D1C from bytes 12 (low) and 13 (high). The sum of these bytes is 0x27 while
    // byte 31 holds 0x2F, so DecodeHeader is expected to decode without regard to the checksum.
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i + 0x10);
    const DiskParams p = DecodeHeader(header);
    EXPECT_EQ(p.len, 0x1A);
    EXPECT_EQ(p.den, 0x1B);
    EXPECT_EQ(p.sec, 0x1D1C);
    EXPECT_EQ(p.trk, 0x1F1E);
    EXPECT_EQ(p.spt, 0x2120);
    EXPECT_EQ(p.bsh, 0x22);
    EXPECT_EQ(p.blm, 0x23);
    EXPECT_EQ(p.exm, 0x24);
    EXPECT_EQ(p.dsm, 0x2625);
    EXPECT_EQ(p.drm, 0x2827);
    EXPECT_EQ(p.al, 0x2A29);
    EXPECT_EQ(p.cks, 0x2C2B);
    EXPECT_EQ(p.off, 0x2E2D);
}

TEST(HeaderDrop, IgnoredFilesChangeNothing) {
    Reading r;
    // Puts the help text, a cleared file name and the caret at the start in place, so that a drop
    // which touches the window shows up against a known state.
    r.reader.Label2Click();
    r.window.buttonEnabled = true; // whatever state the window had stays
    r.window.fileName = "before.img";
    const auto help = r.window.Lines();
    const int clears = r.window.clears;
    common::testing::MakeFolder(r.folder.File("folder.img"));
    // All five drops run while this list is built, in the order written, so the window checks
    // after the loop cover them together. 31 bytes is one short of a header, and an empty list of
    // names must be accepted as well.
    const std::vector<std::pair<std::string, DropResult>> drops = {
        {"31 bytes", r.Drop("short.img", KorvetImage().substr(0, 31))},
        {"empty", r.Drop("empty.img", "")},
        {"missing", r.reader.FormDropFiles({r.folder.File("missing.img")})},
        {"folder", r.reader.FormDropFiles({r.folder.File("folder.img")})},
        {"no name", r.reader.FormDropFiles({})},
    };
    for (const auto& [what, result] : drops) {
        SCOPED_TRACE(what);
        EXPECT_EQ(result.Outcome, DropOutcome::Ignored);
        // An ignored drop changes nothing in the window, so the reason is given in Detail alone.
        EXPECT_FALSE(result.Detail.empty());
    }
    EXPECT_EQ(r.window.Lines(), help);
    EXPECT_EQ(r.window.clears, clears);
    EXPECT_EQ(r.window.caret, RecordingWindow::Caret::Start);
    EXPECT_TRUE(r.window.buttonEnabled);
    EXPECT_EQ(r.window.fileName, "before.img");
    EXPECT_TRUE(r.window.errors.empty());
}

#ifndef _WIN32
// A FIFO would block a plain open for ever: it is passed over like a folder.
TEST(HeaderDrop, AFifoIsIgnoredWithoutBeingRead) {
    common::testing::DiskFolder folder;
    const auto fifo = folder.File("pipe.img");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RecordingWindow window;
    FakeCompanion companion;
    HeaderReader reader{window, companion};
    // The device is the second trap: it opens at once but its zeros never end, so reading it whole
    // would not finish.
    for (const auto& name : {fifo, std::string("/dev/zero")}) {
        const auto result = reader.FormDropFiles({name});
        EXPECT_EQ(result.Outcome, DropOutcome::Ignored) << name;
        EXPECT_EQ(result.Detail, "not a regular file") << name;
    }
    // No clear means the name was turned down before the report was touched.
    EXPECT_EQ(window.clears, 0);
    EXPECT_TRUE(window.errors.empty());
}
#endif

TEST(HeaderDrop, OnlyTheFirstNameIsRead) {
    Reading r;
    const std::string good = r.Put("good.img", KorvetImage());
    const std::string bad = r.Put("bad.img", KorvetImage({{"checksum", "wrong"}}));
    r.reader.Label2Click();
    // The wrong image comes first, so reading the second name as well, or instead, would give a
    // different outcome and different lines.
    EXPECT_EQ(r.reader.FormDropFiles({bad, good}).Outcome, DropOutcome::ChecksumWrong);
    EXPECT_EQ(r.window.Lines(), ChecksumError);
    EXPECT_EQ(r.window.caret, RecordingWindow::Caret::End);
    // The window names the file its report is about, until the help text takes its place.
    EXPECT_EQ(r.window.fileName, "bad.img");
    r.reader.Label2Click();
    EXPECT_EQ(r.window.fileName, "");
}

TEST(DiskParamsKept, OnlyFromRightHeaders) {
    Reading r;
    r.Drop("a.img", KorvetImage({{"spt", "26"}, {"off", "3"}}));
    EXPECT_EQ(r.reader.Params().spt, 26);
    r.Drop("b.img", KorvetImage({{"spt", "99"}, {"checksum", "wrong"}}));
    // The data area starts at 60000 in a file of 60031 bytes, so 31 header bytes are present and
    // nothing may be taken from them.
    r.Drop("c.fdi", KorvetFdi({{"datastart", "60000"}, {"length", "60031"}}));
    r.Drop("d.img", KorvetImage().substr(0, 31));
    EXPECT_EQ(r.reader.Params().spt, 26);
    EXPECT_EQ(r.reader.Params().off, 3);
    r.Drop("e.img", KorvetImage({{"spt", "72"}}));
    EXPECT_EQ(r.reader.Params().spt, 72);
    // The new header replaces the whole set: off returns to the default 2 and does not keep the 3
    // from the first image.
    EXPECT_EQ(r.reader.Params().off, 2);
}

TEST(HeaderLog, SavedBesideTheImageWithItsOwnAnnouncement) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> report;
        const char* logName;
    };
    // The log name swaps the part after the last dot for log, so disk.v1.fdi keeps its .v1, and a
    // name without a dot gets the extension added.
    const std::vector<Case> cases = {
        {"disk.img", KorvetImage(), DefaultReport(), "disk.log"},
        {"disk", KorvetImage(), DefaultReport(), "disk.log"},
        {"bad.img", KorvetImage({{"checksum", "wrong"}}), ChecksumError, "bad.log"},
        {"disk.v1.fdi", KorvetFdi(),
         Joined({"Attention! FDI File Detected.", Rule29}, DefaultReport()), "disk.v1.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        r.window.logWanted = true;
        const std::string image = r.Put(c.name, c.bytes);
        r.reader.FormDropFiles({image});
        const std::string logName = r.folder.File(c.logName);
        // The announcement is three lines, the first empty and the last the full path. It is in
        // the report before the save, because the file is expected to contain it too.
        const auto expected = Joined(c.report, {"", "Log saved to file: ", logName});
        EXPECT_EQ(r.window.Lines(), expected);
        ASSERT_EQ(r.window.savedReports, std::vector<std::string>{logName});
        EXPECT_EQ(r.window.caret, RecordingWindow::Caret::End);
        std::string text;
        // The last line ends in CR LF like the others.
        for (const auto& line : expected) text += line + "\r\n";
        EXPECT_EQ(ReadBytes(logName), text);
        EXPECT_EQ(ReadBytes(image), c.bytes);
    }
}

TEST(HeaderLog, FileErrorsEndTheDropWithAnErrorBox) {
    Reading r;
    r.window.logWanted = true;
    // A log that would replace the image itself.
    const std::string image = r.Put("disk.log", KorvetImage());
    // For an image called disk.log the log name is the image's own path. The save must fail before
    // it writes, which the unchanged bytes below confirm.
    auto result = r.reader.FormDropFiles({image});
    EXPECT_EQ(result.Outcome, DropOutcome::Failed);
    ASSERT_EQ(r.window.errors.size(), 1u);
    EXPECT_NE(r.window.errors[0].find("disk.log"), std::string::npos);
    EXPECT_EQ(ReadBytes(image), KorvetImage());
    // The report lines stay; the announcement of the log that was not saved goes.
    EXPECT_EQ(r.window.Lines(), DefaultReport());
    EXPECT_EQ(r.window.caret, RecordingWindow::Caret::End);

    // A folder where the log should go.
    common::testing::MakeFolder(r.folder.File("other.log"));
    // spt 11 differs from the first image's 40, so the check below shows that this header was kept
    // even though its log failed.
    result = r.Drop("other.img", KorvetImage({{"spt", "11"}}));
    EXPECT_EQ(result.Outcome, DropOutcome::Failed);
    EXPECT_EQ(r.window.errors.size(), 2u);
    // The final line of a normal report is last again, so the announcement has been taken back.
    EXPECT_EQ(r.window.Lines().back(), "ExtentSize: #004000");
    EXPECT_EQ(r.reader.Params().spt, 11); // the header itself was right
    EXPECT_EQ(result.ChecksumRight, true);
    // Outcome speaks for the whole drop and ChecksumRight for the header alone; with no log saved,
    // Written names no file.
    EXPECT_TRUE(result.Written.empty());
}

TEST(CopyButton, FollowsTheCompanionAndTheChecksum) {
    Reading r;
    // Only the fields are reported as found, not the main window, so here it is the drop that
    // makes the button visible.
    r.companion.fields = true;
    r.Drop("a.img", KorvetImage());
    EXPECT_TRUE(r.window.buttonEnabled);
    EXPECT_TRUE(r.window.buttonVisible);

    r.Drop("b.img", KorvetImage({{"checksum", "wrong"}}));
    EXPECT_FALSE(r.window.buttonEnabled);
    EXPECT_TRUE(r.window.buttonVisible); // nothing hides it once shown

    r.Drop("c.img", KorvetImage());
    EXPECT_TRUE(r.window.buttonEnabled);
    // Showing the help text disables the button, although the last header read was right.
    r.reader.Label2Click();
    EXPECT_FALSE(r.window.buttonEnabled);

    // The companion is asked again at each drop: a right header does not enable the button once
    // the fields are gone.
    r.companion.fields = false;
    r.Drop("d.img", KorvetImage());
    EXPECT_FALSE(r.window.buttonEnabled);
}

TEST(CopyButton, ShownAtStartOnlyWhenTheMainWindowExists) {
    for (const bool present : {false, true}) {
        Reading r;
        r.companion.mainWindow = present;
        r.reader.FormCreate({});
        EXPECT_EQ(r.window.buttonVisible, present);
        // No header has been read at this point, so the button stays disabled even with the
        // companion there.
        EXPECT_FALSE(r.window.buttonEnabled);
    }
}

TEST(FormCreate, ShowsHelpAndHandlesTheCommandLine) {
    // The expected help comes from a reader of its own, so the cases below can tell an untouched
    // help text from a report without repeating its wording.
    const std::vector<std::string> help = [] {
        Reading r;
        r.reader.Label2Click();
        return r.window.Lines();
    }();
    ASSERT_EQ(help.size(), 11u);
    // 40 columns is the width of the rules within the help text.
    for (const auto& line : help) EXPECT_LE(line.size(), 40u) << line;
    EXPECT_EQ(help[0], "Headwarden");
    EXPECT_EQ(help[1], std::string(40, '-'));
    EXPECT_EQ(help[5], help[1]);
    EXPECT_EQ(help[7], "of checksum  and  receiving  DPH and DPB");

    TempFolder folder;
    const std::string image = folder.File("disk.img");
    WriteBytes(image, KorvetImage());
    const std::string logName = folder.File("disk.log");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool read;
        bool logWanted;
    };
    // Options count on either side of the file name and are case-sensitive. Just the first name is
    // tried, so a missing one is not replaced by the next. After -- each argument is a name: -l is
    // then a file that does not exist, the log stays off and the help remains.
    const std::vector<Case> cases = {
        {"no arguments", {}, false, false},
        {"a file", {image}, true, false},
        {"a file and -l after it", {image, "-l"}, true, true},
        {"--log=yes after the file", {image, "--log=yes"}, true, true},
        {"-log", {image, "-log"}, true, true},
        {"options before the file", {"-l", image}, true, true},
        {"--log before the file", {"--log", image}, true, true},
        {"-L is not the option", {image, "-L"}, true, false},
        {"a missing file", {folder.File("none.img"), "--log"}, false, true},
        {"a missing file first: no other is read", {folder.File("none.img"), image}, false, false},
        {"options only", {"-l"}, false, true},
        {"after --, -l is a name", {"--", "-l", image}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so a log left by an earlier case would spoil the FileExists
        // check.
        common::testing::RemoveFile(logName);
        Reading r;
        r.reader.FormCreate(c.arguments);
        EXPECT_EQ(r.window.logWanted, c.logWanted);
        if (c.read) {
            EXPECT_EQ(r.window.Lines().at(0), "len: #03");
        } else {
            EXPECT_EQ(r.window.Lines(), help);
        }
        EXPECT_EQ(common::FileExists(logName), c.read && c.logWanted);
        // Any argument moves the caret to the end, even a lone option or a missing file that
        // leaves the help text showing.
        const auto caret =
            c.arguments.empty() ? RecordingWindow::Caret::Start : RecordingWindow::Caret::End;
        EXPECT_EQ(r.window.caret, caret);
    }
}

TEST(CopyButtonClick, ShowsTheTransferOutcome) {
    struct Case {
        TransferOutcome outcome;
        std::vector<std::string> messages;
    };
    // A missing companion is reported through the returned outcome alone, without a message.
    const std::vector<Case> cases = {
        {TransferOutcome::Transferred, {message1}},
        {TransferOutcome::Failed, {message2}},
        {TransferOutcome::CompanionNotFound, {}},
    };
    for (const auto& c : cases) {
        Reading r;
        r.Drop("a.img", KorvetImage({{"spt", "40"}, {"len", "3"}}));
        // A wrong header with another spt follows the right one, so the transfer shows which of
        // the two was kept.
        r.Drop("b.img", KorvetImage({{"spt", "50"}, {"checksum", "wrong"}}));
        r.companion.outcome = c.outcome;
        EXPECT_EQ(r.reader.ButtonCopy2KalinorClick(), c.outcome);
        EXPECT_EQ(r.window.messages, c.messages);
        // One click makes one attempt, also when the outcome is Failed.
        ASSERT_EQ(r.companion.transferred.size(), 1u);
        EXPECT_EQ(r.companion.transferred[0].spt, 40); // the last right header's values
    }
}

TEST(CopyButtonClick, UsesTheTranslatedMessages) {
    RecordingWindow window;
    FakeCompanion companion;
    companion.outcome = TransferOutcome::Failed;
    // The texts are the help, the success message and the failure message, in that order. The help
    // is split at CR LF, so "a\r\nb" becomes two report lines.
    HeaderReader reader(window, companion, {"a\r\nb", "ok", "failed"});
    reader.ButtonCopy2KalinorClick();
    EXPECT_EQ(window.messages, std::vector<std::string>{"failed"});
    reader.Label2Click();
    EXPECT_EQ(window.Lines(), (std::vector<std::string>{"a", "b"}));
}

#ifndef _WIN32
TEST(PlatformCompanion, NeverFoundWithoutWindows) {
    // On this platform the search finds nothing: the button stays hidden and disabled.
    const auto windows = MakePlatformWindowSystem();
    // The companion is built on the window system, which is declared first so that it is destroyed
    // last.
    WindowSystemCompanion companion(*windows);
    RecordingWindow window;
    HeaderReader reader(window, companion);
    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    // The image has a right header, so the checksum cannot be what keeps the button disabled.
    reader.FormCreate({folder.File("a.img")});
    EXPECT_FALSE(window.buttonVisible);
    EXPECT_FALSE(window.buttonEnabled);
    EXPECT_EQ(reader.ButtonCopy2KalinorClick(), TransferOutcome::CompanionNotFound);
    EXPECT_TRUE(window.messages.empty());
}
#endif

} // namespace
} // namespace headwarden
