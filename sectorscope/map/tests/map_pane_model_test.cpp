/*
 * Runs images with known sector states through the real drop analysis and checks that the disk
 * model it yields maps sectors, report lines and drawn rectangles onto each other. Each image is
 * written to a temporary folder and dropped on a recording window; the tests then query only the
 * returned result. Two tests need no image: one builds its model by hand to try the track lookup,
 * the other sets just the size of a layout to try the scaling.
 */
#include "sectorscope/map/map_pane_model.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/state_images.h"

using namespace sectorscope;
using namespace sectorscope::map;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using sectorscope::testing::RecordingWindow;

namespace {

// FormDropFiles takes names, so the bytes must be in a real file first. The window ends with this
// call: tests can look at the returned result but not at the lines shown.
DropResult Analysed(const sectorscope::testing::StateImage& image, TempFolder& folder) {
    const std::string name = folder.File(image.FileName);
    WriteBytes(name, std::string(image.Bytes.begin(), image.Bytes.end()));
    RecordingWindow window;
    return FormDropFiles(window, {name});
}

} // namespace

// From a sector to its line and back, on every format's images: a sector with a line of its own
// is named by it; one without leads to its track's line, which names the track.
TEST(MapPaneModel, SectorsAndReportLinesLeadToEachOther) {
    for (const auto& image : sectorscope::testing::StateImages()) {
        SCOPED_TRACE(image.FileName);
        TempFolder folder;
        const DropResult result = Analysed(image, folder);
        const DiskModel& disk = result.Disk;
        const MapLayout layout = LayOut(disk);
        // Without a sector the loops below would pass having checked nothing.
        ASSERT_FALSE(disk.Sectors().empty());
        for (std::size_t t = 0; t < disk.Tracks().size(); ++t) {
            const DiskTrack& track = disk.Tracks()[t];
            // s is an index into the sectors of the whole disk, not a place within the track.
            for (std::size_t s = track.FirstSector; s < track.FirstSector + track.SectorCount;
                 ++s) {
                EXPECT_EQ(TrackOfSector(disk, s), t) << s;
                const LineMark mark = MarkOfLine(disk, LineOfSector(disk, s));
                EXPECT_EQ(mark.Track, t) << s;
                if (disk.Sectors()[s].Line != NoLine) {
                    EXPECT_EQ(mark.Sector, s);
                    EXPECT_EQ(MarkRect(layout, mark)->Y, layout.SectorCells[s].Y);
                } else {
                    EXPECT_EQ(mark.Sector, std::nullopt);
                    EXPECT_EQ(MarkRect(layout, mark)->Height, layout.TrackBars[t].Height);
                }
            }
            const LineMark own = MarkOfLine(disk, track.Line);
            EXPECT_EQ(own.Track, t);
            EXPECT_EQ(own.Sector, std::nullopt);
        }
        // The first line (the file's name) and the last (the analysis' end) name nothing.
        EXPECT_FALSE(MarkRect(layout, MarkOfLine(disk, 0)));
        // The number is made by adding 1000 to the last track's line, so it lies past the sector
        // lines that follow as long as they are fewer than that.
        const auto last = static_cast<std::uint32_t>(disk.Tracks().back().Line + 1000);
        EXPECT_FALSE(MarkRect(layout, MarkOfLine(disk, last)));
    }
}

// Every unformatted track and the track after it keep their own sectors.
TEST(MapPaneModel, TrackOfSectorSkipsUnformattedTracks) {
    // Tracks 0 and 1 get no sectors, so they and track 2 share one place in the sector list. A
    // lookup by starting place alone could name any of the three; only track 2 has sectors there.
    DiskModel disk;
    disk.Begin("a.dsk", "dsk");
    disk.AddTrack(0, 0, 0, 1);
    disk.AddTrack(0, 1, 0, 2);
    disk.AddTrack(1, 0, 0, 3);
    for (std::uint8_t r = 1; r <= 2; ++r) {
        DiskSector sector{1, 0, r, 2};
        sector.Line = 3u + r;
        disk.AddSector(sector);
    }
    disk.AddTrack(1, 1, 0, 6);
    EXPECT_EQ(TrackOfSector(disk, 0), 2u);
    EXPECT_EQ(TrackOfSector(disk, 1), 2u);
}

TEST(MapPaneModel, DetailsNameIdSizeStatesAndOffset) {
    TempFolder folder;
    const DropResult fdi = Analysed(sectorscope::testing::FdiStates(), folder);
    // The third sector: deleted data, R 3, 512 bytes.
    const DiskSector& deleted = fdi.Disk.Sectors()[2];
    const std::string text = SectorDetails(fdi.Disk, 2);
    EXPECT_NE(text.find("Track 0: cylinder 0, side 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("C-#00  H-#00  R-#03  N-#02\n"), std::string::npos) << text;
    // Size and state are searched as one string, which also fixes that the state line directly
    // follows the size.
    EXPECT_NE(text.find("Size 512 bytes, 512 stored\ndeleted data\n"), std::string::npos) << text;
    char offset[32];
    // The text around the number takes 23 characters, which leaves room for eight hex digits and
    // the ending null.
    std::snprintf(offset, sizeof offset, "Data at 0x%llX in the image",
                  static_cast<unsigned long long>(deleted.Offset));
    EXPECT_NE(text.find(offset), std::string::npos) << text;
    // The last has no data: no offset to give.
    const std::size_t last = fdi.Disk.Sectors().size() - 1;
    EXPECT_EQ(SectorDetails(fdi.Disk, last).find("Data at"), std::string::npos);
    EXPECT_EQ(TrackDetails(fdi.Disk, 1), "Track 1: cylinder 1, side 0, unformatted");
}

// The scale is the smaller of the two side ratios, and the space left over is halved. A pane of
// 1000 x 300 gives min(2.5, 1.5) = 1.5, a picture 600 wide and a left margin of (1000 - 600) / 2 =
// 200.
TEST(MapPaneModel, FitKeepsTheShapeAndCentres) {
    MapLayout layout;
    layout.Width = 400;
    layout.Height = 200;
    struct Case {
        int width, height;
        double scale, x, y;
    };
    for (const Case c :
         {Case{400, 200, 1, 0, 0}, Case{200, 200, 0.5, 0, 50}, Case{1000, 300, 1.5, 200, 0}}) {
        const PaneFit fit = FitToPane(layout, c.width, c.height);
        EXPECT_DOUBLE_EQ(fit.Scale, c.scale) << c.width;
        EXPECT_DOUBLE_EQ(fit.X, c.x) << c.width;
        EXPECT_DOUBLE_EQ(fit.Y, c.y) << c.width;
        // The way back from pixel to map: in the last case pixel 215 is (215 - 200) / 1.5 = 10.
        EXPECT_DOUBLE_EQ(fit.MapX(c.x + 10 * c.scale), 10);
        EXPECT_DOUBLE_EQ(fit.MapY(c.y + 20 * c.scale), 20);
    }
}
