/*
 * Writes generated images to a temporary folder, drops them through FormDropFiles and compares the
 * DiskModel in the result with what the image builder says it made. The window of each drop is
 * kept too, because tracks and sectors refer to report lines by index and those indices mean
 * something only against that window's lines. Sector bytes are checked twice over: as kept data,
 * which a drop has only when asked for, and at the sector's offset in the image. Two tests fill a
 * DiskModel by hand to reach its limits, and one compares an analysis with the rebuild made from
 * its saved report.
 */
#include "common/testing/as_text.h"
#include "sectorscope/disk_model.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/state_images.h"

using namespace sectorscope;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using sectorscope::testing::RecordingWindow;
using sectorscope::testing::StateImage;

namespace {

using common::testing::AsText;

// Runs one drop and keeps both the result and the window it reported to. The wishes are set in the
// constructor's body before FormDropFiles is called, since the analysis reads them from the
// window.
struct Dropped {
    RecordingWindow window;
    DropResult result;
    Dropped(const std::string& name, bool dump = false, bool data = false) {
        window.dumpWanted = dump;
        window.sectorDataWanted = data;
        result = FormDropFiles(window, {name});
    }
};

bool Holds(const std::string& line, const std::string& text) {
    return line.find(text) != std::string::npos;
}

// Two upper-case digits of the low eight bits, as the report prints sector ids: 10 gives "0A".
std::string Hex2(unsigned value) {
    const char* digits = "0123456789ABCDEF";
    return {digits[value >> 4 & 15], digits[value & 15]};
}

} // namespace

// Each image's tracks and sectors as the builder made them: ids, states, and the bytes
// the image holds of each sector, found at its offset and kept when asked for.
TEST(DiskModel, EverySectorIsWhatTheBuilderMadeIt) {
    for (const auto& c : sectorscope::testing::BuiltImages()) {
        SCOPED_TRACE(c.FileName);
        TempFolder folder;
        const std::string name = folder.File(c.FileName);
        WriteBytes(name, AsText(c.Built.Image));
        const Dropped drop(name, false, true);
        const DiskModel& disk = drop.result.Disk;
        ASSERT_TRUE(disk.HasData()) << disk.DataMissingReason();
        // Teledisk blocks are expanded, so their data need not stand byte for byte in the file;
        // for that format only the kept data are compared.
        const bool inFile = disk.Format() != "td0";
        // The counts are asserted, not just expected, because the loops below index the model with
        // the builder's positions.
        ASSERT_EQ(disk.Tracks().size(), c.Built.Tracks.size());
        for (std::size_t t = 0; t < c.Built.Tracks.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            const auto& made = c.Built.Tracks[t];
            const DiskTrack& track = disk.Tracks()[t];
            EXPECT_EQ(track.Cylinder, made.Cylinder);
            EXPECT_EQ(track.Head, made.Head);
            const auto sectors = disk.SectorsOf(track);
            ASSERT_EQ(sectors.size(), made.Sectors.size());
            std::vector<std::uint16_t> madeStates;
            for (std::size_t s = 0; s < sectors.size(); ++s) {
                SCOPED_TRACE("sector " + std::to_string(s));
                const DiskSector& sector = sectors[s];
                const auto& want = made.Sectors[s];
                // Translated from the builder's bits, so the expected states don't come from the
                // analysis under test.
                madeStates.push_back(sectorscope::testing::ModelStates(want.Troubles));
                EXPECT_EQ(std::vector<int>({sector.C, sector.H, sector.R, sector.N}),
                          std::vector<int>({want.C, want.H, want.R, want.N}));
                EXPECT_EQ(sector.States, madeStates.back());
                EXPECT_EQ(sector.Stored, want.Data.size());
                // DataOf counts sectors over the whole disk, so the track's first sector is added
                // to the position within the track.
                const auto kept = disk.DataOf(track.FirstSector + s);
                EXPECT_TRUE(
                    std::equal(kept.begin(), kept.end(), want.Data.begin(), want.Data.end()));
                if (!inFile || want.Data.empty()) continue;
                // Must hold before the comparison below, which reads as many bytes as the builder
                // recorded, starting at the offset, and would otherwise run past the end of the
                // image.
                ASSERT_LE(sector.Offset + sector.Stored, c.Built.Image.size());
                const auto at = c.Built.Image.begin() + static_cast<std::ptrdiff_t>(sector.Offset);
                EXPECT_TRUE(std::equal(want.Data.begin(), want.Data.end(), at));
            }
            // Where states were also written out by hand, the builder's account is held against
            // them. This catches a wrong entry in ModelStates, which the comparison with the model
            // alone could not tell from a wrong analysis.
            if (!c.States.empty()) {
                EXPECT_EQ(madeStates, c.States.at(t));
            }
        }
    }
}

