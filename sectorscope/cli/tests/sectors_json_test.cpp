#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "common/tests/run_command.h"
#include "common/tests/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/state_images.h"

using common::testing::RunCommand;
using common::testing::WriteBytes;
using namespace sectorscope;

namespace {

// Spelled out here rather than taken from the map, so that a word that drifts shows.
std::uint16_t StatesOf(const nlohmann::json& words) {
    static const std::map<std::string, std::uint16_t> Bits = {
        {"no data", DataAbsent},          {"data short", DataShort},
        {"data long", DataLong},          {"CRC error", CrcError},
        {"deleted data", DeletedData},    {"no ID field", NoIdField},
        {"repeated id", RepeatedId},      {"id of another track", ForeignId},
        {"size code above 6", LargeSize},
    };
    std::uint16_t states = 0;
    for (const auto& word : words) {
        const auto bit = Bits.find(word.get<std::string>());
        EXPECT_NE(bit, Bits.end()) << word;
        if (bit != Bits.end()) states |= bit->second;
    }
    return states;
}

} // namespace

// Every track and sector of one image per format comes back as the model holds it,
// with the states each sector was built to have.
TEST(SectorsJson, TheRecordsGiveBackTheModelOfEachFormat) {
    for (const auto& image : sectorscope::testing::StateImages()) {
        SCOPED_TRACE(image.FileName);
        common::testing::DiskFolder folder;
        const std::string name = folder.File(image.FileName);
        WriteBytes(name, std::string(image.Bytes.begin(), image.Bytes.end()));
        sectorscope::testing::RecordingWindow window;
        const DropResult result = FormDropFiles(window, {name});
        const DiskModel& disk = result.Disk;

        const auto run = RunCommand(SECTORSCOPE_CLI, {"--json", "--sectors", name});
        const auto record = nlohmann::json::parse(run.out);
        // The header's count of tracks stays beside the list.
        ASSERT_TRUE(result.Tracks);
        EXPECT_EQ(record.at("tracks"), *result.Tracks);
        const auto& tracks = record.at("disk").at("tracks");
        ASSERT_EQ(tracks.size(), disk.Tracks().size());
        ASSERT_EQ(tracks.size(), image.States.size());
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const DiskTrack& track = disk.Tracks()[t];
            EXPECT_EQ(tracks[t].at("cylinder"), track.Cylinder);
            EXPECT_EQ(tracks[t].at("head"), track.Head);
            EXPECT_EQ(tracks[t].at("position"), track.Position);
            const auto& sectors = tracks[t].at("sectors");
            const auto modelled = disk.SectorsOf(track);
            ASSERT_EQ(sectors.size(), modelled.size());
            ASSERT_EQ(sectors.size(), image.States[t].size());
            for (std::size_t s = 0; s < sectors.size(); ++s) {
                SCOPED_TRACE(s);
                EXPECT_EQ(sectors[s].at("c"), modelled[s].C);
                EXPECT_EQ(sectors[s].at("h"), modelled[s].H);
                EXPECT_EQ(sectors[s].at("r"), modelled[s].R);
                EXPECT_EQ(sectors[s].at("n"), modelled[s].N);
                EXPECT_EQ(sectors[s].at("stored"), modelled[s].Stored);
                EXPECT_EQ(StatesOf(sectors[s].at("states")), image.States[t][s]);
            }
        }
    }
}

// Without --sectors a record has no disk and ends as before; alone it is a usage error.
TEST(SectorsJson, OnlyAskedForAndOnlyWithJson) {
    const auto image = sectorscope::testing::FdiStates();
    common::testing::DiskFolder folder;
    const std::string name = folder.File(image.FileName);
    WriteBytes(name, std::string(image.Bytes.begin(), image.Bytes.end()));
    const auto plain = RunCommand(SECTORSCOPE_CLI, {"--json", name});
    const auto record = nlohmann::ordered_json::parse(plain.out);
    EXPECT_FALSE(record.contains("disk"));
    EXPECT_EQ(std::prev(record.end()).key(), "map");
    const auto alone = RunCommand(SECTORSCOPE_CLI, {"--sectors", name});
    EXPECT_EQ(alone.status, 64);
    EXPECT_NE(alone.err.find("--sectors goes with --json"), std::string::npos) << alone.err;
}

// Files that hold no disk still give "disk", with no tracks, so that a script reads every
// record alike: one of no known format, one too small, one missing, a folder.
TEST(SectorsJson, EveryRecordHasADiskEvenWithoutTracks) {
    common::testing::DiskFolder folder;
    WriteBytes(folder.File("notes.txt"), std::string(40, 'z'));
    WriteBytes(folder.File("tiny.fdi"), "FDI");
    RunCommand("/bin/mkdir", {folder.File("sub")});
    const auto run = RunCommand(SECTORSCOPE_CLI, {"--json", "--sectors", folder.File("notes.txt"),
                                                  folder.File("tiny.fdi"),
                                                  folder.File("missing.fdi"), folder.File("sub")});
    std::istringstream lines(run.out);
    std::size_t records = 0;
    for (std::string line; std::getline(lines, line); ++records) {
        const auto record = nlohmann::ordered_json::parse(line);
        SCOPED_TRACE(record.at("file").get<std::string>());
        EXPECT_NE(record.at("outcome"), "ok");
        ASSERT_TRUE(record.contains("disk"));
        EXPECT_EQ(std::prev(record.end()).key(), "disk");
        EXPECT_EQ(record.at("disk"),
                  nlohmann::ordered_json({{"tracks", nlohmann::ordered_json::array()}}));
    }
    EXPECT_EQ(records, 4u);
}
