#include "sectorscope/map/disk_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/file_layer.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/map/map_file.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/stand_in_formats.h"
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

// A long title is wrapped at its spaces inside the picture, whatever its width: nothing of it
// is cut off, and what follows it moves down to make room.
TEST(DiskMap, ALongTitleWrapsInsideThePicture) {
    for (const int cylinders : {2, 84}) {
        SCOPED_TRACE(cylinders);
        DiskModel disk = Regular(cylinders, 2, 9);
        disk.Begin("folder/a name given as people give them, with words and more words than a "
                   "picture is wide.fdi",
                   "fdi");
        disk.MarkIncomplete();
        const map::MapLayout layout = map::LayOut(disk);
        ASSERT_GT(layout.TitleLines.size(), 1u);
        std::string joined;
        for (const auto& line : layout.TitleLines) {
            EXPECT_LE(16 + static_cast<int>(line.Text.size()) * 9, layout.Width - 16) << line.Text;
            EXPECT_EQ(line.X, 16);
            joined += (joined.empty() ? "" : " ") + line.Text;
        }
        EXPECT_EQ(joined, map::TitleText(disk));
        EXPECT_EQ(layout.TitleLines.front().Y, layout.TitleY);
        EXPECT_GT(layout.CountsY, layout.TitleLines.back().Y);
        EXPECT_GT(layout.LegendSwatches.front().Y, layout.CountsY);
        const std::string svg = map::RenderSvg(disk);
        for (const auto& line : layout.TitleLines)
            EXPECT_NE(svg.find(">" + map::XmlText(line.Text) + "</text>"), std::string::npos);
    }
}

namespace {

// Tracks at the given places, in that order, each with three 512-byte sectors of its own id.
DiskModel TracksAt(const std::vector<std::pair<int, int>>& places) {
    DiskModel disk;
    disk.Begin("places.td0", "td0");
    std::uint32_t line = 0;
    for (const auto& [c, h] : places) {
        disk.AddTrack(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(h), 0, line++);
        for (std::uint8_t r = 1; r <= 3; ++r)
            disk.AddSector({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h), r, 2, 0, 0,
                            512, line++, 0});
    }
    return disk;
}

bool Overlap(const map::Rect& a, const map::Rect& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
           b.Y < a.Y + a.Height;
}

} // namespace

