// Whole collections: a generated folder tree walked with -r, shown as a
// summary table or as JSON Lines, and the geometry checked against libdsk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/cli/folder_walk.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/build_image.h"
#include "tools/imagebuilder/generators.h"

namespace sectorscope {
namespace {

namespace fs = std::filesystem;
using common::testing::OutputLines;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using sectorscope::testing::Build;
using nlohmann::json;

// One file of each kind a collection holds, under `root`/tree, and entries the
// walk passes over: hidden ones and symbolic links.
void BuildTree(const TempFolder& root) {
    const auto at = [&](const std::string& name) { return root.File("tree/" + name); };
    // Two track signatures are spoiled, which gives the same warning twice in the JSON line. The
    // capital W also tests the sorting of the walk.
    Build(at("Warned.dsk"), "dsk", {{"tracks", "4"}, {"first", "1"}, {"badsig", "1,2"}});
    Build(at("a-plain.td0"), "td0", {{"cylinders", "2"}, {"heads", "1"}});
    Build(at("a.fdi"), "fdi", {{"cylinders", "2"}, {"heads", "2"}, {"sectors", "9"}});
    Build(at("b-lzhuf.td0"), "td0", {{"packed", "1"}, {"cylinders", "4"}});
    Build(at("b-lzw.td0"), "td0", {{"packed", "lzw"}, {"cylinders", "3"}, {"sectors", "8"}});
    Build(at("broken/cut.dsk"), "dsk", {{"tracks", "2"}});
    // Keeps the 256-byte disk header and 32 bytes of the first track's header: enough to tell the
    // format and that track's sector count, but the list of sectors breaks off. The file therefore
    // ends as an error with its geometry partly known.
    fs::resize_file(common::ToPath(at("broken/cut.dsk")), 0x100 + 0x20);
    Build(at("broken/notes.txt"), "raw",
          {{"text", "Not a disk image, but long enough to look at."}});
    Build(at("broken/tiny.bin"), "raw", {{"size", "20"}});
    Build(at("cpc/extended.dsk"), "edsk",
          {{"tracks", "5"}, {"sides", "2"}, {"sectors", "4"}, {"first", "1"}});
    Build(at("cpc/plain.dsk"), "dsk", {{"tracks", "3"}, {"sectors", "10"}, {"first", "1"}});
    // A saved report and its dump, without the image they came from: outputs a walk passes over.
    Build(at("logs/old.fdi"), "fdi", {{"cylinders", "1"}, {"sectors", "4"}});
    // The window asks for both log and dump, so the drop leaves old.log and old.xdi. The image can
    // be removed only after that; left in place, it would be one more file in every expected list.
    testing::RecordingWindow window;
    window.logWanted = window.dumpWanted = true;
    FormDropFiles(window, {at("logs/old.fdi")});
    fs::remove(common::ToPath(at("logs/old.fdi")));

    Build(at(".hidden.fdi"), "fdi");
    Build(at(".cache/inside.fdi"), "fdi");
    // A relative link target is resolved from the link's own folder, so both links do lead to real
    // entries. If the walk followed them, a.fdi and the two images in cpc would turn up twice.
    fs::create_symlink("a.fdi", common::ToPath(at("z-link.fdi")));
    fs::create_directory_symlink("cpc", common::ToPath(at("z-linkdir")));
}

// Names are in byte order: the capital W comes before a, and "a-plain" before "a.fdi" because '-'
// (2D) is less than '.' (2E). A sort by the rules of a language could order them differently. The
// rows of the summary and of ExpectedLines follow this same order.
const std::vector<std::string> WalkOrder = {
    "tree/Warned.dsk",       "tree/a-plain.td0",     "tree/a.fdi",
    "tree/b-lzhuf.td0",      "tree/b-lzw.td0",       "tree/broken/cut.dsk",
    "tree/broken/notes.txt", "tree/broken/tiny.bin", "tree/cpc/extended.dsk",
    "tree/cpc/plain.dsk",
};

TEST(FolderWalk, SortedDepthFirstWithoutHiddenEntriesOrLinks) {
    TempFolder root;
    BuildTree(root);
    std::vector<std::string> names;
    const auto found = cli::FilesToHandle({root.File("tree")}, true);
    for (const auto& file : found.Files) {
        EXPECT_EQ(file.FolderError, "");
        // Cuts off the temporary folder's path and the slash after it, since that path differs
        // from run to run.
        names.push_back(file.Name.substr(root.Path().size() + 1));
    }
    EXPECT_EQ(names, WalkOrder);
    // The two are old.log and old.xdi; hidden entries and links are not in this count.
    EXPECT_EQ(found.OutputsPassedOver, 2u);

    // Without -r a folder stays one name, ignored with a hint; a link named on
    // the command line is followed; an output named is handled.
    const auto plain = cli::FilesToHandle({root.File("tree/cpc")}, false).Files;
    // Checked with ASSERT because the next lines index the list; an empty one would be read out of
    // bounds.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].Name, root.File("tree/cpc"));
    EXPECT_EQ(plain[0].Ignored, "is a folder (use -r to walk it)");
    // The slash at the end of the argument must not be doubled in the names made from it, and they
    // keep the link's name instead of its target's.
    const auto linked = cli::FilesToHandle({root.File("tree/z-linkdir/")}, true).Files;
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0].Name, root.File("tree/z-linkdir/extended.dsk"));
    // The walk above passes over this very file; an empty Ignored means that naming it is enough
    // to have it handled.
    const auto named = cli::FilesToHandle({root.File("tree/logs/old.log")}, true).Files;
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].Ignored, "");
}

