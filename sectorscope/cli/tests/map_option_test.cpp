#include <gtest/gtest.h>

#include <sstream>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/cli/console_run.h"
#include "tools/imagebuilder/fdi.h"
#include "tools/imagebuilder/td0.h"

using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using common::testing::WriteBytes;

namespace {

std::string SmallFdi() {
    const auto bytes = imagebuilder::BuildFdiFromParams(imagebuilder::Params(
        {{"cylinders", "2"}, {"heads", "1"}, {"sectors", "3"}, {"flags", "4"}}));
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The map goes beside the log and the dump, is named in the JSON line and
// last in `written`, and leaves the report as it was.
TEST(MapOption, WritesTheMapBesideLogAndDumpAndNamesIt) {
    TempFolder folder;
    const auto image = folder.File("disk.fdi");
    const auto map = folder.File("disk.svg");
    WriteBytes(image, SmallFdi());

    const auto plain = RunCommand(SECTORSCOPE_CLI, {"-l", "-d", image});
    const auto mapped = RunCommand(SECTORSCOPE_CLI, {"-l", "--map", "-d", image});
    EXPECT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_EQ(mapped.out, plain.out);
    EXPECT_EQ(ReadBytes(map).rfind("<?xml", 0), 0u);
    EXPECT_NE(ReadBytes(map).find("disk.fdi - FDI - 2 cylinders, 1 side, 3 sectors per track"),
              std::string::npos);

    const auto json = RunCommand(SECTORSCOPE_CLI, {"--json", "-l", "-d", "--map", image});
    EXPECT_NE(json.out.find("\"written\":[\"" + folder.File("disk.xdi") + "\",\"" +
                            folder.File("disk.log") + "\",\"" + map +
                            "\"],\"backup\":null,\"map\":\"" + map + "\"}"),
              std::string::npos)
        << json.out;
    const auto unmapped = RunCommand(SECTORSCOPE_CLI, {"--json", image});
    EXPECT_NE(unmapped.out.find("\"map\":null"), std::string::npos) << unmapped.out;
}

// A rebuild maps the image it wrote; a file with no disk in it gets no map.
TEST(MapOption, ARebuildMapsItsImageAndAnUnknownFileNone) {
    TempFolder folder;
    const auto image = folder.File("disk.fdi");
    WriteBytes(image, SmallFdi());
    ASSERT_EQ(RunCommand(SECTORSCOPE_CLI, {"-l", "-d", image}).status, 0);
    WriteBytes(image, "gone");
    const auto rebuilt =
        RunCommand(SECTORSCOPE_CLI, {"--map", "--summary", folder.File("disk.log")});
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(ReadBytes(image), SmallFdi());
    EXPECT_NE(ReadBytes(folder.File("disk.svg")).find("disk.fdi - FDI - 2 cylinders"),
              std::string::npos);

    const auto other = folder.File("notes.txt");
    WriteBytes(other, std::string(40, 'z'));
    const auto unknown = RunCommand(SECTORSCOPE_CLI, {"--map", "--json", other});
    EXPECT_NE(unknown.out.find("\"written\":[],\"backup\":null,\"map\":null"), std::string::npos)
        << unknown.out;
}

// An image whose own name ends in ".svg" is never replaced by its map.
TEST(MapOption, TheMapNeverReplacesTheImageItDraws) {
    TempFolder folder;
    const auto image = folder.File("disk.svg");
    WriteBytes(image, SmallFdi());
    const auto result = RunCommand(SECTORSCOPE_CLI, {"--map", image});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("sectorscope-cli: " + image + ": error: "), std::string::npos);
    EXPECT_EQ(ReadBytes(image), SmallFdi());
}

// A stopped analysis still draws the tracks it read, and says it stopped.
TEST(MapOption, AStoppedAnalysisMapsTheTracksBeforeTheStop) {
    imagebuilder::td0::Geometry geometry;
    geometry.cylinders = 3;
    geometry.heads = 1;
    geometry.sectors = 2;
    auto image = imagebuilder::td0::Regular(geometry);
    // The third track record: 2 sectors, cylinder 2, head 0, with a wrong checksum.
    const std::uint8_t record[3] = {2, 2, 0};
    image.tracks[2].Crc = static_cast<std::uint8_t>(imagebuilder::td0::Crc16(record, 3) ^ 1);
    const auto bytes = imagebuilder::td0::Build(image);
    TempFolder folder;
    const auto name = folder.File("cut.td0");
    WriteBytes(name, std::string(bytes.begin(), bytes.end()));
    const auto result = RunCommand(SECTORSCOPE_CLI, {"--map", "--json", name});
    EXPECT_NE(result.out.find("\"outcome\":\"stopped\""), std::string::npos) << result.out;
    const auto map = ReadBytes(folder.File("cut.svg"));
    EXPECT_NE(map.find("cut.td0 - Teledisk - 2 cylinders, 1 side, 2 sectors per track (the "
                       "analysis did not reach the image's end)"),
              std::string::npos)
        << map;
}

// The map can be drawn again from the image, so its commit does not wait for the medium; the
// log and dump cannot, and the page stands for a whole run. Each still replaces its target
// whole.
TEST(MapOption, OnlyTheMapSkipsTheWaitForTheMedium) {
    common::testing::TempFolder folder;
    const auto image = folder.File("disk.fdi");
    WriteBytes(image, SmallFdi());
    WriteBytes(folder.File("disk.svg"), "an older map");
    sectorscope::cli::RunOptions options;
    options.Log = options.Dump = options.Map = true;
    options.Page = folder.File("run.html");
    std::ostringstream out, err;
    ASSERT_EQ(sectorscope::cli::Run(options, {image}, out, err), 0) << err.str();

    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"disk.fdi", "disk.log", "disk.svg",
                                                          "disk.xdi", "run.html"}));
    const struct {
        const char* name;
        bool synced;
    } outputs[] = {{"disk.log", true}, {"disk.xdi", true}, {"run.html", true}, {"disk.svg", false}};
    for (const auto& output : outputs)
        EXPECT_EQ(folder.Synced(folder.File(output.name)), output.synced) << output.name;
    EXPECT_EQ(ReadBytes(folder.File("disk.svg")).rfind("<?xml", 0), 0u);
}
