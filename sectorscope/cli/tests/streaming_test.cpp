// The console prints and logs each report line as it is made. What it prints
// and saves must be what a window that keeps the whole report shows and saves,
// on every way an operation can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/console.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/build_image.h"
#include "tools/imagebuilder/generators.h"

namespace sectorscope {
namespace {

using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using sectorscope::testing::Build;
using testing::RecordingWindow;

// A saved report and the dump of an image of `kind`, without the image.
std::string LogAndDump(const TempFolder& folder, const std::string& kind,
                       std::map<std::string, std::string> params) {
    // An "edsk" image is also named old.dsk; the log and dump take the same stem, old.log and
    // old.xdi.
    const auto image = folder.File("old." + std::string(kind == "fdi" ? "fdi" : "dsk"));
    Build(image, kind, std::move(params));
    RecordingWindow window;
    window.logWanted = window.dumpWanted = true;
    FormDropFiles(window, {image});
    // With the image gone, the one found after a rebuild can only have been written by that
    // rebuild.
    std::filesystem::remove(common::ToPath(image));
    return folder.File("old.log");
}

// One way an operation can end. setUp is called twice, for the console and then for the window,
// each time in an empty folder, so it must lay out the same bytes and return the same name both
// times.
struct Case {
    const char* what;
    std::vector<std::string> options;
    // Lays out the files; returns the one to drop.
    std::function<std::string(const TempFolder&)> setUp;
    // What the window's run must return; it also decides the status expected of the console: 0 for
    // Handled, 1 for Stopped, 2 for Failed.
    DropOutcome outcome;
};

std::vector<Case> Cases() {
    return {
        {"FDI analysed, dumped and logged",
         {"-l", "-d"},
         [](const TempFolder& f) {
             Build(f.File("a.fdi"), "fdi", {{"cylinders", "3"}, {"comment", "Two\r\nlines"}});
             return f.File("a.fdi");
         },
         DropOutcome::Handled},
        {"Teledisk packed, a comment of several lines",
         {"-l", "-d"},
         [](const TempFolder& f) {
             Build(f.File("t.td0"), "td0", {{"packed", "1"}, {"comment", "One|Two||Four"}});
             return f.File("t.td0");
         },
         DropOutcome::Handled},
        {"DSK with a warning, logged",
         {"-l"},
         [](const TempFolder& f) {
             Build(f.File("w.dsk"), "dsk", {{"tracks", "3"}, {"badsig", "1"}});
             return f.File("w.dsk");
         },
         DropOutcome::Handled},
        {"stopped by a track checksum",
         {"-l", "-d"},
         [](const TempFolder& f) {
             Build(f.File("s.td0"), "td0", {{"badtrack", "2"}});
             return f.File("s.td0");
         },
         DropOutcome::Stopped},
        {"unknown format",
         {"-l"},
         [](const TempFolder& f) {
             Build(f.File("u.img"), "raw", {{"text", "nothing known"}, {"size", "64"}});
             return f.File("u.img");
         },
         DropOutcome::Stopped},
        {"FDI rebuilt",
         {"-l", "-d"},
         [](const TempFolder& f) {
             return LogAndDump(f, "fdi", {{"cylinders", "2"}});
         },
         DropOutcome::Handled},
        {"Extended DSK rebuilt",
         {"-l"},
         [](const TempFolder& f) {
             return LogAndDump(f, "edsk", {{"tracks", "3"}});
         },
         DropOutcome::Handled},
        {"rebuild without its dump",
         {},
         [](const TempFolder& f) {
             const auto log = LogAndDump(f, "fdi", {});
             // Only the saved report is left. The missing dump gives Stopped, not Failed, so the
             // console's status is 1.
             std::filesystem::remove(common::ToPath(f.File("old.xdi")));
             return log;
         },
         DropOutcome::Stopped},
        {"error: the report ends too early",
         {},
         [](const TempFolder& f) {
             const auto log = f.File("short.log");
             common::testing::WriteBytes(log, "Analyze file: x\r\nFDI file detected.\r\n");
             // A dump is present, so this case cannot end like the one before it, where the dump
             // is missing; here it is the two-line report that is too short.
             common::testing::WriteBytes(f.File("short.xdi"), "data");
             return log;
         },
         DropOutcome::Failed},
        {"error: the dump cannot be made",
         {"-l", "-d"},
         [](const TempFolder& f) {
             Build(f.File("d.fdi"), "fdi", {{"cylinders", "2"}});
             // A folder stands at the dump's name, so no file can be put there.
             std::filesystem::create_directories(common::ToPath(f.File("d.xdi")));
             return f.File("d.fdi");
         },
         DropOutcome::Failed},
        {"error: the log cannot be saved",
         {"-l", "-d"},
         [](const TempFolder& f) {
             Build(f.File("l.dsk"), "dsk", {{"tracks", "2"}});
             // The same obstacle at the log's name: here the dump can be made and only the log
             // fails.
             std::filesystem::create_directories(common::ToPath(f.File("l.log")));
             return f.File("l.dsk");
         },
         DropOutcome::Failed},
    };
}

// Empty when the console printed the lines; else where it parted from them.
std::string Difference(const std::string& printed, const std::vector<std::string>& lines) {
    std::string expected;
    for (const auto& line : lines) expected += line + "\n";
    if (printed == expected) return {};
    std::size_t at = 0;
    while (at < printed.size() && at < expected.size() && printed[at] == expected[at]) ++at;
    // Steps back to the start of the line where the texts part. For the lines "ab" and "cd"
    // against a printed "ab\ncx\n", they part at 4, the line break before is at 2, and both
    // extracts start at 3: "cx" against "cd".
    const auto lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const auto from = lineStart == std::string::npos ? 0 : lineStart + 1;
    return "printed \"" + printed.substr(from, 80) + "\", the report has \"" +
           expected.substr(from, 80) + "\"";
}

// The files an operation left, by name.
std::map<std::string, std::string> Files(const TempFolder& folder) {
    // Whole contents by name, so comparing two of these maps checks both which files exist and
    // every byte in them.
    std::map<std::string, std::string> files;
    for (const auto& name : folder.Entries())
        if (common::FileExists(folder.File(name))) files[name] = ReadBytes(folder.File(name));
    return files;
}

// Removes the entries but keeps the folder, so its path stays the same for the second run.
// remove_all is needed because some cases create a folder at an output's name.
void Empty(const TempFolder& folder) {
    for (const auto& name : folder.Entries())
        std::filesystem::remove_all(common::ToPath(folder.File(name)));
}

// Both runs use the same folder path, because reports name the files they handle; two different
// folders would make equal reports differ.
TEST(ConsoleStreaming, PrintsAndSavesWhatTheWholeReportWouldBe) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto name = c.setUp(folder);
        const auto console = RunCommand(SECTORSCOPE_CLI, [&] {
            auto arguments = c.options;
            arguments.push_back(name);
            return arguments;
        }());
        // Has to be taken before the folder is emptied for the window's run.
        const auto consoleFiles = Files(folder);

