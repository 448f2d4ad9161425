#include "sectorscope/shell/map_pane_model.h"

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

DropResult Analysed(const sectorscope::testing::StateImage& image, TempFolder& folder) {
    const std::string name = folder.File(image.FileName);
    WriteBytes(name, std::string(image.Bytes.begin(), image.Bytes.end()));
    RecordingWindow window;
    return FormDropFiles(window, {name});
}

// Track 0: two sectors; track 1 unformatted; track 2: a record without data and a sector.
DiskModel Mixed() {
    DiskModel disk;
    disk.Begin("mixed.td0", "td0");
    disk.PositionsUnpacked = true;
    disk.AddTrack(0, 0, 0, 10);
    disk.AddSector({0, 0, 1, 2, 0, 0, 512, 11, 0x100});
    disk.AddSector({0, 0, 2, 2, CrcError, 0, 512, 12, 0x300});
    disk.AddTrack(1, 0, 0, 13);
    disk.AddTrack(2, 0, 0, 14);
    disk.AddSector({2, 0, 1, 3, DataAbsent, 0, 0, NoLine, 0});
    disk.AddSector({2, 0, 2, 3, 0, 0, 1024, 15, 0x1A00});
    return disk;
}

DiskModel Regular(int cylinders, int heads, int sectors) {
    DiskModel disk;
    disk.Begin("regular.fdi", "fdi");
    std::uint32_t line = 0;
    for (int c = 0; c < cylinders; ++c)
        for (int h = 0; h < heads; ++h) {
            disk.AddTrack(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(h), 0, line++);
            for (int r = 1; r <= sectors; ++r)
                disk.AddSector({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                static_cast<std::uint8_t>(r), 2, 0, 0, 512, line++, 0});
        }
    return disk;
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
        ASSERT_FALSE(disk.Sectors().empty());
        for (std::size_t t = 0; t < disk.Tracks().size(); ++t) {
            const DiskTrack& track = disk.Tracks()[t];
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
        const auto last = static_cast<std::uint32_t>(disk.Tracks().back().Line + 1000);
        EXPECT_FALSE(MarkRect(layout, MarkOfLine(disk, last)));
    }
}

// Every unformatted track and the track after it keep their own sectors.
TEST(MapPaneModel, TrackOfSectorSkipsUnformattedTracks) {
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
    EXPECT_NE(text.find("Size 512 bytes, 512 stored\ndeleted data\n"), std::string::npos) << text;
    char offset[32];
    std::snprintf(offset, sizeof offset, "Data at 0x%llX in the image",
                  static_cast<unsigned long long>(deleted.Offset));
    EXPECT_NE(text.find(offset), std::string::npos) << text;
    // The last has no data: no offset to give.
    const std::size_t last = fdi.Disk.Sectors().size() - 1;
    EXPECT_EQ(SectorDetails(fdi.Disk, last).find("Data at"), std::string::npos);
    EXPECT_EQ(TrackDetails(fdi.Disk, 1), "Track 1: cylinder 1, side 0, unformatted");
}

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
        EXPECT_DOUBLE_EQ(fit.Left, c.x) << c.width;
        EXPECT_DOUBLE_EQ(fit.Top, c.y) << c.width;
        EXPECT_DOUBLE_EQ(fit.MapX(c.x + 10 * c.scale), 10);
        EXPECT_DOUBLE_EQ(fit.MapY(c.y + 20 * c.scale), 20);
    }
}

TEST(MapPaneModel, SectorsLeadToTheirLinesAndTracks) {
    const DiskModel disk = Mixed();
    struct Case {
        std::size_t sector, track;
        std::uint32_t line;
    };
    for (const Case c : {Case{0, 0, 11}, Case{1, 0, 12}, Case{2, 2, 14}, Case{3, 2, 15}}) {
        EXPECT_EQ(map::TrackOfSector(disk, c.sector), c.track) << c.sector;
        EXPECT_EQ(map::LineOfSector(disk, c.sector), c.line) << c.sector;
    }
}

