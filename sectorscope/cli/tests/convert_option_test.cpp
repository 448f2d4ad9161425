// sectorscope-cli --convert: where the targets go, what is never replaced, what is
// told of each file, and the exit status when something was lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/testing/build_image.h"
#include "tools/imagebuilder/generators.h"

namespace {

namespace fs = std::filesystem;
using common::testing::OutputLines;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;
using TempFolder = common::testing::DiskFolder;
using sectorscope::testing::Build;
using nlohmann::json;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// A walk under --out puts each target where its image lies in the tree, and tells of
// each one what was lost; the images are left as they were.
TEST(ConvertOption, AWalkIsMirroredUnderOutAndEachLossIsTold) {
    TempFolder root;
    Build(root.File("in/a.td0"), "td0", {{"cylinders", "2"}});
    Build(root.File("in/sub/b.fdi"), "fdi", {{"comment", "Spectrum disk"}, {"flags", "0"}});
    Build(root.File("in/sub/deeper/c.dsk"), "edsk", {{"tracks", "2"}});
    const auto before = ReadBytes(root.File("in/sub/b.fdi"));

    const auto run =
        RunCommand(SECTORSCOPE_CLI, {"--convert", "img", "-r", "in", "--out", "out"}, root.Path());
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected = {
        "==> in/a.td0 <==",
        "Converted to raw image: out/a.img",
        "",
        "==> in/sub/b.fdi <==",
        "Converted to raw image: out/sub/b.img",
        "Lost: 36 sectors with CRC errors lose their error mark (raw image): C0 H0 R#01, C0 H0 "
        "R#02, C0 H0 R#03, ...",
        "Lost: comment dropped (raw image has no place for 13 bytes)",
        "",
        "==> in/sub/deeper/c.dsk <==",
        "Converted to raw image: out/sub/deeper/c.img",
        "Lost: 2 tracks lose their sector ids, which do not start at 1 (raw image): C0 H0 R#C1, "
        "C1 H0 R#C1",
    };
    EXPECT_EQ(OutputLines(run.out), expected);
    for (const auto* target : {"out/a.img", "out/sub/b.img", "out/sub/deeper/c.img"})
        EXPECT_TRUE(common::FileExists(root.File(target))) << target;
    EXPECT_EQ(ReadBytes(root.File("in/sub/b.fdi")), before);
    EXPECT_FALSE(common::FileExists(root.File("in/a.img")));
}

// Beside its image a target never takes the image's own name; an existing different
// file of its name is kept as its backup, as rebuilds keep theirs.
TEST(ConvertOption, TheImageReadIsNeverReplacedAndADifferentTargetIsKept) {
    TempFolder root;
    Build(root.File("c.dsk"), "edsk", {{"tracks", "2"}});
    Build(root.File("a.td0"), "td0", {{"cylinders", "2"}});
    WriteBytes(root.File("a.dsk"), "an earlier file of this name");
    const auto image = ReadBytes(root.File("c.dsk"));

    const auto run =
        RunCommand(SECTORSCOPE_CLI, {"--convert", "edsk", "c.dsk", "a.td0"}, root.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.out, "Not converted to EDSK: the target is the image being read "
                             "(--out DIR writes it elsewhere)"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "Converted to EDSK: a.dsk\nPrevious file kept as: a.dsk.bak\n"))
        << run.out;
    EXPECT_EQ(ReadBytes(root.File("c.dsk")), image);
    EXPECT_EQ(ReadBytes(root.File("a.dsk.bak")), "an earlier file of this name");

    // Made again, the same target replaces its equal without a backup.
    fs::remove(common::ToPath(root.File("a.dsk.bak")));
    const auto again = RunCommand(SECTORSCOPE_CLI, {"--convert=edsk", "a.td0"}, root.Path());
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out, "Converted to EDSK: a.dsk\n");
    EXPECT_FALSE(common::FileExists(root.File("a.dsk.bak")));

    // Two images of one name would make one target: the second is not written over the first.
    Build(root.File("a.fdi"), "fdi");
    const auto both =
        RunCommand(SECTORSCOPE_CLI, {"--convert", "img", "a.fdi", "a.td0"}, root.Path());
    EXPECT_EQ(both.status, 1);
    EXPECT_TRUE(Has(both.out, "Not converted to raw image: its target a.img was written for "
                              "another file of this run"))
        << both.out;
}

