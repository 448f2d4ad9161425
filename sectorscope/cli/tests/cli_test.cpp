#include <gtest/gtest.h>

#include "common/tests/run_command.h"
#include "common/tests/temp_folder.h"

using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using common::testing::WriteBytes;

namespace {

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

    for (const auto& bad :
         std::vector<std::vector<std::string>>{{"-x", "file"}, {"--Log", "f"}, {}}) {
        result = RunCommand(SECTORSCOPE_CLI, bad);
        EXPECT_EQ(result.status, 64);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("Usage:"), std::string::npos);
    }
}

TEST(SectorscopeCli, ReportsEachFileWithHeadersAndTheWorstExitStatus) {
    TempFolder folder;
    const auto a = folder.File("a \xD1\x84.img");
    const auto small = folder.File("small.img");
    WriteBytes(a, std::string(40, 'z'));
    WriteBytes(small, std::string(33, 'z'));

    auto result = RunCommand(SECTORSCOPE_CLI, {a});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Unknown(a));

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
    WriteBytes(log, std::string(40, 'x'));
    WriteBytes(folder.File("disk.xdi"), "dump");
    const auto result = RunCommand(SECTORSCOPE_CLI, {log});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("sectorscope-cli: " + log + ": error: "), std::string::npos);
    EXPECT_NE(result.out.find("Analyze file: " + log), std::string::npos);
}