// Each format's image carries every state it can show; each sector's line is
// the report line that names it.
TEST(DiskModel, AnalysesRecordEveryStateAndTheLinesOfTracksAndSectors) {
    for (const StateImage& image : sectorscope::testing::StateImages()) {
        SCOPED_TRACE(image.FileName);
        TempFolder folder;
        const std::string name = folder.File(image.FileName);
        WriteBytes(name, AsText(image.Bytes));
        const Dropped drop(name);
        const DiskModel& disk = drop.result.Disk;
        const auto& lines = drop.window.Lines();
        EXPECT_EQ(disk.ImageName(), name);
        ASSERT_EQ(disk.Tracks().size(), image.States.size());
        for (std::size_t t = 0; t < image.States.size(); ++t) {
            const DiskTrack& track = disk.Tracks()[t];
            EXPECT_TRUE(Holds(lines.at(track.Line), image.TrackLineLabel)) << lines.at(track.Line);
            // An empty list of states stands for an unformatted track, so both must agree.
            EXPECT_EQ(track.Unformatted(), image.States[t].empty());
            const auto sectors = disk.SectorsOf(track);
            std::vector<std::uint16_t> states;
            for (const auto& sector : sectors) {
                states.push_back(sector.States);
                // A sector may have no report line of its own; its states are still compared
                // below, but there is no text to look up.
                if (sector.Line == NoLine) continue;
                // The label and the id together must be on the line: for Teledisk's sector 10 that
                // is " S-#0A".
                EXPECT_TRUE(Holds(lines.at(sector.Line), image.SectorIdLabel + Hex2(sector.R)))
                    << lines.at(sector.Line);
                // The way back from line to sector must give the same sector. Its index over the
                // disk is the distance from the start of Sectors(), which works because SectorsOf
                // gives a view into that same storage.
                EXPECT_EQ(disk.SectorAtLine(sector.Line)->Sector,
                          static_cast<std::size_t>(&sector - disk.Sectors().data()));
            }
            EXPECT_EQ(states, image.States[t]) << "track " << t;
        }
    }
}

// The offsets point at each sector's data in the image, as many bytes as it holds.
TEST(DiskModel, SectorOffsetsAndStoredBytesFindTheDataInTheImage) {
    const auto fdi = sectorscope::testing::FdiStates();
    TempFolder folder;
    const std::string name = folder.File(fdi.FileName);
    WriteBytes(name, AsText(fdi.Bytes));
    const Dropped drop(name);
    const auto& sectors = drop.result.Disk.Sectors();
    ASSERT_EQ(sectors.size(), 9u);
    // Size code 7 gives 128 << 7 = 16384 bytes, all present although the sector is marked as
    // large.
    EXPECT_EQ(sectors[6].Stored, 16384u);
    // The file is cut 512 bytes before its full end: that takes the 256 bytes of the last sector
    // and the second half of this one's 512.
    EXPECT_EQ(sectors[7].Stored, 256u);
    EXPECT_EQ(sectors[8].Stored, 0u);
    // The builder's pattern of track 0, sector j.
    for (std::size_t j = 0; j < 8; ++j) {
        const auto expected =
            imagebuilder::PatternBytes(sectors[j].Stored, static_cast<std::uint32_t>(j));
        EXPECT_EQ(fdi.Bytes.size() >= sectors[j].Offset + sectors[j].Stored, true);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               fdi.Bytes.begin() + static_cast<std::ptrdiff_t>(sectors[j].Offset)))
            << "sector " << j;
    }

    const auto dsk = sectorscope::testing::DskStates();
    const std::string dskName = folder.File(dsk.FileName);
    WriteBytes(dskName, AsText(dsk.Bytes));
    const Dropped dskDrop(dskName);
    const auto& dskSectors = dskDrop.result.Disk.Sectors();
    ASSERT_EQ(dskSectors.size(), 7u);
    // The track block is 0x100 + 6 * 512 + 100 bytes long: after the header and six whole sectors,
    // 100 bytes are left for the seventh.
    EXPECT_EQ(dskSectors[6].Stored, 100u);
    // Left empty, so the test relies on the data pattern being the same without the parameters
    // DskStates sets.
    imagebuilder::Params params;
    for (std::size_t j = 0; j < 7; ++j) {
        const auto expected =
            imagebuilder::DskSectorData(params, 0, static_cast<int>(j), dskSectors[j].Stored);
        EXPECT_TRUE(
            std::equal(expected.begin(), expected.end(),
                       dsk.Bytes.begin() + static_cast<std::ptrdiff_t>(dskSectors[j].Offset)))
            << "sector " << j;
    }
}

