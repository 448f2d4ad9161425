// Everyday use of sectorscope-cli around the analysis: batch runs repeated over
// a folder, a reader that goes away, the option forms, and the messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "common/report_text.h"
#include "common/tests/run_command.h"
#include "common/tests/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/generators.h"

namespace sectorscope {
namespace {

namespace fs = std::filesystem;
using common::testing::OutputLines;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::RunWithReaderGone;
using common::testing::WriteBytes;
using TempFolder = common::testing::DiskFolder;
using nlohmann::json;

void Build(const std::string& name, const std::string& kind,
           std::map<std::string, std::string> params = {}) {
    fs::create_directories(common::ToPath(name).parent_path());
    imagebuilder::WriteFile(name,
                            imagebuilder::FindGenerator(kind)->build(imagebuilder::Params(params)));
}

// Every file under `root` by its name there, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(common::ToPath(root)))
        if (entry.is_regular_file())
            files[common::FromPath(fs::relative(entry.path(), common::ToPath(root)))] =
                ReadBytes(common::FromPath(entry.path()));
    return files;
}

TEST(SectorscopeCli, ASecondBatchRunPassesOverTheFirstOnesOutputs) {
    TempFolder root;
    Build(root.File("tree/a.fdi"), "fdi", {{"cylinders", "2"}});
    Build(root.File("tree/b.dsk"), "dsk", {{"tracks", "3"}, {"first", "1"}});
    Build(root.File("tree/sub/C.TD0"), "td0", {{"cylinders", "2"}});
    // Outputs of earlier work in any letter case: a backup of a rebuild, a log
    // that would rebuild, a dump.
    WriteBytes(root.File("tree/b.dsk.bak"), ReadBytes(root.File("tree/b.dsk")));
    WriteBytes(root.File("tree/sub/OLD.LOG"), std::string(40, 'x'));
    WriteBytes(root.File("tree/sub/old.Xdi"), std::string(512, 'y'));
    const std::vector<std::string> run = {"-r", "-l", "-d", "--summary", "tree"};

    const auto first = RunCommand(SECTORSCOPE_CLI, run, root.Path());
    ASSERT_EQ(first.status, 0) << first.err;
    const auto afterFirst = Snapshot(root.Path());
    EXPECT_EQ(afterFirst.size(), 12u) << "three images, each with its log and dump, and three";
    const auto second = RunCommand(SECTORSCOPE_CLI, run, root.Path());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Snapshot(root.Path()), afterFirst) << "nothing rebuilt, nothing added";

    // clang-format off
    const std::vector<std::string> golden = {
        "outcome  format     tracks  sectors   by headers      by data  sizes   note                                      file",
        "ok       fdi           2x2        9        18432        18432  equal                                             tree/a.fdi",
        "ok       dsk           3x1        9            -            -  -                                                 tree/b.dsk",
        "ok       td0           2x2        9        18432        18432  equal                                             tree/sub/C.TD0",
        "3 files: ok 3, rebuilt 0, stopped 0, ignored 0, error 0; fdi 1, td0 1, dsk 1, edsk 0, log 0, none 0; outputs passed over 9",
    };
    // clang-format on
    EXPECT_EQ(OutputLines(second.out), golden);
    EXPECT_EQ(OutputLines(first.out).back(),
              "3 files: ok 3, rebuilt 0, stopped 0, ignored 0, error 0; fdi 1, td0 1, dsk 1, "
              "edsk 0, log 0, none 0; outputs passed over 3");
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
        EXPECT_EQ(result.err, "sectorscope-cli: x.log: line " + std::to_string(lineNumber) +
                                  ": expected " + c.expected + "\n");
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