        Empty(folder);
        name = c.setUp(folder);
        RecordingWindow window;
        for (const auto& option : c.options) {
            // OR keeps a flag that an earlier option has set; a plain assignment would leave only
            // the result for the last option.
            window.logWanted |= option == "-l";
            window.dumpWanted |= option == "-d";
        }
        const auto result = FormDropFiles(window, {name});
        ASSERT_EQ(result.Outcome, c.outcome) << result.Detail;
        EXPECT_EQ(Difference(console.out, window.Lines()), "");
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print both maps,
        // with whole images in them.
        EXPECT_TRUE(consoleFiles == Files(folder)) << "the files written differ";
        EXPECT_EQ(console.status, c.outcome == DropOutcome::Handled   ? 0
                                  : c.outcome == DropOutcome::Stopped ? 1
                                                                      : 2);
        // The console's line names the file before the error, not again within it.
        for (const auto& error : window.errors)
            EXPECT_NE(console.err.find(
                          name + ": error: " + std::string(common::WithoutFileName(error, name))),
                      std::string::npos)
                << console.err;
    }
}

// The report may not say that a log exists when it does not, and the error
// comes after the lines are taken back.
TEST(FailedLogSave, LeavesNoLogSavedLine) {
    // Copies the report at the moment the error is shown. Were the lines taken back only
    // afterwards, this copy would still hold them and differ from the final report.
    struct ErrorWatch : RecordingWindow {
        std::vector<std::string> linesAtError;
        void ShowError(std::string_view text) override {
            linesAtError = Lines();
            RecordingWindow::ShowError(text);
        }
    };
    for (const char* kind : {"fdi", "td0", "dsk"}) {
        SCOPED_TRACE(kind);
        TempFolder folder;
        const auto image = folder.File(std::string("x.") + kind);
        Build(image, kind);
        std::filesystem::create_directories(common::ToPath(folder.File("x.log")));
        ErrorWatch window;
        window.logWanted = window.dumpWanted = true;
        const auto result = FormDropFiles(window, {image});
        EXPECT_EQ(result.Outcome, DropOutcome::Failed);
        // Each error overwrites linesAtError, so the comparison below is meaningful only if there
        // was exactly one.
        ASSERT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.linesAtError, window.Lines());
        // The dump before it was made and is announced; only the log goes.
        const std::vector<std::string> tail = {
            "", "Data dump saved in file: ", folder.File("x.xdi"), "", "Analyze file complete."};
        // The check below steps back 5 lines from the end, the length of `tail`; a shorter report
        // would put that before its beginning.
        ASSERT_GE(window.Lines().size(), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), window.Lines().end() - 5));
        EXPECT_EQ(result.Written, std::vector<std::string>{folder.File("x.xdi")});

        // The folder is not emptied first, so the tool meets the dump of the window's run as well
        // as the folder at x.log.
        const auto console = RunCommand(SECTORSCOPE_CLI, {"-l", "-d", image});
        EXPECT_EQ(console.status, 2);
        EXPECT_EQ(console.out.find("Log saved"), std::string::npos);
        EXPECT_TRUE(console.out.ends_with("\nAnalyze file complete.\n"));
        EXPECT_NE(console.err.find("error: " + folder.File("x.log")), std::string::npos)
            << console.err;
        // Sorted because the place of the image depends on its extension: x.dsk comes before
        // x.log, but x.td0 comes after it. The x.log in the list is the folder made above, not a
        // saved report.
        std::vector<std::string> left = {std::string("x.") + kind, "x.log", "x.xdi"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(folder.Entries(), left) << "no temporary is left";
    }
}

} // namespace
} // namespace sectorscope
