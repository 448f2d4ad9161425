// sectorscope-cli --files and --extract around the analysis: the options' forms, the
// outputs they leave as they were, and the blocks, JSON and summary they change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/generators.h"

namespace sectorscope {
namespace {

namespace fs = std::filesystem;
using common::testing::OutputLines;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;
using TempFolder = common::testing::DiskFolder;

// Writes to name the image that the generator called kind builds from params, numbers given as
// text. The lookup's result is dereferenced at once, so kind must be one that is registered. The
// tests then run the command line tool as a process of its own on such images and judge it by its
// exit status, its two streams and the outputs it leaves.
void Build(const std::string& name, const std::string& kind,
           std::map<std::string, std::string> params = {}) {
    imagebuilder::WriteFile(name,
                            imagebuilder::FindGenerator(kind)->build(imagebuilder::Params(params)));
}

// No case creates its x.fdi, so the message expected is about the options and not about the image.
TEST(FilesOption, UsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        // Searched for anywhere in standard error, so a fragment of the message is enough.
        const char* says;
    } cases[] = {
        {{"--diskdef", "ibm-3740", "x.fdi"}, "--diskdef and --diskdefs go with --files"},
        {{"--files", "--diskdefs", "/etc/cpmtools/diskdefs", "x.fdi"},
         "--diskdefs goes with --diskdef"},
        {{"--extract"}, "--extract needs the name of the folder to write into"},
        {{"--extract=", "x.fdi"}, "--extract needs the name"},
        {{"--files", "--diskdef"}, "--diskdef needs the name"},
        {{"--files", "--diskdef", "ibm-3740", "--diskdefs", "/nonexistent/diskdefs", "x.fdi"},
         "--diskdef ibm-3740: /nonexistent/diskdefs"},
    };
    for (const auto& c : cases) {
        const auto run = RunCommand(SECTORSCOPE_CLI, c.arguments);
        // 64 is EX_USAGE of sysexits.h, which sets a wrong command line apart from the 1 expected
        // below when an input cannot be handled.
        EXPECT_EQ(run.status, 64) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

// The log, dump and map are the same bytes with --files as without; standard output
// carries a block per file, headed as several reports are, and none for a file ignored.
TEST(FilesOption, LeavesTheOtherOutputsAsTheyWereAndPrintsABlockPerFile) {
    TempFolder folder;
    const auto image = folder.File("plain.fdi");
    const auto other = folder.File("notes.txt");
    Build(image, "fdi", {{"cylinders", "2"}, {"flags", "4"}});
    WriteBytes(other, std::string(64, 'n'));
    const auto before = RunCommand(SECTORSCOPE_CLI, {"-ld", "--map", image});
    ASSERT_EQ(before.status, 0) << before.err;
    std::map<std::string, std::string> outputs;
    for (const char* ext : {".log", ".xdi", ".svg"})
        outputs[ext] = ReadBytes(common::ChangeFileExt(image, ext));
    // Removed so that the second run has to write them again; left in place, the first run's files
    // would pass the comparison even if --files stopped the outputs.
    for (const char* ext : {".log", ".xdi", ".svg"})
        common::testing::RemoveFile(common::ChangeFileExt(image, ext));

    const auto run =
        RunCommand(SECTORSCOPE_CLI, {"--files", "-ld", "--map", image, other, folder.File("no")});
    EXPECT_EQ(run.status, 1) << run.err; // notes.txt is no image, "no" is not there
    for (const auto& [ext, bytes] : outputs)
        EXPECT_EQ(ReadBytes(common::ChangeFileExt(image, ext)), bytes) << ext;
    // Compared whole: a blank line parts the two blocks but does not follow the last, and the
    // absent "no" has no heading here, only its line on standard error.
    EXPECT_EQ(run.out, "==> " + image + " <==\nNo file system recognised\n\n==> " + other +
                           " <==\nNo file system recognised\n");
    EXPECT_NE(run.err.find(folder.File("no") + ": ignored"), std::string::npos) << run.err;
}

TEST(FilesOption, JsonAndSummaryGainTheFilesOnlyWithTheOption) {
    TempFolder folder;
    const auto image = folder.File("plain.fdi");
    Build(image, "fdi", {{"cylinders", "2"}, {"flags", "4"}});
    const auto missing = folder.File("missing.fdi");

    const auto plain = RunCommand(SECTORSCOPE_CLI, {"--json", image});
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("files"));
    // One line of JSON per input in the order given: lines[0] is the image, lines[1] the file
    // never written.
    const auto lines =
        OutputLines(RunCommand(SECTORSCOPE_CLI, {"--json", "--files", image, missing}).out);
    ASSERT_EQ(lines.size(), 2u);
    const auto json = nlohmann::json::parse(lines[0]);
    // An image that is read but holds no known file system still has a files object, with a null
    // system and an empty list.
    EXPECT_TRUE(json["files"]["system"].is_null());
    EXPECT_EQ(json["files"]["entries"], nlohmann::json::array());
    EXPECT_TRUE(nlohmann::json::parse(lines[1])["files"].is_null());

    const auto without = OutputLines(RunCommand(SECTORSCOPE_CLI, {"--summary", image}).out);
    const auto with = OutputLines(RunCommand(SECTORSCOPE_CLI, {"--summary", "--files", image}).out);
    // Heading, the image's row and the totals; the checks below index all three, hence the ASSERT.
    ASSERT_EQ(with.size(), 3u);
    EXPECT_EQ(without[0].find("damaged"), std::string::npos);
    EXPECT_NE(with[0].find("  files  damaged  note"), std::string::npos) << with[0];
    // With no file system the row has dashes, not zeros, while the totals count 0. The dashes are
    // right-aligned: "  damaged" is nine wide, so eight spaces come before the last one.
    EXPECT_NE(with[1].find("equal        -        -"), std::string::npos) << with[1];
    EXPECT_NE(with[2].find("; files 0, damaged 0"), std::string::npos) << with[2];
}

} // namespace
} // namespace sectorscope