TEST(SectorscopeCli, SummaryOfAFolderTree) {
    TempFolder root;
    BuildTree(root);
    // Started inside the temporary folder with a relative name, so the rows compared below hold no
    // path that changes. In the totals line both groups add up to 10: the outcomes 7+0+1+1+1 and
    // the formats 1+3+3+1+0+2. The cut image counts under dsk although it failed, because its
    // format was already known.
    const auto result = RunCommand(SECTORSCOPE_CLI, {"-r", "--summary", "tree"}, root.Path());
    // The status 2 comes from broken/cut.dsk alone; the stopped and the ignored file would give 1.
    EXPECT_EQ(result.status, 2) << "the worst over all files";
    // clang-format off
    const std::vector<std::string> golden = {
        "outcome  format     tracks  sectors   by headers      by data  sizes   note                                      file",
        "ok       dsk           4x1        9            -            -  -       Attention! Track signature wrong!         tree/Warned.dsk",
        "ok       td0           2x1        9         9216         9216  equal                                             tree/a-plain.td0",
        "ok       fdi           2x2        9        18432        18432  equal   36 CRC errors                             tree/a.fdi",
        "ok       td0           4x2        9        36864        36864  equal                                             tree/b-lzhuf.td0",
        "ok       td0           3x2        8        24576        24576  equal                                             tree/b-lzw.td0",
        "error    dsk           2x1        9            -            -  -       unexpected end of file: 1 byte needed...  tree/broken/cut.dsk",
        "stopped  -               -        -            -            -  -       Unknown file format!                      tree/broken/notes.txt",
        "ignored  -               -        -            -            -  -       too small for an image (20 bytes, at...   tree/broken/tiny.bin",
        "ok       edsk          5x2        4            -            -  -                                                 tree/cpc/extended.dsk",
        "ok       dsk           3x1       10            -            -  -                                                 tree/cpc/plain.dsk",
        "10 files: ok 7, rebuilt 0, stopped 1, ignored 1, error 1; fdi 1, td0 3, dsk 3, edsk 1, log 0, none 2; outputs passed over 2",
    };
    // clang-format on
    EXPECT_EQ(OutputLines(result.out), golden);
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << "no progress when not on a terminal";
    // Diagnostics name what was not handled to its end.
    EXPECT_NE(result.err.find("sectorscope-cli: tree/broken/tiny.bin: ignored: "),
              std::string::npos);
    EXPECT_NE(result.err.find("sectorscope-cli: tree/broken/cut.dsk: error: "), std::string::npos);
}