// Only an analysis that ran to its end is converted; the rest say why, and the exit status
// is the worst over the files: a stop outranks a loss.
TEST(ConvertOption, OnlyCompleteAnalysesAreConvertedAndTheStatusIsTheWorst) {
    TempFolder root;
    Build(root.File("good.td0"), "td0", {{"cylinders", "2"}});
    Build(root.File("commented.td0"), "td0", {{"cylinders", "2"}, {"comment", "note"}});
    Build(root.File("broken.td0"), "td0", {{"cylinders", "2"}, {"badtrack", "1"}});
    Build(root.File("other.bin"), "raw", {{"text", "not an image"}, {"size", "100"}});
    Build(root.File("disk.fdi"), "fdi");
    ASSERT_EQ(RunCommand(SECTORSCOPE_CLI, {"-l", "-d", "disk.fdi"}, root.Path()).status, 0);
    fs::remove(common::ToPath(root.File("disk.fdi")));

    const struct {
        std::vector<std::string> Files;
        int Status;
    } runs[] = {
        {{"good.td0"}, 0},
        {{"good.td0", "commented.td0"}, 3},
        {{"commented.td0", "broken.td0"}, 1},
        {{"commented.td0", "missing.td0"}, 1},
    };
    for (const auto& run : runs) {
        std::vector<std::string> arguments = {"--convert", "edsk", "--out", "out"};
        arguments.insert(arguments.end(), run.Files.begin(), run.Files.end());
        EXPECT_EQ(RunCommand(SECTORSCOPE_CLI, arguments, root.Path()).status, run.Status)
            << run.Files.back();
    }

    const auto told = RunCommand(
        SECTORSCOPE_CLI,
        {"--convert", "edsk", "--out", "out", "broken.td0", "other.bin", "disk.log"}, root.Path());
    EXPECT_EQ(told.status, 1);
    EXPECT_TRUE(Has(told.out, "Not converted to EDSK: the analysis stopped: ")) << told.out;
    EXPECT_TRUE(Has(told.out, "Not converted to EDSK: not a disk image (Unknown file format!)"))
        << told.out;
    EXPECT_TRUE(Has(told.out, "Not converted to EDSK: a saved report is rebuilt, not converted"))
        << told.out;
    // The saved report was not rebuilt.
    EXPECT_FALSE(common::FileExists(root.File("disk.fdi")));
    EXPECT_FALSE(common::FileExists(root.File("out/broken.dsk")));
}

TEST(ConvertOption, JsonAndSummaryTellWhatWasConvertedAndLost) {
    TempFolder root;
    Build(root.File("a.td0"), "td0", {{"cylinders", "2"}, {"comment", "note"}});
    Build(root.File("b.fdi"), "fdi", {{"equalids", "1"}});

    const auto json =
        RunCommand(SECTORSCOPE_CLI,
                   {"--json", "--convert", "img", "--out", "out", "a.td0", "b.fdi"}, root.Path());
    EXPECT_EQ(json.status, 1);
    const auto lines = OutputLines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    const auto a = json::parse(lines[0]);
    EXPECT_EQ(a["status"], 3);
    EXPECT_EQ(a["converted"]["target"], "img");
    EXPECT_EQ(a["converted"]["file"], "out/a.img");
    EXPECT_EQ(a["converted"]["backup"], nullptr);
    EXPECT_EQ(a["not_converted"], nullptr);
    ASSERT_EQ(a["lost"].size(), 1u);
    EXPECT_EQ(a["lost"][0]["kind"], "comment");
    EXPECT_EQ(a["lost"][0]["count"], 4);
    EXPECT_EQ(a["lost"][0]["text"], "comment dropped (raw image has no place for 4 bytes)");
    EXPECT_EQ(a["lost"][0]["first"], json::array());
    const auto b = json::parse(lines[1]);
    EXPECT_EQ(b["status"], 1);
    EXPECT_EQ(b["outcome"], "ok");
    EXPECT_EQ(b["converted"], nullptr);
    EXPECT_EQ(b["not_converted"],
              "a raw image takes only a regular disk: track C0 H0 has sector id #01 twice");
    EXPECT_EQ(b["lost"], json::array());

    // With the sector list streamed after it, the line keeps the conversion's fields, and the
    // list stays last.
    const auto sectors = RunCommand(
        SECTORSCOPE_CLI, {"--json", "--sectors", "--convert", "img", "--out", "out", "a.td0"},
        root.Path());
    EXPECT_EQ(sectors.status, 3) << sectors.err;
    const auto withDisk = nlohmann::ordered_json::parse(sectors.out);
    EXPECT_EQ(withDisk["converted"]["file"], "out/a.img");
    EXPECT_EQ(withDisk["lost"].size(), 1u);
    EXPECT_EQ(withDisk["status"], 3);
    EXPECT_EQ(std::prev(withDisk.end()).key(), "disk");
    EXPECT_EQ(withDisk["disk"]["tracks"].size(), 4u); // 2 cylinders, 2 heads

    const auto summary = RunCommand(
        SECTORSCOPE_CLI, {"--summary", "--convert", "img", "--out", "out", "a.td0", "b.fdi"},
        root.Path());
    const auto rows = OutputLines(summary.out);
    ASSERT_EQ(rows.size(), 4u) << summary.out;
    EXPECT_TRUE(Has(rows[0], "  lost      note")) << rows[0];
    EXPECT_TRUE(Has(rows[1], "  1 kind    comment dropped (raw image has no pla...  a.td0"))
        << rows[1];
    EXPECT_TRUE(Has(rows[2], "  refused   a raw image takes only a regular disk")) << rows[2];
    EXPECT_TRUE(Has(rows[3], "; converted 1 (with losses 1), not converted 1")) << rows[3];
}

