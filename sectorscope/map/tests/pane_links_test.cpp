/*
 * Checks the links between sectors, tracks, report lines and pane pixels on disk models built by
 * hand, without image files or a window. A small disk with an unformatted track and a sector
 * without a line covers the lookups, and a large regular one is scaled to several panes to go from
 * each drawn cell back to its sector.
 */
#include "sectorscope/map/pane_links.h"

#include <gtest/gtest.h>

using namespace sectorscope;

namespace {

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

TEST(PaneLinks, SectorsLeadToTheirLinesAndTracks) {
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
TEST(PaneLinks, EverySectorIsFoundWhereItIsDrawnAtAnySize) {
    const DiskModel disk = Regular(84, 2, 30);
    const map::MapLayout layout = map::LayOut(disk);
    for (const auto& [width, height] :
         {std::pair{2000, 2000}, std::pair{400, 300}, std::pair{300, 900}}) {
        const map::PixelFit fit = map::FitIn(layout, width, height);
        EXPECT_LE(fit.X(layout.Width), width);
        EXPECT_LE(fit.Y(layout.Height), height);
        // At least one side must fill the pane to within a pixel; otherwise a picture that is far
        // too small would pass.
        EXPECT_TRUE(fit.X(layout.Width) >= width - 1 || fit.Y(layout.Height) >= height - 1);
        for (std::size_t s = 0; s < layout.SectorCells.size(); ++s) {
            const map::Rect cell = fit.ToPane(layout.SectorCells[s]);
            // A cell rounded to nothing could not be hit. At width 1 the middle is cell.X itself,
            // so the lookup has to round exactly as the drawing does.
            ASSERT_GE(cell.Width, 1);
            ASSERT_GE(cell.Height, 1);
            ASSERT_EQ(map::SectorAtPixel(disk, layout, fit, cell.X + cell.Width / 2,
                                         cell.Y + cell.Height / 2),
                      s)
                << width << "x" << height << " sector " << s;
        }
    }
    const map::PixelFit fit = map::FitIn(layout, 400, 300);
    // No cell lies at this corner pixel, and the lookup must say so instead of giving the nearest
    // sector.
    EXPECT_FALSE(map::SectorAtPixel(disk, layout, fit, 1, 1));
}