// An image may hold a track twice or more (read again, or a copy protection): each copy
// gets a column of its own right of the one before, its cylinder's columns stay left of
// the next cylinder's, each side keeps its panel, and a point finds what is drawn there.
TEST(DiskMap, EveryTrackHasAColumnOfItsOwnWhenTheImageRepeatsIt) {
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> places;
    } cases[] = {
        {"a regular disk", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"a track read twice", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}},
        {"one side's track three times", {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 0}, {1, 1}}},
        {"out of order", {{2, 0}, {0, 0}, {1, 1}, {0, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DiskModel disk = TracksAt(c.places);
        const map::MapLayout layout = map::LayOut(disk);
        const auto& bars = layout.TrackBars;
        ASSERT_EQ(bars.size(), c.places.size());
        for (std::size_t t = 0; t < bars.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_LE(bars[t].X + bars[t].Width, layout.Width);
            EXPECT_LE(bars[t].Y + bars[t].Height, layout.Height);
            EXPECT_EQ(map::TrackAt(layout, bars[t].X + bars[t].Width / 2.0,
                                   bars[t].Y + bars[t].Height / 2.0),
                      t);
            const DiskTrack& track = disk.Tracks()[t];
            for (std::size_t s = track.FirstSector; s < track.FirstSector + track.SectorCount;
                 ++s) {
                const map::Rect& cell = layout.SectorCells[s];
                EXPECT_TRUE(Overlap(cell, bars[t]));
                EXPECT_EQ(
                    map::SectorAt(layout, cell.X + cell.Width / 2.0, cell.Y + cell.Height / 2.0),
                    s);
            }
            for (std::size_t u = 0; u < t; ++u) {
                const auto [cu, hu] = c.places[u];
                const auto [ct, ht] = c.places[t];
                EXPECT_FALSE(Overlap(bars[u], bars[t])) << "and track " << u;
                EXPECT_EQ(bars[u].Y == bars[t].Y, hu == ht) << "and track " << u;
                if (cu != ct) {
                    EXPECT_EQ(bars[u].X < bars[t].X, cu < ct) << "and track " << u;
                } else if (hu == ht) {
                    EXPECT_LT(bars[u].X, bars[t].X) << "and track " << u;
                }
            }
        }
    }
}

// A cell holds its top and left edges but not its bottom and right ones, so that the
// line between two cells belongs to one of them at most.
TEST(DiskMap, APointOnACellsBottomOrRightEdgeLiesOutsideIt) {
    const map::Rect rect{10, 20, 9, 5};
    const struct {
        double x, y;
        bool inside;
    } points[] = {
        {10, 20, true},   {18.9, 24.9, true}, {19, 20, false},    {10, 25, false},
        {9.9, 22, false}, {14, 19.9, false},  {18.99, 25, false}, {19, 24.99, false},
    };
    for (const auto& p : points) EXPECT_EQ(rect.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;

    // Down a column, each whole point finds the cell that covers it by that rule, or none.
    const DiskModel disk = Regular(2, 1, 9);
    const map::MapLayout layout = map::LayOut(disk);
    for (std::size_t t = 0; t < layout.TrackBars.size(); ++t) {
        const map::Rect& bar = layout.TrackBars[t];
        for (const int x : {bar.X, bar.X + bar.Width - 1, bar.X + bar.Width}) {
            for (int y = bar.Y - 1; y <= bar.Y + bar.Height; ++y) {
                std::optional<std::size_t> covering;
                for (std::size_t s = 0; s < layout.SectorCells.size(); ++s) {
                    const map::Rect& cell = layout.SectorCells[s];
                    if (x >= cell.X && x < cell.X + cell.Width && y >= cell.Y &&
                        y < cell.Y + cell.Height)
                        covering = s;
                }
                EXPECT_EQ(map::SectorAt(layout, x, y), covering) << x << "," << y;
            }
            const bool inBar = x < bar.X + bar.Width;
            EXPECT_EQ(map::TrackAt(layout, x, bar.Y + bar.Height), std::nullopt);
            EXPECT_EQ(map::TrackAt(layout, x, bar.Y + bar.Height - 1),
                      inBar ? std::optional<std::size_t>(t) : std::nullopt);
        }
    }
}

namespace {

class MappingWindow : public RecordingWindow {
  public:
    bool IsMapWanted() const override { return true; }
};

} // namespace

// A few bytes can claim hundreds of thousands of sectors: the map of a drop is bounded as
// its other outputs are. Past the bound it is not written, and the drop says so.
TEST(DiskMap, AMapPastTheBoundOfTheOutputsIsNotWritten) {
    for (const std::size_t sectors : {std::size_t{255}, std::size_t{300000}}) {
        SCOPED_TRACE(sectors);
        TempFolder folder;
        const std::string name = folder.File("crafted.fdi");
        WriteBytes(name, "FDI" + std::string(61, '\0'));
        const auto formats = sectorscope::testing::StandInFormats(
            [sectors](DropContext& context) {
                DiskModel& disk = context.Result.Disk;
                disk.Begin(context.FileName, "fdi");
                for (std::size_t i = 0; i < sectors; ++i) {
                    if (i % 255 == 0) disk.AddTrack(static_cast<std::uint16_t>(i / 255), 0, 0, 0);
                    // Every state at once: the longest text a cell carries.
                    DiskSector sector{0, 0, static_cast<std::uint8_t>(i % 255), 2};
                    sector.States = 0x1FF;
                    disk.AddSector(sector);
                }
            },
            {}, {});
        MappingWindow window;
        const DropResult result = FormDropFiles(window, {name}, formats);
        ASSERT_EQ(result.Disk.Sectors().size(), sectors);
        const bool over = map::RenderSvg(result.Disk).size() > OutputLimit(64);
        EXPECT_EQ(over, sectors > 255);
        EXPECT_EQ(common::FileExists(folder.File("crafted.svg")), !over);
        EXPECT_EQ(result.Map.empty(), over);
        const auto& messages = window.messages;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string(MapTooLarge)),
                  over ? 1 : 0);
    }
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