// A walk repeated over a folder meets the targets of the run before: they are passed over,
// beside their images and in an out folder inside the tree alike.
TEST(ConvertOption, ARepeatedWalkPassesOverTheTargetsOfTheRunBefore) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--summary", "--convert", "edsk", "-r", "tree"},
             {"--summary", "--convert", "img", "-r", ".", "--out", "tree/conv"}}) {
        TempFolder root;
        Build(root.File("tree/a.td0"), "td0", {{"cylinders", "2"}});
        Build(root.File("tree/sub/b.fdi"), "fdi", {{"flags", "4"}});
        const auto first = RunCommand(SECTORSCOPE_CLI, arguments, root.Path());
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        const auto second = RunCommand(SECTORSCOPE_CLI, arguments, root.Path());
        EXPECT_EQ(second.status, 0) << second.out;
        EXPECT_TRUE(Has(second.out, "2 files: ok 2,")) << second.out;
        EXPECT_TRUE(Has(second.out, "; outputs passed over 2")) << second.out;
        EXPECT_FALSE(fs::exists(common::ToPath(root.File("tree/conv/tree/conv"))));
    }
}

// One line for the error and one pointing at --help; an option where a value should stand
// is not taken as the value.
TEST(ConvertOption, UsageErrors) {
    TempFolder root;
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } cases[] = {
        {{"--convert", "dsk", "x"}, "--convert takes edsk, fdi or img, not dsk"},
        {{"--convert"}, "--convert needs a format: edsk, fdi or img"},
        {{"--convert", "-r", "x"}, "--convert needs a format: edsk, fdi or img"},
        {{"--out", "o", "x"}, "--out goes with --convert"},
        {{"--convert", "img", "--out="}, "--out needs the folder to write into"},
        {{"--convert", "img", "--out", "--summary", "x"}, "--out needs the folder to write into"},
    };
    for (const auto& c : cases) {
        const auto run = RunCommand(SECTORSCOPE_CLI, c.Arguments, root.Path());
        EXPECT_EQ(run.status, 64) << c.Error;
        EXPECT_EQ(run.err, "sectorscope-cli: " + c.Error +
                               "\nTry 'sectorscope-cli --help' for the options.\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(common::ToPath(root.File("o"))));
}

// A target never takes the place of another file the run reads, even one handled before or
// after it: the image named stays as it was, with no backup made of it.
TEST(ConvertOption, ATargetThatIsAnotherFileOfTheRunIsRefused) {
    TempFolder root;
    Build(root.File("a.td0"), "td0", {{"cylinders", "2"}});
    Build(root.File("a.fdi"), "fdi");
    const auto fdi = ReadBytes(root.File("a.fdi"));
    // Known by the place the names lead to, not by their spelling.
    for (const auto& order :
         std::vector<std::vector<std::string>>{{"a.td0", "./a.fdi"}, {"a.fdi", "a.td0"}}) {
        std::vector<std::string> arguments = {"--convert", "fdi"};
        arguments.insert(arguments.end(), order.begin(), order.end());
        const auto run = RunCommand(SECTORSCOPE_CLI, arguments, root.Path());
        EXPECT_EQ(run.status, 1) << order.front();
        EXPECT_TRUE(Has(run.out, "Not converted to FDI: its target a.fdi is one of the files to "
                                 "handle\n"))
            << run.out;
        EXPECT_EQ(ReadBytes(root.File("a.fdi")), fdi);
        EXPECT_FALSE(common::FileExists(root.File("a.fdi.bak")));
    }
}

#ifndef _WIN32

// Targets go through the same safe output as every other file: a FIFO at a target's name is
// a file error and stays a FIFO.
TEST(ConvertOption, ATargetWhoseNameIsTakenByAFifoIsAnError) {
    TempFolder root;
    Build(root.File("a.td0"), "td0", {{"cylinders", "2"}});
    ASSERT_EQ(mkfifo(root.File("a.img").c_str(), 0600), 0);
    const auto run = RunCommand(SECTORSCOPE_CLI, {"--convert", "img", "a.td0"}, root.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.out, "Not converted to raw image: ")) << run.out;
    EXPECT_TRUE(Has(run.err, "it is not a regular file")) << run.err;
    EXPECT_TRUE(fs::is_fifo(common::ToPath(root.File("a.img"))));
}

// A standard output that failed outranks a conversion's loss: the run ends with 2, not 3.
TEST(ConvertOption, AFailedStandardOutputOutranksALoss) {
    TempFolder root;
    Build(root.File("a.td0"), "td0", {{"cylinders", "2"}, {"comment", "note"}});
    std::string err;
    EXPECT_EQ(common::testing::RunWithOutputTo(SECTORSCOPE_CLI, {"--convert", "img", "a.td0"},
                                               root.Path(), root.File("told"), 1 << 20, err),
              3);
    EXPECT_EQ(common::testing::RunWithOutputTo(SECTORSCOPE_CLI, {"--convert", "img", "a.td0"},
                                               root.Path(), root.File("told"), 10, err),
              2);
    EXPECT_TRUE(Has(err, "sectorscope-cli: standard output: write failed")) << err;
}

#endif