// Scaled down until cells are a pixel or two, every sector is still found at its drawn cell,
// and the picture stays inside the pane with its proportions.
TEST(MapPaneModel, EverySectorIsFoundWhereItIsDrawnAtAnySize) {
    const DiskModel disk = Regular(84, 2, 30);
    const map::MapLayout layout = map::LayOut(disk);
    for (const auto& [width, height] :
         {std::pair{2000, 2000}, std::pair{400, 300}, std::pair{300, 900}}) {
        const map::PaneFit fit = map::FitToPane(layout, width, height);
        EXPECT_LE(fit.PaneX(layout.Width), width);
        EXPECT_LE(fit.PaneY(layout.Height), height);
        EXPECT_TRUE(fit.PaneX(layout.Width) >= width - 1 || fit.PaneY(layout.Height) >= height - 1);
        for (std::size_t s = 0; s < layout.SectorCells.size(); ++s) {
            const map::Rect cell = fit.ToPane(layout.SectorCells[s]);
            ASSERT_GE(cell.Width, 1);
            ASSERT_GE(cell.Height, 1);
            ASSERT_EQ(
                map::HitAt(disk, layout, fit, cell.X + cell.Width / 2, cell.Y + cell.Height / 2)
                    .Sector,
                s)
                << width << "x" << height << " sector " << s;
        }
    }
    const map::PaneFit fit = map::FitToPane(layout, 400, 300);
    EXPECT_FALSE(map::HitAt(disk, layout, fit, 1, 1).Sector);
}

// Under the pointer a sector wins over its track's bar; a bar without a sector there (an
// unformatted track's, all of it) names the track, its tip says so and a click leads to the
// track's line; outside the picture, as in a wide pane's side margins, nothing.
TEST(MapPaneModel, HitTestFindsSectorsThenTracks) {
    const DiskModel disk = Mixed();
    const MapLayout layout = LayOut(disk);
    for (const auto& [width, height] :
         {std::pair{layout.Width, layout.Height}, std::pair{3 * layout.Width, layout.Height},
          std::pair{layout.Width, 4 * layout.Height}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const PaneFit fit = FitToPane(layout, width, height);
        const auto centre = [&](const Rect& r) {
            const Rect shown = fit.ToPane(r);
            return MapHit(
                HitAt(disk, layout, fit, shown.X + shown.Width / 2, shown.Y + shown.Height / 2));
        };
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            const MapHit hit = centre(layout.SectorCells[s]);
            EXPECT_EQ(hit, (MapHit{s, TrackOfSector(disk, s)})) << s;
            EXPECT_EQ(HitDetails(disk, hit), SectorDetails(disk, s));
            EXPECT_EQ(LineOfHit(disk, hit), LineOfSector(disk, s));
        }
        const MapHit unformatted = centre(layout.TrackBars[1]);
        EXPECT_EQ(unformatted, (MapHit{std::nullopt, 1}));
        EXPECT_EQ(HitDetails(disk, unformatted), "Track 1: cylinder 1, side 0, unformatted");
        EXPECT_EQ(LineOfHit(disk, unformatted), 13u);
        // Below the last sector of track 0, still in its bar.
        const Rect bar = fit.ToPane(layout.TrackBars[0]);
        const MapHit gap = HitAt(disk, layout, fit, bar.X + bar.Width / 2, bar.Y + bar.Height - 1);
        EXPECT_EQ(gap, (MapHit{std::nullopt, 0}));
        EXPECT_EQ(HitDetails(disk, gap), "Track 0: cylinder 0, side 0");
        // The picture is centred: the pane's corner and the middle of its edge beside the
        // picture lie outside it.
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{0, height / 2}, std::pair{width / 2, height - 1}}) {
            const MapHit none = HitAt(disk, layout, fit, x, y);
            EXPECT_EQ(none, MapHit{}) << x << "," << y;
            EXPECT_EQ(HitDetails(disk, none), "");
            EXPECT_EQ(LineOfHit(disk, none), std::nullopt);
        }
    }
}
