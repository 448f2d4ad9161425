#include "sectorscope/map/disk_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/tests/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/state_images.h"

using namespace sectorscope;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using sectorscope::testing::RecordingWindow;

namespace {

// A regular disk: `cylinders` x `heads` tracks of `sectors` 512-byte sectors
// numbered from 1; `odd` marks every seventh sector with a CRC error.
DiskModel Regular(int cylinders, int heads, int sectors, bool odd = false) {
    DiskModel disk;
    disk.Begin("regular.fdi", "fdi");
    std::uint32_t line = 0;
    for (int c = 0; c < cylinders; ++c) {
        for (int h = 0; h < heads; ++h) {
            disk.AddTrack(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(h), 0, line++);
            for (int r = 1; r <= sectors; ++r) {
                DiskSector sector{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                  static_cast<std::uint8_t>(r), 2};
                sector.Stored = 512;
                sector.Line = line++;
                if (odd && r % 7 == 0) sector.States = CrcError;
                disk.AddSector(sector);
            }
        }
    }
    return disk;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each sector's cell is there, once, under its own id.
void ExpectEveryCell(const std::string& svg, std::size_t sectors) {
    for (std::size_t s = 0; s < sectors; ++s) {
        const std::string id = "<rect id=\"s" + std::to_string(s) + "\"";
        const auto at = svg.find(id);
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_EQ(svg.find(id, at + 1), std::string::npos) << s;
    }
    EXPECT_EQ(svg.find("<rect id=\"s" + std::to_string(sectors) + "\""), std::string::npos);
}

// Compared with its golden picture, which the environment may ask to draw anew.
void ExpectGolden(const std::string& fileName, const std::string& svg) {
    const std::string golden = std::string(MAP_GOLDEN_DIR) + "/" + fileName;
    if (std::getenv("SECTORSCOPE_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << svg;
    EXPECT_EQ(svg, ReadText(golden)) << golden;
}

} // namespace

// The golden pictures are checked as XML by map_svg_check.py too. To draw
// them anew: SECTORSCOPE_UPDATE_GOLDEN=1 and look at them before committing.
TEST(DiskMap, StateImagesDrawAsTheirGoldenPictures) {
    for (const auto& image : sectorscope::testing::StateImages()) {
        SCOPED_TRACE(image.FileName);
        TempFolder folder;
        const std::string name = folder.File(image.FileName);
        WriteBytes(name, std::string(image.Bytes.begin(), image.Bytes.end()));
        RecordingWindow window;
        const DropResult result = FormDropFiles(window, {name});
        const std::string svg = map::RenderSvg(result.Disk);
        ExpectGolden(image.FileName + ".svg", svg);
        ExpectEveryCell(svg, result.Disk.Sectors().size());
        EXPECT_EQ(map::RenderSvg(result.Disk), svg);
    }
}

// From one sector a track to thirty, from 40 cylinders to 84: every cell keeps
// a height to see, lies inside its track's column in header order, and is what
// a point at its middle finds.
TEST(DiskMap, CellsStayReadableAndArePointedAtFromOneToThirtySectors) {
    for (const auto& [cylinders, sectors] : {std::pair{40, 1}, {84, 30}, {80, 9}, {42, 18}}) {
        SCOPED_TRACE(std::to_string(cylinders) + " x " + std::to_string(sectors));
        const DiskModel disk = Regular(cylinders, 2, sectors);
        const map::MapLayout layout = map::LayOut(disk);
        for (std::size_t t = 0; t < disk.Tracks().size(); ++t) {
            const map::Rect& bar = layout.TrackBars[t];
            EXPECT_LE(bar.X + bar.Width, layout.Width);
            EXPECT_LE(bar.Y + bar.Height, layout.Height);
            int below = bar.Y;
            const DiskTrack& track = disk.Tracks()[t];
            for (std::size_t s = track.FirstSector; s < track.FirstSector + track.SectorCount;
                 ++s) {
                const map::Rect& cell = layout.SectorCells[s];
                EXPECT_GE(cell.Height, 3);
                EXPECT_GE(cell.Y, below);
                EXPECT_LE(cell.Y + cell.Height, bar.Y + bar.Height);
                EXPECT_EQ(cell.X, bar.X);
                below = cell.Y + cell.Height;
                EXPECT_EQ(
                    map::SectorAt(layout, cell.X + cell.Width / 2.0, cell.Y + cell.Height / 2.0),
                    s);
            }
            if (sectors == 1) {
                EXPECT_GE(layout.SectorCells[track.FirstSector].Height, bar.Height - 1);
            }
        }
    }
}

// Larger sectors get longer cells; a track's cells keep their header order.
TEST(DiskMap, CellLengthsFollowSectorSizes) {
    DiskModel disk;
    disk.Begin("sizes.dsk", "dsk");
    disk.AddTrack(0, 0, 0, 0);
    for (const std::uint8_t N : {1, 3, 1, 6}) disk.AddSector(DiskSector{0, 0, 1, N});
    const auto cells = map::LayOut(disk).SectorCells;
    EXPECT_NEAR(cells[0].Height, cells[2].Height, 1);
    EXPECT_GT(cells[1].Height, 3 * cells[0].Height);
    EXPECT_GT(cells[3].Height, 4 * cells[1].Height);
}

TEST(DiskMap, ADoubleSidedHighDensityDiskStaysUnder300KB) {
    for (const bool odd : {false, true}) {
        const std::string svg = map::RenderSvg(Regular(80, 2, 18, odd));
        EXPECT_LT(svg.size(), 300u * 1024u);
        ExpectEveryCell(svg, 2880);
    }
}

// A file name is text in the picture, whatever bytes it holds.
TEST(DiskMap, FileNamesAreEscapedText) {
    EXPECT_EQ(map::XmlText("a<b>&\"c'.fdi"), "a&lt;b&gt;&amp;&quot;c'.fdi");
    // Not UTF-8: each byte as code page 866, as the windows show it. A control
    // character: its picture.
    EXPECT_EQ(map::XmlText("\xff\x01"), "\xc2\xa0\xe2\x90\x81");
    EXPECT_EQ(map::XmlText("\xd0\x94\xd0\xb8\xd1\x81\xd0\xba"), "\xd0\x94\xd0\xb8\xd1\x81\xd0\xba");

    DiskModel disk = Regular(1, 1, 1);
    disk.Begin("folder/<script>&amp;\x02.fdi", "fdi");
    const std::string svg = map::RenderSvg(disk);
    EXPECT_EQ(svg.find("<script>"), std::string::npos);
    EXPECT_NE(svg.find("&lt;script&gt;&amp;amp;\xe2\x90\x82.fdi - FDI - 1 cylinder, 1 side"),
              std::string::npos);
    EXPECT_EQ(svg.find("folder/"), std::string::npos);
    ExpectGolden("escaped-name.svg", svg);
}

// The title keeps a name as the file system holds it: outside Windows a backslash is part of
// a name, and line and paragraph separators are text that XML takes; what XML does not take
// becomes U+FFFD.
TEST(DiskMap, TheTitleKeepsWhatANameMayHold) {
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
#ifndef _WIN32
        {"folder/a\\b.fdi", "a\\b.fdi - FDI"},
#endif
        {"x\xE2\x80\xA8y\xE2\x80\xA9z.fdi", "x\xE2\x80\xA8y\xE2\x80\xA9z.fdi - FDI"},
        {"n\xEF\xBF\xBE\xEF\xBF\xBF.fdi", "n\xEF\xBF\xBD\xEF\xBF\xBD.fdi - FDI"},
        {"tab\tcr\r.fdi", "tab\tcr\xE2\x90\x8D.fdi - FDI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskModel disk = Regular(1, 1, 1);
        disk.Begin(c.name, "fdi");
        EXPECT_NE(map::RenderSvg(disk).find(std::string("<title>") + c.title), std::string::npos);
    }
}
