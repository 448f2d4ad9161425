/*
 * Compares what the console tool says about an image's sectors with the disk model built from the
 * same file inside the test process. A test writes image bytes to a temporary folder, and where it
 * needs the model it passes the file to FormDropFiles with a recording window. It then runs the
 * tool as a separate process and parses its JSON, summary row or page. StatesOf turns the printed
 * words back into state bits, so they can be compared with the bits each sector was built to have.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/cli/html_page.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/map/disk_map.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/state_images.h"
#include "tools/imagebuilder/dsk.h"

using common::testing::RunCommand;
using common::testing::WriteBytes;
using namespace sectorscope;

namespace {

// Spelled out here rather than taken from the map, so that a word that drifts shows.
std::uint16_t StatesOf(const nlohmann::json& words) {
    // Static, so the table is built at the first call and reused for every sector after it.
    static const std::map<std::string, std::uint16_t> Bits = {
        {"no data", DataAbsent},          {"data short", DataShort},
        {"data long", DataLong},          {"CRC error", CrcError},
        {"deleted data", DeletedData},    {"no ID field", NoIdField},
        {"repeated id", RepeatedId},      {"id of another track", ForeignId},
        {"size code above 6", LargeSize}, {"id of another side", OtherSideId},
    };
    // Words are combined with OR, so their order does not matter: "CRC error" with "deleted data"
    // gives CrcError | DeletedData, and an empty list gives 0, a sector with nothing to report.
    std::uint16_t states = 0;
    for (const auto& word : words) {
        const auto bit = Bits.find(word.get<std::string>());
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // nothing. The run therefore goes on after an unknown word.
        EXPECT_NE(bit, Bits.end()) << word;
        // The iterator must not be read when the word was not found; such a word adds no bit.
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
        // A new folder for each image, so nothing written for one format can affect the next.
        common::testing::DiskFolder folder;
        const std::string name = folder.File(image.FileName);
        WriteBytes(name, std::string(image.Bytes.begin(), image.Bytes.end()));
        sectorscope::testing::RecordingWindow window;
        // The in-process run supplies the expected values; the tool below reads the same file on
        // its own.
        const DropResult result = FormDropFiles(window, {name});
        const DiskModel& disk = result.Disk;

        const auto run = RunCommand(SECTORSCOPE_CLI, {"--json", "--sectors", name});
        const auto record = nlohmann::json::parse(run.out);
        // The header's count of tracks stays beside the list.
        ASSERT_TRUE(result.Tracks);
        // Tracks is dereferenced here, so the assertion before it has to end the test when there
        // is no count.
        EXPECT_EQ(record.at("tracks"), *result.Tracks);
        const auto& tracks = record.at("disk").at("tracks");
        // The loop uses one index for the printed tracks, the model's tracks and the built states.
        // Both lengths must agree first, or an index would run past the end of the shorter list.
        ASSERT_EQ(tracks.size(), disk.Tracks().size());
        ASSERT_EQ(tracks.size(), image.States.size());
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const DiskTrack& track = disk.Tracks()[t];
            EXPECT_EQ(tracks[t].at("cylinder"), track.Cylinder);
            EXPECT_EQ(tracks[t].at("head"), track.Head);
            EXPECT_EQ(tracks[t].at("position"), track.Position);
            const auto& sectors = tracks[t].at("sectors");
            // The same rule holds one level down: both sector counts are asserted before s indexes
            // the three lists.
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
                // Checked against the states the image was built with and not against the model's,
                // so a state that the model and the printed record both get wrong still fails.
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
    // The ordered form keeps the keys as they were printed. Plain json sorts them by name, and the
    // check for the last key would then say nothing about the output.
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
    // Forty equal bytes stand for the unknown format; the three bytes of the next file stand for
    // an image that is too small.
    WriteBytes(folder.File("notes.txt"), std::string(40, 'z'));
    WriteBytes(folder.File("tiny.fdi"), "FDI");
    RunCommand("/bin/mkdir", {folder.File("sub")});
    const auto run = RunCommand(SECTORSCOPE_CLI, {"--json", "--sectors", folder.File("notes.txt"),
                                                  folder.File("tiny.fdi"),
                                                  folder.File("missing.fdi"), folder.File("sub")});
    // The tool prints one record a line, so each line is parsed as a JSON document of its own.
    std::istringstream lines(run.out);
    std::size_t records = 0;
    for (std::string line; std::getline(lines, line); ++records) {
        const auto record = nlohmann::ordered_json::parse(line);
        SCOPED_TRACE(record.at("file").get<std::string>());
        EXPECT_NE(record.at("outcome"), "ok");
        ASSERT_TRUE(record.contains("disk"));
        // With --sectors the disk comes last, after the "map" that ends a plain record.
        EXPECT_EQ(std::prev(record.end()).key(), "disk");
        EXPECT_EQ(record.at("disk"),
                  nlohmann::ordered_json({{"tracks", nlohmann::ordered_json::array()}}));
    }
    // Needed because the loop checks only the lines it finds: empty output would pass it without a
    // single comparison.
    EXPECT_EQ(records, 4u);
}

// Many two-sided disks carry head 0 on both sides. Such a sector is not one of another
// track: it has a milder state of its own, word, colour and page filter, while an id of
// another cylinder stays what it was.
TEST(SectorStates, AHeadIdOfTheOtherSideIsMilderThanAnIdOfAnotherTrack) {
    common::testing::DiskFolder folder;
    const std::string name = folder.File("heads.dsk");
    // One cylinder with two sides of three sectors. Every ID holds head 0, and the cylinder IDs
    // are 0, 0 and 9, so the third sector of each side belongs to another cylinder.
    const auto bytes = imagebuilder::BuildDsk(imagebuilder::Params(
        {{"tracks", "1"}, {"sides", "2"}, {"sectors", "3"}, {"hid", "0"}, {"cids", "0,0,9"}}));
    WriteBytes(name, std::string(bytes.begin(), bytes.end()));
    sectorscope::testing::RecordingWindow window;
    const DropResult result = FormDropFiles(window, {name});
    const DiskModel& disk = result.Disk;
    ASSERT_EQ(disk.Tracks().size(), 2u);
    // Grouped by track, so that one comparison covers the number of sectors on each side as well
    // as their states.
    std::vector<std::vector<std::uint16_t>> states;
    for (const auto& track : disk.Tracks()) {
        states.emplace_back();
        for (const auto& sector : disk.SectorsOf(track)) states.back().push_back(sector.States);
    }
    // On side 0 only the third sector is marked. On side 1 the first two have just the wrong head
    // and get OtherSideId; the third has the wrong head and the wrong cylinder, and gets ForeignId
    // alone.
    EXPECT_EQ(states, (std::vector<std::vector<std::uint16_t>>{
                          {0, 0, ForeignId}, {OtherSideId, OtherSideId, ForeignId}}));
    // The first track holds sectors 0 to 2, so index 3 is the first sector of side 1.
    const DiskSector& otherSide = disk.Sectors()[3];
    EXPECT_EQ(WorstKind(otherSide), SectorKind::OtherSide);
    EXPECT_NE(map::StyleOf(SectorKind::OtherSide).Colour, map::StyleOf(SectorKind::Foreign).Colour);
    EXPECT_NE(map::StyleOf(SectorKind::OtherSide).Colour, map::StyleOf(SectorKind::Good).Colour);
    EXPECT_NE(map::RenderSvg(disk).find("2 id of another side"), std::string::npos);

    const auto run = RunCommand(SECTORSCOPE_CLI, {"--json", "--sectors", name});
    const auto record = nlohmann::json::parse(run.out);
    EXPECT_EQ(record.at("disk").at("tracks")[1].at("sectors")[0].at("states"),
              nlohmann::json::array({"id of another side"}));
    // Two sectors for each word: the third of both sides is foreign, and the first two of side 1
    // are of the other side.
    EXPECT_EQ(record.at("states"),
              nlohmann::json({{"id of another track", 2}, {"id of another side", 2}}));

    // The page counts them apart and offers them as a choice of its own.
    const auto page = cli::PageRecord(name, result, window.Lines());
    // The array "k" is indexed by the numeric value of SectorKind, so the order of that enum is
    // part of what the page data means.
    EXPECT_EQ(page.at("k")[static_cast<std::size_t>(SectorKind::OtherSide)], 2);
    EXPECT_EQ(page.at("k")[static_cast<std::size_t>(SectorKind::Foreign)], 2);
    const std::string html = folder.File("page.html");
    RunCommand(SECTORSCOPE_CLI, {"--summary", "--html", html, name});
    EXPECT_NE(common::testing::ReadBytes(html).find("[\"id of another side\",\"#"),
              std::string::npos);
}

// An "ok" row tells what is wrong with the sectors, from the disk model, the most
// frequent first; JSON counts them by their words.
TEST(SectorStates, TheSummaryNoteOfAnOkRowCountsTheStates) {
    common::testing::DiskFolder folder;
    // Writes the file and returns its full path, so that a row of the table can create its image
    // and name it in one expression.
    const auto put = [&](const std::string& file, const imagebuilder::Bytes& bytes) {
        WriteBytes(folder.File(file), std::string(bytes.begin(), bytes.end()));
        return folder.File(file);
    };
    // `note` is the expected text before any warning is added and before it is fitted to the
    // column; `states` is null for a file with no disk and an empty object for a disk with nothing
    // to report.
    struct Case {
        std::string file;
        std::string note;
        nlohmann::json states;
    };
    const auto states = sectorscope::testing::FdiStates();
    // The first image has 2 cylinders x 2 heads x 9 sectors = 36 sectors, all with a CRC error. In
    // the second, the repeated ids lead because there are 2 of them against 1 of each other state.
    const std::vector<Case> cases = {
        {put("bad.fdi",
             imagebuilder::BuildFdiFromParams(imagebuilder::Params(
                 {{"cylinders", "2"}, {"heads", "2"}, {"sectors", "9"}, {"flags", "0"}}))),
         "36 CRC errors",
         {{"CRC error", 36}}},
        {put(states.FileName, states.Bytes),
         "2 repeated ids, 1 no data, 1 data short, 1 CRC error, 1 deleted, 1 id of another "
         "track, 1 size code above 6",
         {{"no data", 1},
          {"data short", 1},
          {"CRC error", 1},
          {"deleted data", 1},
          {"repeated id", 2},
          {"id of another track", 1},
          {"size code above 6", 1}}},
        {put("good.fdi", imagebuilder::BuildFdiFromParams(imagebuilder::Params(
                             {{"cylinders", "1"}, {"heads", "1"}, {"flags", "4"}}))),
         "", nlohmann::json::object()},
        {put("notes.txt", imagebuilder::Bytes(40, 'z')), "Unknown file format!", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto record =
            nlohmann::json::parse(RunCommand(SECTORSCOPE_CLI, {"--json", c.file}).out);
        EXPECT_EQ(record.at("states"), c.states);
        // The first warning follows the states.
        std::string note = c.note;
        // States and warning are joined by "; ", but a disk with no states shows the warning
        // alone, without the separator. Rows that are not "ok" keep their note unchanged.
        if (record.at("outcome") == "ok" && !record.at("warnings").empty())
            note += (note.empty() ? "" : "; ") + record.at("warnings")[0].get<std::string>();
        // The expected text gets the same 40-column fitting as the row, then blanks up to 40,
        // because the row is compared over its full note column.
        note = common::FitColumns(note, 40);
        note.resize(40, ' ');
        const auto summary = RunCommand(SECTORSCOPE_CLI, {"--summary", c.file});
        // The row is what follows the first line break. The place of "note" in the heading gives
        // the column where the row's note starts, so the widths of the other columns need not be
        // known here.
        const auto row = summary.out.substr(summary.out.find('\n') + 1);
        const std::size_t noteAt = summary.out.find("note");
        ASSERT_GT(row.size(), noteAt + 40);
        EXPECT_EQ(row.substr(noteAt, 40), note) << row;
    }
}
