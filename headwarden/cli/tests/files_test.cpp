// headwarden-cli --files: the disk's CP/M directory after the header's report, which stays
// as it was, in the log too.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/testing/run_command.h"
#include "headwarden/testing/korvet_images.h"
#include "tools/imagebuilder/cpm.h"

namespace headwarden {
namespace {

using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;
using Folder = common::testing::DiskFolder;
using testing::AsText;
using testing::DefaultReport;

// Joins lines the way they appear on the command's standard output, with "\n" after each one, the
// last included. The log file ends its lines with "\r\n" instead, so the log check below builds
// its own text.
std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

std::string KorvetDisk(const std::string& container, const std::string& damage = "") {
    std::map<std::string, std::string> params = {
        {"format", "korvet"},
        {"container", container},
        {"files", "README.TXT:300,BIG.BIN:40000:3:r,EMPTY.DAT:0"}};
    if (!damage.empty()) params["damage"] = damage;
    return AsText(imagebuilder::BuildCpm(imagebuilder::Params(params)));
}

// Compares the start of the output byte for byte with the default report, then looks at the
// listing loosely, so a change of column widths does not break the test while a change in the
// report does.
TEST(HeadwardenCliFiles, TheDirectoryFollowsTheUnchangedReport) {
    Folder folder;
    WriteBytes(folder.File("disk.img"), KorvetDisk("raw"));
    const auto result = RunCommand(HEADWARDEN_CLI, {"--files", "-l", "disk.img"}, folder.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    auto report = DefaultReport();
    // With -l the command reports where the log went after the report itself. The extra "\n" in
    // `head` is the blank line that separates this part from the listing.
    report.insert(report.end(), {"", "Log saved to file: ", "disk.log"});
    const std::string head = Text(report) + "\n";
    ASSERT_EQ(result.out.substr(0, head.size()), head);
    const auto listing = common::testing::OutputLines(result.out.substr(head.size()));
    // One heading and at least one line for each of the three files. It has to be an ASSERT,
    // because listing[0] is read next.
    ASSERT_GE(listing.size(), 4u);
    EXPECT_EQ(listing[0], "File system: CP/M 2.2 (Korvet)");
    // A line names each file with its size and verdict, in whatever columns.
    const auto line = [&](std::initializer_list<const char*> words) {
        return std::any_of(listing.begin(), listing.end(), [&](const std::string& l) {
            return std::all_of(words.begin(), words.end(),
                               [&](const char* w) { return l.find(w) != std::string::npos; });
        });
    };
    // Sizes are counted in whole 128-byte CP/M records: 300 bytes take 3 records, which is 384,
    // and 40000 bytes take 313 records, which is 40064. The spaces around the numbers keep them
    // from matching inside a longer number.
    EXPECT_TRUE(line({"README.TXT", " 384 ", "intact"}));
    EXPECT_TRUE(line({"BIG.BIN", " 40064 ", "intact"}));
    EXPECT_TRUE(line({"EMPTY.DAT", " 0 ", "intact"}));
    std::string log;
    for (const auto& l : report) log += l + "\r\n";
    EXPECT_EQ(ReadBytes(folder.File("disk.log")), log) << "the log is the report alone";
}

TEST(HeadwardenCliFiles, AnFdiImageIsReadByItsSectorsWithTheirFlags) {
    Folder folder;
    WriteBytes(folder.File("disk.fdi"), KorvetDisk("fdi", "BIG.BIN:crc:130,README.TXT:missing"));
    const auto text = RunCommand(HEADWARDEN_CLI, {"--files", "disk.fdi"}, folder.Path());
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = common::testing::OutputLines(text.out);
    // Both words must stand on the same line, so a verdict printed for one file cannot satisfy the
    // check for the other.
    const auto line = [&](const char* name, const char* verdict) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(name) != std::string::npos && l.find(verdict) != std::string::npos;
        });
    };
    EXPECT_TRUE(line("BIG.BIN", "damaged")) << text.out;
    EXPECT_TRUE(line("BIG.BIN", "CRC error")) << text.out;
    EXPECT_TRUE(line("README.TXT", "incomplete")) << text.out;

    const auto json = RunCommand(HEADWARDEN_CLI, {"--files", "--json", "disk.fdi"}, folder.Path());
    ASSERT_EQ(json.status, 0) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["fdi"], true);
    const auto& files = object["files"];
    EXPECT_EQ(files["system"], "CP/M 2.2 (Korvet)");
    ASSERT_EQ(files["entries"].size(), 3u);
    EXPECT_EQ(files["entries"][1]["name"], "BIG.BIN");
    EXPECT_EQ(files["entries"][1]["user"], 3);
    EXPECT_EQ(files["entries"][1]["size"], 40064);
    EXPECT_EQ(files["entries"][1]["verdict"], "damaged");
    EXPECT_EQ(files["entries"][1]["troubled"][0]["trouble"], "CRC error");
    EXPECT_EQ(files["entries"][0]["verdict"], "incomplete");
    // README.TXT is short enough to take one sector, and a sector missing from the image is listed
    // as null, so the list keeps its length.
    EXPECT_EQ(files["entries"][0]["sectors"], nlohmann::json::parse("[null]"));

    // Without --files the object is as it always was.
    const auto plain = RunCommand(HEADWARDEN_CLI, {"--json", "disk.fdi"}, folder.Path());
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("files"));
}

TEST(HeadwardenCliFiles, HeadersThatGiveNoDirectory) {
    Folder folder;
    WriteBytes(folder.File("wrong.img"), testing::KorvetImage({{"checksum", "wrong"}}));
    WriteBytes(folder.File("header.img"), testing::KorvetImage());
    WriteBytes(folder.File("nodisk.img"), testing::KorvetImage({{"dsm", "0"}}));
    WriteBytes(folder.File("short.img"), KorvetDisk("raw").substr(0, 20000));
    // One image, the exit status expected for it and a piece of the dumped "files" value. The
    // quotes inside the expected messages make them match a whole JSON string, not a part of one.
    struct Case {
        const char* file;
        int status;
        std::string files; // the JSON "files" value, in part
    };
    // A wrong checksum fails the command and gives no listing, while a valid header whose
    // directory cannot be read still exits with 0 and puts the reason in place of the listing.
    const Case cases[] = {
        {"wrong.img", 1, "null"},
        {"header.img", 0, "\"directory entries 0 to 127 are not in the image\""},
        {"nodisk.img", 0,
         "\"the header's values cannot describe the disk: dsm 0 leaves no block for files\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result =
            RunCommand(HEADWARDEN_CLI, {"--files", "--json", c.file}, folder.Path());
        EXPECT_EQ(result.status, c.status) << result.err;
        const auto files = nlohmann::json::parse(result.out)["files"].dump();
        EXPECT_NE(files.find(c.files), std::string::npos) << files;
    }
    // BIG.BIN starts in block 3 (16384); the image ends 3616 bytes into it.
    const auto result =
        RunCommand(HEADWARDEN_CLI, {"--files", "--json", "short.img"}, folder.Path());
    const auto big = nlohmann::json::parse(result.out)["files"]["entries"][1];
    EXPECT_EQ(big["size"], 40064);
    EXPECT_EQ(big["verdict"], "incomplete");
    // 20000 - 16384 = 3616 bytes of the file are present, so 36448 are reported missing, while the
    // size still comes from the directory.
    EXPECT_EQ(big["missing_bytes"], 40064 - 3616);
}

} // namespace
} // namespace headwarden