// Kept data are what the builder put into each sector, expanded for Teledisk; only
// wanted data are kept.
TEST(DiskModel, KeptDataAreEachSectorsBytesAsTheImageHoldsThem) {
    using imagebuilder::Bytes;
    using imagebuilder::PatternBytes;
    // The bytes a repeated pair 1, 2 expands to: 100 pairs give 200 bytes, fewer than the 512 of
    // size code 2, and 200 pairs give 400, more than the 256 of size code 1.
    const auto repeated = [](std::size_t pairs) {
        Bytes bytes;
        for (std::size_t i = 0; i < pairs; ++i) bytes.insert(bytes.end(), {1, 2});
        return bytes;
    };
    // Must use the same length and seed as the raw block in TelediskStates.
    const Bytes raw = PatternBytes(512, 7);
    imagebuilder::Params dskParams;
    std::vector<Bytes> fdiData, dskData;
    // Index 6 is the sector with R 6, since R 5 occurs twice before it; its size code 7 makes it
    // 16384 bytes long.
    for (std::uint32_t j = 0; j < 8; ++j) fdiData.push_back(PatternBytes(j == 6 ? 16384 : 512, j));
    // The image ends half-way into this sector, and the one after it has no bytes at all, hence
    // the empty entry added next.
    fdiData[7].resize(256);
    fdiData.emplace_back();
    for (int j = 0; j < 7; ++j)
        dskData.push_back(imagebuilder::DskSectorData(dskParams, 0, j, j == 6 ? 100 : 512));
    const struct {
        StateImage image;
        std::vector<Bytes> data;
    } cases[] = {
        {sectorscope::testing::FdiStates(), fdiData},
        {sectorscope::testing::TelediskStates(),
         {raw, raw, raw, raw, {}, repeated(100), repeated(200), raw, raw, raw, repeated(8192)}},
        {sectorscope::testing::DskStates(), dskData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image.FileName);
        TempFolder folder;
        const std::string name = folder.File(c.image.FileName);
        WriteBytes(name, AsText(c.image.Bytes));
        // The same image dropped without asking for sector data must leave none behind.
        const Dropped plain(name);
        EXPECT_FALSE(plain.result.Disk.HasData());
        const Dropped drop(name, false, true);
        const DiskModel& disk = drop.result.Disk;
        ASSERT_TRUE(disk.HasData()) << disk.DataMissingReason();
        ASSERT_EQ(disk.Sectors().size(), c.data.size());
        for (std::size_t i = 0; i < c.data.size(); ++i) {
            const auto data = disk.DataOf(i);
            EXPECT_EQ(Bytes(data.begin(), data.end()), c.data[i]) << "sector " << i;
        }
    }
}