// What each file of the tree gives with --log --dump, field by field.
struct Expected {
    std::string file;
    std::string outcome;
    // The status of this file alone, not that of the run, which is 2 for the whole tree.
    int status;
    // Held as json, like the counts and sizes below, so that a row can say null where a file was
    // stopped or ignored before anything was known.
    json format;
    // `sectors` is per track and `sectorCount` is for the disk: cpc/extended.dsk has 5 tracks of 2
    // sides with 4 sectors each, so 40. For the cut image it is just the 9 of its first track.
    json tracks, sides, sectors, sectorCount;
    // Bytes, and null for the dsk and edsk images. For a.fdi, 36 sectors of 512 bytes make 18432
    // both ways, so the sizes agree.
    json sizeByHeaders, sizeByData, sizesAgree;
    std::vector<std::string> warnings;
    std::string reasonStart; // empty: null
    std::string errorPart;   // empty: null
    // Relative to the folder the program runs in, the dump before the log; the order is compared
    // too.
    std::vector<std::string> written;
};

// The rows must stay in the order of WalkOrder, since the test pairs them with the output lines by
// index.
std::vector<Expected> ExpectedLines() {
    // A json made without a value is null, not an empty object or string.
    const json null;
    const auto outputs = [](const std::string& stem) {
        return std::vector<std::string>{"tree/" + stem + ".xdi", "tree/" + stem + ".log"};
    };
    const std::string unknown = "Unknown file format!";
    // clang-format off
    return {
        {"tree/Warned.dsk", "ok", 0, "dsk", 4, 1, 9, 36, null, null, null,
         {"Attention! Track signature wrong!", "Attention! Track signature wrong!"}, "", "",
         outputs("Warned")},
        {"tree/a-plain.td0", "ok", 0, "td0", 2, 1, 9, 18, 9216, 9216, true, {}, "", "", outputs("a-plain")},
        {"tree/a.fdi", "ok", 0, "fdi", 2, 2, 9, 36, 18432, 18432, true, {}, "", "", outputs("a")},
        {"tree/b-lzhuf.td0", "ok", 0, "td0", 4, 2, 9, 72, 36864, 36864, true, {}, "", "", outputs("b-lzhuf")},
        {"tree/b-lzw.td0", "ok", 0, "td0", 3, 2, 8, 48, 24576, 24576, true, {}, "", "", outputs("b-lzw")},
        // The first track's header promised 9 sectors before the file ended.
        {"tree/broken/cut.dsk", "error", 2, "dsk", 2, 1, 9, 9, null, null, null, {}, "",
         "unexpected end of file", {}},
        {"tree/broken/notes.txt", "stopped", 1, null, null, null, null, null, null, null, null, {},
         unknown, "", {}},
        {"tree/broken/tiny.bin", "ignored", 1, null, null, null, null, null, null, null, null, {},
         "too small for an image", "", {}},
        {"tree/cpc/extended.dsk", "ok", 0, "edsk", 5, 2, 4, 40, null, null, null, {}, "", "",
         outputs("cpc/extended")},
        {"tree/cpc/plain.dsk", "ok", 0, "dsk", 3, 1, 10, 30, null, null, null, {}, "", "",
         outputs("cpc/plain")},
    };
    // clang-format on
}

