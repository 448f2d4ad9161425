/*
 * Runs the built sectorscope-cli as a child process and checks what a shell user would see: exit
 * status, standard output and standard error. Tests that handle files make them first in a
 * temporary folder of their own. The statuses expected are 1 where a file was stopped or ignored,
 * 2 where one gave an error and 64 for a usage error. Reports and tables are looked for on
 * standard output, diagnostics on standard error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"

using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using common::testing::WriteBytes;

namespace {

// The whole report of a file whose format is not recognised; callers compare it exactly, so a
// changed word or line end in the report shows up here.
std::string Unknown(const std::string& name) {
    return "Analyze file: " + name + "\nUnknown file format!\nAnalyze file stopped.\n";
}

} // namespace

TEST(SectorscopeCli, UsageHelpAndVersion) {
    auto result = RunCommand(SECTORSCOPE_CLI, {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("Usage: sectorscope-cli"), std::string::npos);

    result = RunCommand(SECTORSCOPE_CLI, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("sectorscope-cli ", 0), 0u);

    // A usage error is told in a line, and where the help is in another; not the whole help.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"-x", "file"}, "unknown option -x"},
        {{"--Log", "f"}, "unknown option --Log"},
        {{}, "no file given"},
        {{"--summary", "--json", "f"}, "--summary and --json cannot be combined"},
        {{"--html"}, "--html needs the name of the page to write"},
    };
    for (const auto& [arguments, error] : bad) {
        result = RunCommand(SECTORSCOPE_CLI, arguments);
        EXPECT_EQ(result.status, 64);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, "sectorscope-cli: " + error +
                                  "\nTry 'sectorscope-cli --help' for the options.\n");
    }
}

TEST(SectorscopeCli, ReportsEachFileWithHeadersAndTheWorstExitStatus) {
    TempFolder folder;
    const auto a = folder.File("a \xD1\x84.img");
    const auto small = folder.File("small.img");
    // The contents differ only in length: 40 bytes are looked at and stopped as unknown, 33 are
    // ignored.
    WriteBytes(a, std::string(40, 'z'));
    WriteBytes(small, std::string(33, 'z'));

    auto result = RunCommand(SECTORSCOPE_CLI, {a});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Unknown(a));

    // An option may stand between names, and a name given twice is handled twice. The ignored file
    // gets no header on standard output, so the two reports are parted by just one blank line.
    result = RunCommand(SECTORSCOPE_CLI, {a, "--log=yes", small, a});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "==> " + a + " <==\n" + Unknown(a) + "\n==> " + a + " <==\n" + Unknown(a));
    EXPECT_NE(result.err.find("sectorscope-cli: " + small + ": ignored"), std::string::npos);
    EXPECT_EQ(folder.Entries().size(), 2u) << "a stopped analysis saves no log";
}

TEST(SectorscopeCli, AFileErrorIsReportedOnStderrWithStatus2) {
    TempFolder folder;
    const auto log = folder.File("disk.log");
    // The outcome here is an error and not a stop, so the status is 2 instead of 1, and the report
    // begun before the error still reaches standard output.
    WriteBytes(log, std::string(40, 'x'));
    WriteBytes(folder.File("disk.xdi"), "dump");
    const auto result = RunCommand(SECTORSCOPE_CLI, {log});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("sectorscope-cli: " + log + ": error: "), std::string::npos);
    EXPECT_NE(result.out.find("Analyze file: " + log), std::string::npos);
}

// JSON must be UTF-8: a name's stray bytes become U+FFFD there. The summary, like the
// report, shows the name as given.
TEST(SectorscopeCli, NamesThatAreNotUtf8) {
    TempFolder folder;
    // The byte FF cannot occur in UTF-8. The letter after each escape must not be a hex digit, or
    // the compiler would take it into the escape. The second file is not created, yet it must
    // still get its JSON line.
    const std::string bad = "bad\xFFname.img", missing = "mis\xFFsing.img";
    WriteBytes(folder.File(bad), std::string(40, 'z'));

    auto result = RunCommand(SECTORSCOPE_CLI, {"--json", bad, missing}, folder.Path());
    EXPECT_EQ(result.status, 1);
    std::istringstream lines(result.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        ASSERT_NO_THROW(objects.push_back(nlohmann::json::parse(line))) << line;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["file"], "bad\xEF\xBF\xBDname.img");
    EXPECT_EQ(objects[0]["reason"], "Unknown file format!");
    EXPECT_EQ(objects[1]["file"], "mis\xEF\xBF\xBDsing.img");
    EXPECT_EQ(objects[1]["outcome"], "ignored");

    result = RunCommand(SECTORSCOPE_CLI, {"--summary", bad}, folder.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("Unknown file format!"), std::string::npos);
    // The name is the row's last column and is not padded, so the line end and the totals follow
    // it directly.
    EXPECT_NE(result.out.find("  " + bad + "\n1 file: ok 0, rebuilt 0, stopped 1,"),
              std::string::npos)
        << result.out;
}
