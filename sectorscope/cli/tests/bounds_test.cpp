// The texts made from the largest models a crafted image can give (a million sectors) are
// bounded as every output of a file is, while they are made: the JSON sector list and the
// map. An output that was not written is told in the JSON warnings and the summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>

#include <nlohmann/json.hpp>

#include "common/testing/temp_folder.h"
#include "sectorscope/cli/console_run.h"
#include "sectorscope/cli/result_lines.h"
#include "sectorscope/map/disk_map.h"
#include "sectorscope/map/map_file.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/dsk.h"

using namespace sectorscope;
using common::testing::WriteBytes;

namespace {

constexpr std::uint64_t Floor = std::uint64_t{64} << 20;

// Counts the bytes written and keeps the last of them: tens of megabytes are never held.
class CountingBuffer : public std::streambuf {
  public:
    std::uint64_t count = 0;
    std::string tail;

  protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        count += static_cast<std::uint64_t>(size);
        tail.append(text, static_cast<std::size_t>(size));
        if (tail.size() > 8192) tail.erase(0, tail.size() - 4096);
        return size;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        xsputn(&one, 1);
        return c;
    }
};

// `sectors` sectors of 255 a track, each in the states given: a crafted image's model.
DiskModel Crafted(std::size_t sectors, std::uint16_t states) {
    DiskModel disk;
    disk.Begin("crafted.td0", "td0");
    for (std::size_t s = 0; s < sectors; ++s) {
        const auto track = s / 255;
        if (s % 255 == 0)
            disk.AddTrack(static_cast<std::uint16_t>(track / 2),
                          static_cast<std::uint16_t>(track % 2), s * 6,
                          static_cast<std::uint32_t>(s));
        DiskSector sector;
        sector.C = static_cast<std::uint8_t>(track / 2);
        sector.H = static_cast<std::uint8_t>(track % 2);
        sector.R = static_cast<std::uint8_t>(s % 255);
        sector.N = 7;
        sector.States = states;
        disk.AddSector(sector);
    }
    return disk;
}

DropResult ResultOf(DiskModel disk) {
    DropResult result(DropOutcome::Handled, "");
    result.Format = "td0";
    result.Disk = std::move(disk);
    return result;
}

} // namespace

// Every sector of the largest model takes far more than 64 MiB as JSON: the line stops within
// the bound, valid, with a word on what it left out.
TEST(Bounds, TheJsonSectorListStopsAtTheBoundOfItsFile) {
    const auto result = ResultOf(Crafted(DiskModel::MaxSectors, DataAbsent | CrcError));
    const auto tracks = result.Disk.Tracks().size();
    CountingBuffer counted;
    std::ostream out(&counted);
    const auto cut = cli::PrintJson(out, "crafted.td0", result, true, OutputLimit(0));
    EXPECT_LE(counted.count, Floor);
    EXPECT_GT(counted.count, Floor - 64 * 1024) << "cut far before the bound";
    EXPECT_EQ(cut.rfind("sector list too large: ", 0), 0u) << cut;
    EXPECT_NE(cut.find(" of " + std::to_string(tracks) + " tracks listed"), std::string::npos);
    EXPECT_TRUE(counted.tail.ends_with("}]}],\"cut\":\"" + cut + "\"}}\n")) << counted.tail;

    // Where the bound leaves room for all, all are listed; the line parses either way.
    const auto small = ResultOf(Crafted(10 * 255, CrcError));
    std::ostringstream whole;
    EXPECT_EQ(cli::PrintJson(whole, "small.td0", small, true, Floor), "");
    const auto record = nlohmann::json::parse(whole.str());
    EXPECT_EQ(record.at("disk").at("tracks").size(), 10u);
    EXPECT_FALSE(record.at("disk").contains("cut"));
    std::ostringstream part;
    const auto partCut = cli::PrintJson(part, "small.td0", small, true, whole.str().size() / 2);
    const auto partRecord = nlohmann::json::parse(part.str());
    const auto listed = partRecord.at("disk").at("tracks").size();
    EXPECT_LT(listed, 10u);
    EXPECT_GT(listed, 2u);
    EXPECT_EQ(partRecord.at("disk").at("cut"),
              "sector list too large: " + std::to_string(listed) + " of 10 tracks listed");
    EXPECT_EQ(partRecord.at("disk").at("cut"), partCut);
    EXPECT_LE(part.str().size(), whole.str().size() / 2);
}

// A map of the largest model passes the bound as it is drawn: it is handed on in small
// pieces, stops there, and is not written; the drop says so.
TEST(Bounds, TheMapStopsAtTheBoundWhileItIsDrawn) {
    const DiskModel disk = Crafted(DiskModel::MaxSectors, CrcError | DeletedData);
    std::uint64_t total = 0;
    std::size_t largest = 0;
    const std::uint64_t limit = 8 << 20;
    EXPECT_FALSE(map::WriteSvg(
        disk,
        [&](std::string_view piece) {
            total += piece.size();
            largest = std::max(largest, piece.size());
        },
        limit));
    EXPECT_LE(total, limit);
    EXPECT_LE(largest, std::size_t{1} << 17);

    common::testing::TempFolder folder;
    WriteBytes(folder.File("crafted.td0"), std::string(2048, 'x'));
    sectorscope::testing::RecordingWindow window;
    DropContext context(window);
    context.FileName = folder.File("crafted.td0");
    context.Result = ResultOf(disk);
    context.Result.Disk.Begin(folder.File("crafted.td0"), "td0");
    SaveMap(context);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"crafted.td0"});
    ASSERT_EQ(context.Result.Warnings.size(), 1u);
    EXPECT_EQ(context.Result.Warnings[0].Text, MapTooLarge);
    EXPECT_TRUE(context.Result.Warnings[0].OutputNotWritten);
    EXPECT_EQ(context.Result.Map, "");
}

// A dump too large to be written is among the warnings of the JSON line and is the note of
// the summary's row, ahead of the image's own warnings.
TEST(Bounds, ADumpNotWrittenIsToldInJsonAndSummary) {
    common::testing::DiskFolder folder;
    const auto image = folder.File("h.dsk");
    // One sector of 64 MiB is allowed; 128 bytes more are not.
    const auto bytes = imagebuilder::BuildEdsk(
        imagebuilder::Params({{"tracks", "1"}, {"sectors", "2"}, {"codes", "19,0"}}));
    WriteBytes(image, std::string(bytes.begin(), bytes.end()));
    cli::RunOptions options;
    options.Dump = true;
    options.Shown = cli::Output::Json;
    std::ostringstream json, err;
    EXPECT_EQ(cli::Run(options, {image}, json, err), 0);
    const auto record = nlohmann::json::parse(json.str());
    const auto& warnings = record.at("warnings");
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), std::string(DumpTooLarge)),
              warnings.end())
        << warnings;

    options.Shown = cli::Output::Summary;
    std::ostringstream summary;
    EXPECT_EQ(cli::Run(options, {image}, summary, err), 0);
    EXPECT_NE(summary.str().find("ATTENTION! Data dump too large"), std::string::npos)
        << summary.str();
    EXPECT_FALSE(common::FileExists(folder.File("h.xdi")));
}