TEST(SectorscopeCli, JsonLinesOfAFolderTree) {
    TempFolder root;
    BuildTree(root);
    const auto result =
        RunCommand(SECTORSCOPE_CLI, {"--json", "--recursive", "-l", "-d", "tree"}, root.Path());
    EXPECT_EQ(result.status, 2);
    const auto lines = OutputLines(result.out);
    const auto expected = ExpectedLines();
    // This also shows that the logs and dumps the run itself writes into the tree are not handled
    // as further files: there are still ten lines. The loop below relies on the two lists being
    // equally long.
    ASSERT_EQ(lines.size(), expected.size()) << result.out;
    const std::vector<std::string> keys = {
        "file",     "outcome",       "status", "format",          "tracks",       "sides",
        "sectors",  "sector_count",  "states", "size_by_headers", "size_by_data", "sizes_agree",
        "warnings", "warning_count", "reason", "error",           "written",      "backup",
        "map"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.file);
        // ordered_json keeps the keys as they were written, while plain json would sort them;
        // without it the comparison with `keys` could not check their order.
        const auto line = nlohmann::ordered_json::parse(lines[i]);
        std::vector<std::string> present;
        for (const auto& item : line.items()) present.push_back(item.key());
        EXPECT_EQ(present, keys);
        EXPECT_EQ(line["file"], e.file);
        EXPECT_EQ(line["outcome"], e.outcome);
        EXPECT_EQ(line["status"], e.status);
        EXPECT_EQ(line["format"], e.format);
        EXPECT_EQ(line["tracks"], e.tracks);
        EXPECT_EQ(line["sides"], e.sides);
        EXPECT_EQ(line["sectors"], e.sectors);
        EXPECT_EQ(line["sector_count"], e.sectorCount);
        EXPECT_EQ(line["size_by_headers"], e.sizeByHeaders);
        EXPECT_EQ(line["size_by_data"], e.sizeByData);
        EXPECT_EQ(line["sizes_agree"], e.sizesAgree);
        // An empty vector becomes an empty array, so a file without warnings must give [] and not
        // null. The same holds for "written" below.
        EXPECT_EQ(line["warnings"], json(e.warnings));
        EXPECT_EQ(line["warning_count"], e.warnings.size());
        if (e.reasonStart.empty())
            EXPECT_TRUE(line["reason"].is_null());
        else
            EXPECT_TRUE(line["reason"].get<std::string>().starts_with(e.reasonStart));
        if (e.errorPart.empty())
            EXPECT_TRUE(line["error"].is_null());
        else
            EXPECT_NE(line["error"].get<std::string>().find(e.errorPart), std::string::npos);
        EXPECT_EQ(line["written"], json(e.written));
        EXPECT_TRUE(line["backup"].is_null());
        // The program names its outputs relative to its own working folder, so each name is put
        // under the root again before it is looked up.
        for (const auto& file : e.written) EXPECT_TRUE(common::FileExists(root.File(file))) << file;
    }
}

