// Everyday use of sectorscope-cli around the analysis: batch runs repeated over
// a folder, a reader that goes away, the option forms, and the messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "common/console.h"
#include "common/report_text.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/build_image.h"
#include "tools/imagebuilder/generators.h"

namespace sectorscope {
namespace {

namespace fs = std::filesystem;
using common::testing::CommandResult;
using common::testing::OutputLines;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::RunWithReaderGone;
using common::testing::WriteBytes;
using TempFolder = common::testing::DiskFolder;
using sectorscope::testing::Build;
using nlohmann::json;

// Every file under `root` by its name there, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(common::ToPath(root)))
        if (entry.is_regular_file())
            files[common::FromPath(fs::relative(entry.path(), common::ToPath(root)))] =
                ReadBytes(common::FromPath(entry.path()));
    return files;
}

// The run as a shell starts it, with the clock the page names fixed.
CommandResult RunAt(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<std::string> command = {"SOURCE_DATE_EPOCH=1000000000", SECTORSCOPE_CLI};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand("/usr/bin/env", command, folder);
}

TEST(SectorscopeCli, ASecondBatchRunPassesOverTheFirstOnesOutputs) {
    TempFolder root;
    Build(root.File("tree/a.fdi"), "fdi", {{"cylinders", "2"}});
    Build(root.File("tree/b.dsk"), "dsk", {{"tracks", "3"}, {"first", "1"}});
    Build(root.File("tree/sub/C.TD0"), "td0", {{"cylinders", "2"}});
    // Outputs of earlier work in any letter case: a backup of a rebuild, a log
    // that would rebuild, a dump, a map; and a page this tool wrote under a name no
    // run gives again, known by what it holds.
    WriteBytes(root.File("tree/b.dsk.bak"), ReadBytes(root.File("tree/b.dsk")));
    WriteBytes(root.File("tree/sub/OLD.LOG"), std::string(40, 'x'));
    WriteBytes(root.File("tree/sub/old.Xdi"), std::string(512, 'y'));
    WriteBytes(root.File("tree/sub/OLD.SVG"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
    ASSERT_EQ(RunAt({"--html", "tree/sub/earlier.htm", "tree/a.fdi"}, root.Path()).status, 0);
    const std::vector<std::string> run = {
        "-r", "-l", "-d", "--map", "--summary", "--html", "tree/index.html", "tree"};

    const auto first = RunAt(run, root.Path());
    ASSERT_EQ(first.status, 0) << first.err;
    const auto afterFirst = Snapshot(root.Path());
    EXPECT_EQ(afterFirst.size(), 18u)
        << "three images, each with its log, dump and map, the page, and five of before";
    const auto second = RunAt(run, root.Path());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    const auto afterSecond = Snapshot(root.Path());
    // Only the page tells the new count of what was passed over.
    const std::string page = "tree/index.html";
    EXPECT_NE(afterSecond.at(page), afterFirst.at(page));
    auto withoutPage = afterSecond;
    withoutPage[page] = afterFirst.at(page);
    EXPECT_EQ(withoutPage, afterFirst) << "nothing rebuilt, added or changed";
    // Run again, the folder stays as it is to the byte, the page included.
    EXPECT_EQ(RunAt(run, root.Path()).out, second.out);
    EXPECT_EQ(Snapshot(root.Path()), afterSecond);

    // clang-format off
    const std::vector<std::string> golden = {
        "outcome  format     tracks  sectors   by headers      by data  sizes   note                                      file",
        "ok       fdi           2x2        9        18432        18432  equal   36 CRC errors                             tree/a.fdi",
        "ok       dsk           3x1        9            -            -  -                                                 tree/b.dsk",
        "ok       td0           2x2        9        18432        18432  equal                                             tree/sub/C.TD0",
        "3 files: ok 3, rebuilt 0, stopped 0, ignored 0, error 0; fdi 1, td0 1, dsk 1, edsk 0, log 0, none 0; outputs passed over 15",
    };
    // clang-format on
    EXPECT_EQ(OutputLines(second.out), golden);
    EXPECT_EQ(OutputLines(first.out).back(),
              "3 files: ok 3, rebuilt 0, stopped 0, ignored 0, error 0; fdi 1, td0 1, dsk 1, "
              "edsk 0, log 0, none 0; outputs passed over 5");
    // Only what the tool wrote is passed over: a page of another maker is handled.
    WriteBytes(root.File("tree/sub/other.html"),
               "<!DOCTYPE html>\n<title>x</title>\n" + std::string(64, ' '));
    const auto other = RunAt(run, root.Path());
    EXPECT_NE(other.out.find("Unknown file format!"), std::string::npos) << other.out;
    EXPECT_NE(other.out.find("tree/sub/other.html"), std::string::npos);
}

// Images of one name in one folder, or the header reader beside the analyser: an output
// never silently takes the place of what another file's analysis wrote. Another file's log
// is kept as .bak and said so; a re-analysis of the same image replaces its own log; a run
// that writes one path twice says so.
TEST(SectorscopeCli, SameStemImagesKeepEachOthersLogs) {
    TempFolder folder;
    Build(folder.File("disk.fdi"), "fdi", {{"cylinders", "2"}});
    Build(folder.File("disk.td0"), "td0", {{"cylinders", "2"}});
    const auto firstLine = [&](const std::string& name) {
        const std::string log = ReadBytes(folder.File(name));
        return log.substr(0, log.find("\r\n"));
    };

    auto run = RunCommand(SECTORSCOPE_CLI, {"--json", "-l", "disk.fdi"}, folder.Path());
    EXPECT_EQ(json::parse(run.out)["backup"], nullptr);
    const std::string fdiLog = ReadBytes(folder.File("disk.log"));

    run = RunCommand(SECTORSCOPE_CLI, {"--json", "-l", "disk.td0"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    auto line = json::parse(run.out);
    EXPECT_EQ(line["backup"], "disk.log.bak");
    EXPECT_EQ(line["written"], json::array({"disk.log", "disk.log.bak"}));
    EXPECT_EQ(run.err, "sectorscope-cli: disk.td0: disk.log was not made from this file: kept as "
                       "disk.log.bak\n");
    EXPECT_EQ(ReadBytes(folder.File("disk.log.bak")), fdiLog);
    EXPECT_EQ(firstLine("disk.log"), "Analyze file: disk.td0");
    // The report, and so the log, says nothing of it: logs are read back.
    EXPECT_EQ(ReadBytes(folder.File("disk.log")).find(".bak"), std::string::npos);

    // The same image again, by another path: its own log, replaced as before.
    run = RunCommand(SECTORSCOPE_CLI, {"--json", "-l", folder.File("disk.td0")}, "/");
    EXPECT_EQ(json::parse(run.out)["backup"], nullptr);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(folder.File("disk.log.bak")), fdiLog);

    // A file of that name that is no report of this tool is kept too.
    WriteBytes(folder.File("disk.log"), "2024-01-01 backup done\r\n");
    run = RunCommand(SECTORSCOPE_CLI, {"--json", "-l", "disk.fdi"}, folder.Path());
    EXPECT_EQ(json::parse(run.out)["backup"], "disk.log.bak");
    EXPECT_EQ(ReadBytes(folder.File("disk.log.bak")), "2024-01-01 backup done\r\n");
    EXPECT_EQ(ReadBytes(folder.File("disk.log")), fdiLog);

    // Both in one run: the dump and map of the first are replaced, and that is told.
    run = RunCommand(SECTORSCOPE_CLI, {"--summary", "-d", "--map", "disk.fdi", "disk.td0"},
                     folder.Path());
    EXPECT_EQ(run.err,
              "sectorscope-cli: disk.td0: disk.xdi replaces the one this run wrote for disk.fdi\n"
              "sectorscope-cli: disk.td0: disk.svg replaces the one this run wrote for disk.fdi\n");
    const auto rows = OutputLines(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    const auto noteAt = rows[0].find("note");
    EXPECT_EQ(rows[2].substr(noteAt, 40), "disk.xdi replaces the one this run wr...");
}

// A log named on the command line still rebuilds; the summary and JSON tell
// whether it replaced an image and where that one was kept.
TEST(SectorscopeCli, ARebuildThatReplacedAnImageSaysSo) {
    TempFolder folder;
    Build(folder.File("x.fdi"), "fdi", {{"cylinders", "2"}});
    testing::RecordingWindow window;
    window.logWanted = window.dumpWanted = true;
    FormDropFiles(window, {folder.File("x.fdi")});
    const std::string analysed = ReadBytes(folder.File("x.fdi"));

    struct Case {
        const char* what;
        std::function<void()> before;
        std::string outcome;
        std::string note;
        json backup;
    };
    const std::vector<Case> cases = {
        {"no image of that name", [&] { fs::remove(common::ToPath(folder.File("x.fdi"))); }, "ok",
         "", nullptr},
        {"an equal image", [] {}, "rebuilt", "previous image replaced, no backup", nullptr},
        {"a different image",
         [&] {
             Build(folder.File("x.fdi"), "fdi", {{"cylinders", "2"}, {"comment", "since"}});
         },
         "rebuilt", "previous image kept as x.fdi.bak", "x.fdi.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto* shown : {"--summary", "--json"}) {
            c.before();
            const auto result = RunCommand(SECTORSCOPE_CLI, {shown, "x.log"}, folder.Path());
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(ReadBytes(folder.File("x.fdi")), analysed);
            if (std::string(shown) == "--json") {
                const json line = json::parse(result.out);
                EXPECT_EQ(line["outcome"], "ok");
                EXPECT_EQ(line["backup"], c.backup);
                continue;
            }
            const auto rows = OutputLines(result.out);
            ASSERT_EQ(rows.size(), 3u) << result.out;
            EXPECT_EQ(rows[1].substr(0, 9), c.outcome + std::string(9 - c.outcome.size(), ' '));
            EXPECT_EQ(rows[1].substr(71, c.note.size()), c.note) << "the note column";
            EXPECT_NE(rows[2].find(c.outcome + " 1"), std::string::npos) << rows[2];
        }
    }
}

TEST(SectorscopeCli, MessagesNameWhatHappened) {
    TempFolder root;
    Build(root.File("tree/a.fdi"), "fdi");
    fs::create_directories(common::ToPath(root.File("empty")));
    fs::create_directories(common::ToPath(root.File("outputs")));
    WriteBytes(root.File("outputs/a.log"), std::string(40, 'x'));
    WriteBytes(root.File("outputs/a.xdi"), std::string(40, 'x'));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const std::string p = "sectorscope-cli: ";
    const std::vector<Case> cases = {
        {"a folder without -r",
         {"tree"},
         1,
         p + "tree: ignored: is a folder (use -r to walk it)\n"},
        {"a walk that finds nothing", {"-r", "empty"}, 0, p + "empty: no file to handle\n"},
        {"a walk that finds only outputs",
         {"-r", "outputs"},
         0,
         p + "outputs: no file to handle (2 of this tool's outputs passed over)\n"},
        // The error's own text begins with the name: it is not said twice.
        {"an error",
         {"outputs/a.log"},
         2,
         p + "outputs/a.log: error: the report has no line 2 (it ends after line 1)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = RunCommand(SECTORSCOPE_CLI, c.arguments, root.Path());
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
    }
}

// A log edited by hand so that the rebuild cannot use it: the report keeps its
// words, standard error says which line and what it wanted there.
TEST(SectorscopeCli, ABrokenLogIsToldByLine) {
    struct Case {
        const char* what;
        std::string kind;
        std::string image;
        std::string find;    // the first log line holding it is edited
        std::string replace; // by this; empty: the line is removed
        std::string stopLine;
        std::string expected;
        bool commentLine; // told at the comment's line, after which the missing one belonged
    };
    const std::vector<Case> cases = {
        {"an FDI sector too short for a size code", "fdi", "x.fdi", "SecLen-#0200", "SecLen-#0040",
         "SOMETHING WRONG!", "a sector line whose SecLen-# is at least #0080", false},
        {"an FDI log without its track headers", "fdi", "x.fdi", "Track Header analyze:", "",
         "SOMETHING WRONG!", "\"Track Header analyze:\" on a line after it", true},
        {"a DSK track without its sector list", "dsk", "x.dsk",
         "Sectors Info:", "Sectors:", "Error in log! Process stopped!", "\"Sectors Info:\"", false},
        // Lines are read by place: a heading taken out is named where it is missing, not
        // where the lines after it stopped making sense.
        {"an FDI track without its sectors heading", "fdi", "x.fdi", "Sectors analyze:", "",
         "SOMETHING WRONG!", "\"Sectors analyze:\"", false},
        {"a DSK track without its sector size line", "dsk", "x.dsk", "SecSize: #", "",
         "Error in log! Process stopped!", "a line with \"SecSize: #\"", false},
        {"a DSK track short of a sector line", "dsk", "x.dsk", " Id-#C9", "",
         "Error in log! Process stopped!", "a sector line", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Build(folder.File(c.image), c.kind, {});
        ASSERT_EQ(RunCommand(SECTORSCOPE_CLI, {"-l", "-d", c.image}, folder.Path()).status, 0);
        const auto lines = common::SplitCrLf(ReadBytes(folder.File("x.log")));
        std::string edited;
        std::size_t lineNumber = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool hit = lineNumber == 0 && lines[i].find(c.find) != std::string::npos;
            if (hit) lineNumber = i + 1;
            if (hit && c.replace.empty()) continue;
            std::string line = lines[i];
            if (hit) line.replace(line.find(c.find), c.find.size(), c.replace);
            edited += line + (i + 1 < lines.size() ? "\r\n" : "");
        }
        ASSERT_NE(lineNumber, 0u);
        if (c.commentLine) lineNumber = 11;
        WriteBytes(folder.File("x.log"), edited);

        const auto result = RunCommand(SECTORSCOPE_CLI, {"x.log"}, folder.Path());
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find("\n" + c.stopLine + "\n"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("expected"), std::string::npos);
        const std::string told = "line " + std::to_string(lineNumber) + ": expected " + c.expected;
        EXPECT_EQ(result.err, "sectorscope-cli: x.log: " + told + "\n");
        // The summary's note and the page's say it too, before the stop line.
        const auto summary = RunCommand(
            SECTORSCOPE_CLI, {"--summary", "--html", "page.html", "x.log"}, folder.Path());
        const auto row = OutputLines(summary.out).at(1);
        const auto noteAt = OutputLines(summary.out).at(0).find("note");
        EXPECT_EQ(
            row.substr(noteAt, 40),
            common::FitColumns(told + " (" + c.stopLine + ")", 40).append(40, ' ').substr(0, 40))
            << row;
        std::string quoted = json(told + " (" + c.stopLine + ")").dump();
        EXPECT_NE(ReadBytes(folder.File("page.html")).find(quoted), std::string::npos) << quoted;
    }
}

// Control characters of a name are "?" wherever it is shown to people; the
// file keeps its name, JSON its characters, and the log still rebuilds.
TEST(SectorscopeCli, ControlCharactersOfNamesAreShownAsQuestionMarks) {
    TempFolder folder;
    const std::string stem = "a\nb\x1b[1m\x7f";
    const std::string shown = "a?b?[1m?";
    Build(folder.File(stem + ".fdi"), "fdi", {{"cylinders", "2"}});
    const std::string image = ReadBytes(folder.File(stem + ".fdi"));

    auto result = RunCommand(SECTORSCOPE_CLI, {"-l", "-d", stem + ".fdi"}, folder.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Analyze file: " + shown + ".fdi\nFDI file detected.\n"));
    EXPECT_TRUE(result.out.ends_with("Data dump saved in file: \n" + shown +
                                     ".xdi\n\nAnalyze file complete.\n\nLog saved to file: \n" +
                                     shown + ".log\n"))
        << result.out;
    const std::string log = ReadBytes(folder.File(stem + ".log"));
    EXPECT_TRUE(log.starts_with("Analyze file: " + shown + ".fdi\r\nFDI file detected.\r\n"));

    fs::remove(common::ToPath(folder.File(stem + ".fdi")));
    result = RunCommand(SECTORSCOPE_CLI, {"--summary", stem + ".log", "-"}, folder.Path());
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(ReadBytes(folder.File(stem + ".fdi")), image) << "the log rebuilt the image";
    const auto rows = OutputLines(result.out);
    ASSERT_EQ(rows.size(), 4u) << result.out;
    EXPECT_TRUE(rows[1].starts_with("ok       log ")) << rows[1];
    EXPECT_TRUE(rows[1].ends_with("  " + shown + ".log")) << rows[1];
    EXPECT_EQ(result.err, "sectorscope-cli: -: ignored: no such file\n");

    const std::string tiny = "t\ti\r\ny.img";
    WriteBytes(folder.File(tiny), "small");
    result = RunCommand(SECTORSCOPE_CLI, {"--json", tiny}, folder.Path());
    EXPECT_EQ(json::parse(result.out)["file"], tiny);
    EXPECT_TRUE(result.err.starts_with("sectorscope-cli: t?i??y.img: ignored: too small"))
        << result.err;
}

std::vector<std::string> Temporaries(const TempFolder& folder) {
    std::vector<std::string> found;
    for (const auto& name : folder.Entries())
        if (name.ends_with(".tmp")) found.push_back(name);
    return found;
}

TEST(SectorscopeCli, AReaderThatGoesAwayCostsNoFile) {
    struct Case {
        const char* what;
        std::string program;
        std::string image;
        std::string kind;
        std::map<std::string, std::string> params;
        std::vector<std::string> options;
        std::vector<std::string> outputs;
        int lines;
        int status;
    };
    const std::vector<Case> cases = {
        {"a report far larger than the pipe, its reader gone after one line",
         SECTORSCOPE_CLI,
         "big.fdi",
         "fdi",
         {{"cylinders", "160"}, {"heads", "2"}, {"sectors", "18"}, {"n", "0"}},
         {"-l", "-d"},
         {"big.log", "big.xdi"},
         1,
         0},
        {"a stopped analysis keeps its status",
         SECTORSCOPE_CLI,
         "odd.img",
         "raw",
         {{"text", "Not a disk image, but long enough to look at."}},
         {"-l"},
         {},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Build(folder.File(c.image), c.kind, c.params);
        auto arguments = c.options;
        arguments.push_back(c.image);
        long pipeSize = 0;
        const int status =
            RunWithReaderGone(c.program, arguments, folder.Path(), c.lines, pipeSize);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
        std::map<std::string, std::string> written;
        for (const auto& output : c.outputs) written[output] = ReadBytes(folder.File(output));

        // The same run with a reader that stays: the same files, byte for byte.
        const auto whole = RunCommand(c.program, arguments, folder.Path());
        EXPECT_EQ(whole.status, c.status);
        if (c.lines > 0) {
            ASSERT_GT(static_cast<long>(whole.out.size()), 2 * pipeSize) << "the pipe never filled";
        }
        for (const auto& output : c.outputs)
            EXPECT_EQ(written[output], ReadBytes(folder.File(output))) << output;
    }
}

} // namespace
} // namespace sectorscope
