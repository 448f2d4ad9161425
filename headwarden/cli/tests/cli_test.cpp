#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/testing/run_command.h"
#include "headwarden/testing/korvet_images.h"

namespace headwarden {
namespace {

using common::testing::CommandResult;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using common::testing::WriteBytes;
using testing::DefaultReport;
using testing::KorvetFdi;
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

// A reader gone before the first line (`| head -0`) ends neither the run nor its log.
TEST(HeadwardenCli, AClosedPipeCostsNoLog) {
    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    WriteBytes(folder.File("b.img"), KorvetImage({{"checksum", "wrong"}}));
    long pipeSize = 0;
    const int status = common::testing::RunWithReaderGone(HEADWARDEN_CLI, {"-l", "a.img", "b.img"},
                                                          folder.Path(), 0, pipeSize);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the status of the wrong checksum";
    const std::string a = ReadBytes(folder.File("a.log"));
    const std::string b = ReadBytes(folder.File("b.log"));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.img", "a.log", "b.img", "b.log"}));
    Cli({"-l", "a.img", "b.img"}, folder.Path());
    EXPECT_EQ(ReadBytes(folder.File("a.log")), a);
    EXPECT_EQ(ReadBytes(folder.File("b.log")), b);
}

// Any other failed write to standard output (a full disk, here a file past its size limit)
// is said on standard error and gives status 2, whatever the form printed.
TEST(HeadwardenCli, AFailedWriteToStandardOutputGivesStatus2) {
    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    for (const auto& form :
         {std::vector<std::string>{}, {"--json"}, {"--diskdef"}, {"--version"}}) {
        SCOPED_TRACE(form.empty() ? "report" : form[0]);
        std::vector<std::string> arguments = form;
        arguments.push_back("a.img");
        std::string err;
        EXPECT_EQ(common::testing::RunWithOutputTo(HEADWARDEN_CLI, arguments, folder.Path(),
                                                   folder.File("out"), 10, err),
                  2);
        EXPECT_EQ(err, "headwarden-cli: standard output: write failed (File too large); what is "
                       "printed is incomplete\n");
    }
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

// The report and the status stay as they are: the checksum is right.
TEST(HeadwardenCli, ValuesThatCannotDescribeTheDiskAreWarnedAbout) {
    TempFolder folder;
    WriteBytes(folder.File("odd.img"), KorvetImage({{"dsm", "0"}, {"off", "160"}}));
    WriteBytes(folder.File("good.img"), KorvetImage());
    WriteBytes(folder.File("bad.img"), KorvetImage({{"checksum", "wrong"}, {"dsm", "0"}}));
    const std::string warning = "headwarden-cli: odd.img: the values cannot describe the disk: ";
    for (const auto& options : {std::vector<std::string>{}, {"--json"}}) {
        auto arguments = options;
        arguments.insert(arguments.end(), {"odd.img", "good.img", "bad.img"});
        const auto result = Cli(arguments, folder.Path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, warning + "off 160 is not below the track count 160\n" + warning +
                                  "dsm 0 leaves no block for files\n");
    }
    auto lines = DefaultReport();
    lines[9] = "dsm: #0000";
    lines[13] = "off: #00A0";
    EXPECT_EQ(Cli({"odd.img"}, folder.Path()).out, Text(lines));
}

// One JSON object per file with the verdict, the thirteen values and the four sizes.
TEST(HeadwardenCli, JsonLinesGiveTheVerdictAndTheValues) {
    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    WriteBytes(folder.File("b.img"), KorvetImage({{"checksum", "wrong"}}));
    WriteBytes(folder.File("c.fdi"), KorvetFdi({{"spt", "36"}}));
    WriteBytes(folder.File("short.img"), "short");
    // The log of d.img cannot be saved: the header was read, then the save failed.
    WriteBytes(folder.File("d.img"), KorvetImage());
    std::filesystem::create_directories(folder.File("d.log"));
    const auto result =
        Cli({"--json", "-l", "a.img", "b.img", "c.fdi", "short.img", "d.img", "--", "--json"},
            folder.Path());
    EXPECT_EQ(result.status, 2);
    std::vector<nlohmann::json> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 6u) << result.out;

    const nlohmann::json params = {{"len", 3},  {"den", 1},  {"sec", 5}, {"trk", 80},  {"spt", 40},
                                   {"bsh", 4},  {"blm", 15}, {"exm", 0}, {"dsm", 394}, {"drm", 127},
                                   {"al", 192}, {"cks", 32}, {"off", 2}};
    const nlohmann::json derived = {
        {"SecSize", 1024}, {"TrkNum", 160}, {"BlockSize", 2048}, {"ExtentSize", 16384}};
    const nlohmann::json null;
    EXPECT_EQ(lines[0], (nlohmann::json{{"file", "a.img"},
                                        {"outcome", "ok"},
                                        {"status", 0},
                                        {"checksum", "right"},
                                        {"fdi", false},
                                        {"params", params},
                                        {"derived", derived},
                                        {"reason", null},
                                        {"error", null},
                                        {"written", {"a.log"}},
                                        {"backup", null}}));
    EXPECT_EQ(lines[1]["outcome"], "checksum_wrong");
    EXPECT_EQ(lines[1]["status"], 1);
    EXPECT_EQ(lines[1]["checksum"], "wrong");
    EXPECT_TRUE(lines[1]["params"].is_null() && lines[1]["derived"].is_null());
    EXPECT_EQ(lines[1]["written"], nlohmann::json{"b.log"}) << "a wrong checksum is logged too";

    EXPECT_EQ(lines[2]["fdi"], true);
    EXPECT_EQ(lines[2]["params"]["spt"], 36);

    EXPECT_EQ(lines[3]["outcome"], "ignored");
    EXPECT_TRUE(lines[3]["reason"].get<std::string>().starts_with("too small"));
    EXPECT_TRUE(lines[3]["checksum"].is_null());

    EXPECT_EQ(lines[4]["outcome"], "error");
    EXPECT_EQ(lines[4]["status"], 2);
    EXPECT_EQ(lines[4]["checksum"], "right");
    EXPECT_EQ(lines[4]["params"], params);
    EXPECT_NE(lines[4]["error"].get<std::string>().find("d.log"), std::string::npos);
    EXPECT_EQ(lines[4]["written"], nlohmann::json::array());

    EXPECT_EQ(lines[5]["file"], "--json");
    EXPECT_EQ(lines[5]["reason"], "no such file");

    const auto both = Cli({"--json", "--diskdef", "a.img"}, folder.Path());
    EXPECT_EQ(both.status, 64);
    EXPECT_EQ(both.err, "headwarden-cli: --diskdef and --json cannot be combined\n"
                        "Try 'headwarden-cli --help' for the options.\n");
}

// The analyser's report of an image of the same name is the recipe of its rebuild: the
// header reader keeps it as .bak and says so, and replaces only a report of its own.
TEST(HeadwardenCli, TheAnalysersLogOfTheSameNameIsKept) {
    TempFolder folder;
    WriteBytes(folder.File("sys.kdi"), KorvetImage());
    WriteBytes(folder.File("sys.img"), KorvetImage());
    const std::string analysed = "Analyze file: sys.fdi\r\nFDI file detected.\r\n";
    WriteBytes(folder.File("sys.log"), analysed);

    auto run = Cli({"--json", "-l", "sys.kdi"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    auto line = nlohmann::json::parse(run.out);
    EXPECT_EQ(line["backup"], "sys.log.bak");
    EXPECT_EQ(line["written"], nlohmann::json::array({"sys.log", "sys.log.bak"}));
    EXPECT_EQ(
        run.err,
        "headwarden-cli: sys.kdi: sys.log was not made by this program: kept as sys.log.bak\n");
    EXPECT_EQ(ReadBytes(folder.File("sys.log.bak")), analysed);
    EXPECT_EQ(ReadBytes(folder.File("sys.log")).rfind("len: #03\r\n", 0), 0u);

    // Its own report is replaced; two images of one name in one run are told.
    run = Cli({"--json", "-l", "sys.kdi", "sys.img"}, folder.Path());
    EXPECT_EQ(run.err,
              "headwarden-cli: sys.img: sys.log replaces the one this run wrote for sys.kdi\n");
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);)
        EXPECT_EQ(nlohmann::json::parse(text)["backup"], nullptr) << text;
    EXPECT_EQ(ReadBytes(folder.File("sys.log.bak")), analysed);
}

// The console holds the log's announcement back until the log is saved.
TEST(HeadwardenCli, AFailedLogSaveIsNotAnnounced) {
    TempFolder folder;
    WriteBytes(folder.File("disk.img"), KorvetImage());
    std::filesystem::create_directories(folder.File("disk.log"));
    const auto result = Cli({"-l", "disk.img"}, folder.Path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, Text(DefaultReport()));
    EXPECT_NE(result.err.find("disk.img: error: disk.log"), std::string::npos) << result.err;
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

namespace headwarden {
namespace {

// JSON must be UTF-8: stray bytes in a name, and in the log named after it, become U+FFFD.
TEST(HeadwardenCli, JsonOfNamesThatAreNotUtf8) {
    TempFolder folder;
    WriteBytes(folder.File("bad\xFFname.img"), KorvetImage());
    const auto result = Cli({"--json", "-l", "bad\xFFname.img", "mis\xFFsing.img"}, folder.Path());
    EXPECT_EQ(result.status, 1);
    std::istringstream lines(result.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        ASSERT_NO_THROW(objects.push_back(nlohmann::json::parse(line))) << line;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["file"], "bad\xEF\xBF\xBDname.img");
    EXPECT_EQ(objects[0]["checksum"], "right");
    EXPECT_EQ(objects[0]["written"], nlohmann::json{"bad\xEF\xBF\xBDname.log"});
    EXPECT_EQ(objects[1]["file"], "mis\xEF\xBF\xBDsing.img");
    EXPECT_EQ(objects[1]["outcome"], "ignored");
    EXPECT_EQ(ReadBytes(folder.File("bad\xFFname.log")).rfind("len: #03\r\n", 0), 0u);
}

} // namespace
} // namespace headwarden
