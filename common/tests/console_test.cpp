#include "common/console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/testing/temp_folder.h"

using namespace common;
using common::testing::ReadBytes;
using common::testing::TempFolder;

// Lines are printed one AddLine late (in blocks), so that the latest can be
// taken back; the log holds every line and exists only once it is saved.
TEST(StreamedReport, PrintsAsItGoesAndLogsOnlyWhatIsSaved) {
    TempFolder folder;
    const auto log = folder.File("a.log");
    const std::string announcement = "\r\nLog saved to file: \r\n" + log;
    std::ostringstream out;
    StreamedReport report(&out, true);

    report.BeginDrop("a", log);
    report.Clear();
    report.Add("one");
    report.Add("two\r\nthree");
    report.Add(announcement);
    report.SaveLog(log);
    report.EndDrop(true);
    const std::string a = "==> a <==\none\ntwo\nthree\n\nLog saved to file: \n" + log + "\n";
    EXPECT_EQ(out.str(), a);
    EXPECT_EQ(ReadBytes(log), "one\r\ntwo\r\nthree\r\n\r\nLog saved to file: \r\n" + log + "\r\n");

    // A save that fails: the announcement is taken back before it is printed.
    const auto folderLog = folder.File("b.log");
    common::testing::MakeFolder(folderLog);
    report.BeginDrop("b", folderLog);
    report.Add("line");
    report.Add("\r\nLog saved to file: \r\n" + folderLog);
    EXPECT_THROW(report.SaveLog(folderLog), FileError);
    report.TakeBack(3);
    report.EndDrop(true);
    // Nothing added: the heading alone, when asked for.
    report.BeginDrop("c", {});
    report.EndDrop(true);
    EXPECT_EQ(out.str(), a + "\n==> b <==\nline\n\n==> c <==\n");

    // A drop that ends without saving leaves no log and no temporary.
    report.BeginDrop("d", folder.File("d.log"));
    report.Add("line");
    report.EndDrop(false);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.log", "b.log"}));
}

// A log that cannot be made is an error of its save, not of the lines before it.
TEST(StreamedReport, ALogThatCannotBeMadeFailsItsSave) {
    TempFolder folder;
    const auto log = folder.File("x.log");
    common::testing::MakeFolder(log);
    StreamedReport report(nullptr, false);
    report.BeginDrop("x", log);
    EXPECT_NO_THROW(report.Add("line"));
    EXPECT_THROW(report.SaveLog(log), FileError);
    report.EndDrop(false);

    const auto input = folder.File("in.log");
    report.BeginDrop(input, input, {input});
    report.Add("line");
    EXPECT_THROW(report.SaveLog(input), FileError) << "never over the file read";
    report.EndDrop(false);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"x.log"});
}

TEST(FitColumns, CutsByCharactersNotBytes) {
    EXPECT_EQ(Columns("\xD1\x84\xD1\x84x"), 3u);
    EXPECT_EQ(FitColumns("short", 10), "short");
    EXPECT_EQ(FitColumns("a long note here", 10), "a long...");
    EXPECT_EQ(FitColumns("\xD1\x84\xD1\x84\xD1\x84\xD1\x84\xD1\x84", 4), "\xD1\x84...");
    EXPECT_EQ(FitColumns("folder/deep/name.td0", 12, true), ".../name.td0");
}

// A loss is the mildest trouble though its number is the highest but usage's: any stop or
// error outranks it, whichever order the files come in.
TEST(WorseExit, RanksALossBelowEveryFailure) {
    using namespace common;
    const struct {
        int A, B, Worse;
    } cases[] = {
        {ExitOk, ExitLost, ExitLost},
        {ExitLost, ExitStopped, ExitStopped},
        {ExitLost, ExitFileError, ExitFileError},
        {ExitStopped, ExitFileError, ExitFileError},
        {ExitFileError, ExitUsage, ExitUsage},
        {ExitOk, ExitOk, ExitOk},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorseExit(c.A, c.B), c.Worse) << c.A << " " << c.B;
        EXPECT_EQ(WorseExit(c.B, c.A), c.Worse) << c.B << " " << c.A;
    }
}