// The first block of 600 bytes fits the bound of 1000, the second would make 1200. Then the data
// of the first sector go as well, and a reason is given, so that a caller finds either the whole
// disk's data or none.
TEST(DiskModel, DataPastTheirBoundAreNotHalfKept) {
    DiskModel disk;
    disk.WantData(1000);
    disk.Begin("x.td0", "td0");
    disk.StartAppendedData();
    disk.AddTrack(0, 0, 0, 0);
    const std::vector<std::uint8_t> block(600, 0xE5);
    for (int i = 0; i < 2; ++i) {
        // The sector comes first, then its bytes: AppendLastData has no sector argument and works
        // on the one added last.
        disk.AddSector(DiskSector{0, 0, std::uint8_t(i + 1), 2});
        disk.AppendLastData(block.data(), block.size());
    }
    EXPECT_FALSE(disk.HasData());
    EXPECT_FALSE(disk.DataMissingReason().empty());
    EXPECT_TRUE(disk.DataOf(0).empty());

    DiskModel file;
    file.WantData(10);
    // One byte over the bound of 10 is enough to refuse a whole file too.
    file.KeepFileData(std::vector<std::uint8_t>(11));
    EXPECT_FALSE(file.HasData());
}

// A rebuild describes the image it writes, with the lines of its own report.
TEST(DiskModel, RebuildsRecordTheImageTheyWrite) {
    // Only the file name of FdiStates is used. Its States and Built still describe the replaced
    // bytes, so the loop must not read them; it compares the rebuild with the analysis instead.
    auto whole = sectorscope::testing::FdiStates();
    whole.Bytes = imagebuilder::BuildFdiFromParams(imagebuilder::Params(
        {{"cylinders", "2"}, {"heads", "2"}, {"sectors", "3"}, {"flags", "4"}, {"empty", "2"}}));
    for (const auto& image : {whole, sectorscope::testing::EdskStates()}) {
        SCOPED_TRACE(image.FileName);
        TempFolder folder;
        const std::string name = folder.File(image.FileName);
        WriteBytes(name, AsText(image.Bytes));
        RecordingWindow window;
        // Both boxes must be ticked: the rebuild reads the saved report and needs the data dump
        // that the analysis writes beside it.
        window.dumpWanted = true;
        window.logWanted = true;
        const DropResult analysed = FormDropFiles(window, {name});
        const std::string log = name.substr(0, name.rfind('.')) + ".log";
        RecordingWindow rebuildWindow;
        const DropResult rebuilt = FormDropFiles(rebuildWindow, {log});
        ASSERT_EQ(rebuilt.Outcome, DropOutcome::Handled) << rebuilt.Detail;
        const DiskModel& disk = rebuilt.Disk;
        // The model is named after the image the rebuild wrote, not after the report that was
        // dropped.
        EXPECT_EQ(disk.ImageName(), rebuilt.Written.front());
        ASSERT_EQ(disk.Tracks().size(), analysed.Disk.Tracks().size());
        for (std::size_t t = 0; t < disk.Tracks().size(); ++t)
            EXPECT_EQ(disk.Tracks()[t].Position, analysed.Disk.Tracks()[t].Position) << t;
        ASSERT_EQ(disk.Sectors().size(), analysed.Disk.Sectors().size());
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            const DiskSector& sector = disk.Sectors()[s];
            EXPECT_EQ(sector.R, analysed.Disk.Sectors()[s].R);
            // Line numbers refer to the rebuild's own report, so they are looked up in its window
            // and not in that of the analysis.
            EXPECT_EQ(rebuildWindow.Lines().at(sector.Line).substr(0, 3), "C-#");
            EXPECT_EQ(sector.States, analysed.Disk.Sectors()[s].States) << s;
            // Equal offsets mean the rebuilt image lays out its sectors as the analysed one did.
            EXPECT_EQ(sector.Offset, analysed.Disk.Sectors()[s].Offset) << s;
        }
    }
}

TEST(DiskModel, KeepsUnder32BytesASectorAndStopsAtItsLimit) {
    static_assert(sizeof(DiskSector) <= 32);
    DiskModel disk;
    disk.Begin("x.td0", "td0");
    disk.AddTrack(0, 0, 0, 0);
    // The loop runs once more than MaxSectors: the extra sector is not stored, and the model says
    // that it is incomplete.
    for (std::size_t i = 0; i <= DiskModel::MaxSectors; ++i) disk.AddSector(DiskSector{});
    EXPECT_EQ(disk.Sectors().size(), DiskModel::MaxSectors);
    EXPECT_FALSE(disk.Complete());
}
