#include <filesystem>
#include <gtest/gtest.h>

#include "common/tests/run_command.h"
#include "headwarden/tests/fixtures.h"

namespace headwarden {
namespace {

using common::testing::CommandResult;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using common::testing::WriteBytes;
using testing::DefaultReport;
using testing::KorvetImage;

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

CommandResult Cli(const std::vector<std::string>& arguments, const std::string& folder = {}) {
    return RunCommand(HEADWARDEN_CLI, arguments, folder);
}

TEST(HeadwardenCli, ExitStatusTellsTheOutcome) {
    TempFolder folder;
    WriteBytes(folder.File("good.img"), KorvetImage());
    WriteBytes(folder.File("bad.img"), KorvetImage({{"checksum", "wrong"}}));
    WriteBytes(folder.File("short.img"), KorvetImage().substr(0, 31));
    WriteBytes(folder.File("self.log"), KorvetImage());
    std::filesystem::create_directories(folder.File("dir.img"));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        bool errorText;
    };
    const std::vector<Case> cases = {
        {"right checksum", {"good.img"}, 0, false},
        {"wrong checksum", {"bad.img"}, 1, false},
        {"31 bytes", {"short.img"}, 1, true},
        {"missing", {"none.img"}, 1, true},
        {"a folder", {"dir.img"}, 1, true},
        {"the log would replace the image", {"-l", "self.log"}, 2, true},
        {"the worst outcome wins", {"good.img", "bad.img", "--log", "self.log"}, 2, true},
        {"unknown option", {"-x", "good.img"}, 64, true},
        {"no file", {"--log"}, 64, true},
        {"--diskdef has no short form", {"-d", "good.img"}, 64, true},
        {"help", {"--help"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = Cli(c.arguments, folder.Path());
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err.empty(), !c.errorText) << result.err;
    }
    EXPECT_EQ(ReadBytes(folder.File("self.log")), KorvetImage());
}

TEST(HeadwardenCli, PrintsTheReportAndSavesTheLog) {
    TempFolder folder;
    const std::string image = folder.File("disk.img");
    WriteBytes(image, KorvetImage());
    auto result = Cli({image});
    EXPECT_EQ(result.out, Text(DefaultReport()));

    result = Cli({"--log", image});
    auto lines = DefaultReport();
    lines.insert(lines.end(), {"", "Log saved to file: ", folder.File("disk.log")});
    EXPECT_EQ(result.out, Text(lines));
    std::string saved;
    for (const auto& line : lines) saved += line + "\r\n";
    EXPECT_EQ(ReadBytes(folder.File("disk.log")), saved);
}

TEST(HeadwardenCli, SeveralFilesGetHeaders) {
    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    WriteBytes(folder.File("b.img"), KorvetImage({{"checksum", "wrong"}}));
    const auto result = Cli({"a.img", "missing.img", "b.img"}, folder.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "==> a.img <==\n" + Text(DefaultReport()) +
                              "\n==> b.img <==\nCheckSum - Error!\n-----------------\n");
    EXPECT_NE(result.err.find("missing.img: ignored"), std::string::npos);
}

TEST(HeadwardenCli, DiskdefFollowsTheReport) {
    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    WriteBytes(folder.File("b.img"), KorvetImage({{"checksum", "wrong"}}));
    WriteBytes(folder.File("c.img"), KorvetImage({{"len", "9"}}));
    auto result = Cli({"--diskdef", "a.img"}, folder.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Text(DefaultReport()) +
                              "\ndiskdef korvet\n  seclen 1024\n  tracks 160\n  sectrk 5\n"
                              "  blocksize 2048\n  maxdir 128\n  boottrk 2\n  os 2.2\nend\n");

    result = Cli({"--diskdef", "b.img"}, folder.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.find("diskdef"), std::string::npos);

    result = Cli({"--diskdef", "c.img"}, folder.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.find("diskdef"), std::string::npos);
    EXPECT_NE(result.err.find("no diskdef"), std::string::npos);
}

// cpmtools reads ./diskdefs before its own, and skips the report lines around the block.
TEST(HeadwardenCli, CpmtoolsListsAndCopiesFilesWithTheDiskdef) {
    REQUIRE_PEER_PROGRAMS("Debian package cpmtools", "cpmls", "cpmcp");
    struct Case {
        const char* what;
        std::map<std::string, std::string> params;
    };
    const std::vector<Case> cases = {
        {"Korvet 800 KB", {}},
        {"single-sided, 512-byte sectors, 8-bit block numbers",
         {{"len", "2"},
          {"den", "0"},
          {"trk", "80"},
          {"spt", "36"},
          {"sec", "9"},
          {"bsh", "3"},
          {"blm", "7"},
          {"exm", "0"},
          {"dsm", "179"},
          {"drm", "63"},
          {"al", "0xC0"},
          {"cks", "16"},
          {"off", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        auto params = c.params;
        params["files"] = "README.TXT,HELLO.COM,NOEXT";
        imagebuilder::WriteFile(folder.File("disk.img"),
                                imagebuilder::BuildKorvet(imagebuilder::Params(params)));
        const auto report = Cli({"--diskdef", "disk.img"}, folder.Path());
        ASSERT_EQ(report.status, 0) << report.err;
        WriteBytes(folder.File("diskdefs"), report.out);

        const auto listing = RunCommand("cpmls", {"-f", "korvet", "disk.img"}, folder.Path());
        ASSERT_EQ(listing.status, 0) << listing.err;
        EXPECT_EQ(listing.out, "0:\nhello.com\nnoext\nreadme.txt\n");

        const auto copy = RunCommand(
            "cpmcp", {"-f", "korvet", "disk.img", "0:readme.txt", "readme.txt"}, folder.Path());
        ASSERT_EQ(copy.status, 0) << copy.err;
        EXPECT_EQ(ReadBytes(folder.File("readme.txt")).substr(0, 38),
                  "File README.TXT on a Korvet CP/M disk.");
    }
}

} // namespace
} // namespace headwarden