// A rebuild that replaces a different image keeps it, and says so in "written".
TEST(SectorscopeCli, JsonOfARebuildNamesTheImageAndItsBackup) {
    TempFolder folder;
    Build(folder.File("x.fdi"), "fdi", {{"cylinders", "2"}});
    testing::RecordingWindow window;
    window.logWanted = window.dumpWanted = true;
    FormDropFiles(window, {folder.File("x.fdi")});
    // Has to come after the drop: the log and dump now describe the first image, while x.fdi on
    // disk has another comment. The rebuild therefore replaces a file that differs from its
    // result.
    Build(folder.File("x.fdi"), "fdi", {{"cylinders", "2"}, {"comment", "changed since"}});
    const auto result = RunCommand(SECTORSCOPE_CLI, {"--json", "x.log"}, folder.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    const json line = json::parse(result.out);
    // The format is that of the file given, the log, and not that of the image rebuilt from it.
    EXPECT_EQ(line["format"], "log");
    // The rebuilt image comes first and the kept one second; "backup" then repeats the second name
    // by itself.
    EXPECT_EQ(line["written"], json({"x.fdi", "x.fdi.bak"}));
    EXPECT_EQ(line["backup"], "x.fdi.bak");
    EXPECT_TRUE(common::FileExists(folder.File("x.fdi.bak")));
}

// A terminal gets one line that is redrawn in place; the summary is not disturbed.
TEST(SectorscopeCli, ProgressOnATerminalOnly) {
    TempFolder root;
    BuildTree(root);
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; the parent reads
    // the other end through `terminal`.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // Sends the summary table elsewhere, so that what the parent reads is standard error with
        // its progress line. It also shows that progress depends on standard error being a
        // terminal, not on standard output.
        dup2(null, STDOUT_FILENO);
        if (chdir(root.Path().c_str()) != 0) _exit(127);
        execl(SECTORSCOPE_CLI, SECTORSCOPE_CLI, "-r", "--summary", "tree", nullptr);
        // Reached only when execl fails. _exit ends the copy of the test process without running
        // its exit handlers or flushing its buffers a second time, and 127 fails the status check
        // in the parent.
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Reads until the child has closed its end, which Linux reports on a pseudo-terminal as an
    // error and not as a read of 0 bytes, so both end the loop. Waiting for the child before
    // reading could hang, as it would block once the terminal's buffer was full.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    // The first number counts the files finished before the one named: 0 at the first of ten and 9
    // at the last. The total is already known at the first file, so the list of files is complete
    // before any is handled.
    EXPECT_NE(shown.find("\r[0/10] tree/Warned.dsk"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r[9/10] tree/cpc/plain.dsk"), std::string::npos) << shown;
    // The last thing on the terminal is the erased line.
    EXPECT_TRUE(shown.ends_with("\r")) << shown;
}

// libdsk's dskid reads Teledisk (not the 1.x LZW images), DSK and Extended DSK;
// its geometry must be ours. Sector IDs start at 1: from #C1 on libdsk takes
// the disk for an Amstrad system format and reports that format's sides.
TEST(SectorscopePeer, GeometryInJsonIsWhatDskidReports) {
    REQUIRE_PEER_PROGRAMS("libdsk-utils", "dskid");
    struct Image {
        const char* name;
        const char* kind;
        std::map<std::string, std::string> params;
    };
    // Both programs read the same generated files, so a row needs no expected numbers. The rows
    // vary sides, tracks and sectors per track, to let a mix-up of two values show.
    const std::vector<Image> images = {
        {"plain.td0", "td0", {{"cylinders", "40"}, {"heads", "2"}}},
        {"packed.td0",
         "td0",
         {{"cylinders", "80"}, {"heads", "1"}, {"sectors", "18"}, {"n", "1"}, {"packed", "1"}}},
        {"plain.dsk", "dsk", {{"tracks", "42"}, {"sectors", "10"}, {"first", "1"}}},
        {"double.dsk", "dsk", {{"tracks", "40"}, {"sides", "2"}, {"first", "1"}}},
        {"extended.dsk",
         "edsk",
         {{"tracks", "80"}, {"sides", "2"}, {"sectors", "9"}, {"first", "1"}}},
    };
    TempFolder folder;
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        const auto name = folder.File(image.name);
        Build(name, image.kind, image.params);
        const auto ours = RunCommand(SECTORSCOPE_CLI, {"--json", name});
        ASSERT_EQ(ours.status, 0) << ours.err;
        const json line = json::parse(ours.out);
        const auto theirs = RunCommand("dskid", {name});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        // Finds the label with its two leading spaces and reads the number after the colon: for
        // "Heads" that is 5+3 characters on, and stoi skips the blanks there. A missing label
        // gives -1, which no geometry equals. EXPECT is used because ASSERT cannot return from a
        // lambda that yields a value.
        const auto value = [&](const std::string& label) {
            const auto at = theirs.out.find("  " + label + ":");
            EXPECT_NE(at, std::string::npos) << label << " in " << theirs.out;
            return at == std::string::npos ? -1
                                           : std::stoi(theirs.out.substr(at + label.size() + 3));
        };
        EXPECT_EQ(line["tracks"], value("Cylinders"));
        EXPECT_EQ(line["sides"], value("Heads"));
        // Both sides of this comparison are sectors per track; the disk's total is in
        // "sector_count".
        EXPECT_EQ(line["sectors"], value("Sectors"));
    }
}

} // namespace
} // namespace sectorscope
