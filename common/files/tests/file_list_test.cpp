/*
 * Drives the file list without a window: a volume and its catalogue go in through Show, and rows,
 * texts and actions are read back. Files are known by their index in the catalogue and rows by
 * their place on the screen; sorting changes the mapping between them, and the selection stays
 * with the file. Keys, typed letters and clicks change the selection or the scroll position, and
 * keys and clicks return what the caller has to do next. The later tests go the other way, from a
 * sector to the file that uses it and back. SmallDisk supplies the entries for nearly all of this.
 */
#include "common/files/file_list.h"

#include <gtest/gtest.h>

namespace common::files {
namespace {

// One track of ten 128-byte sectors: 0 the directory, 5 failed its CRC, 9 free. The files
// cover every kind of entry the list tells apart.
struct SmallDisk {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(10 * 128, 0xE5);
    Volume volume;
    Catalogue catalogue;

    SmallDisk() {
        volume.AddTrack(0, 0);
        for (std::uint8_t r = 1; r <= 10; ++r) {
            VolumeSector s;
            s.R = r;
            s.Line = 100u + r;
            // A view into bytes, not a copy, so bytes must not be resized afterwards. Number r
            // starts at (r - 1) * 128: number 6, the one with the CRC error, is sector 5 and
            // starts at byte 640.
            s.Data = std::span(bytes).subspan((r - 1) * 128u, 128);
            if (r == 6) s.Trouble = TroubleCrc;
            volume.AddSector(s);
        }
        catalogue.System = "TR-DOS";
        catalogue.Label = "DISK";
        catalogue.FreeBytes = 128;
        catalogue.DirectorySectors = {0};
        Add("README.TXT", {{1, 0, 128}, {2, 0, 128}, {3, 0, 44}});
        Add("game.B", {{4, 0, 128}, {5, 0, 72}}).Type = "B";
        Add("Zeta", {{6, 0, 10}});
        // Shares sector 6 with Zeta, as happens when a deleted file's space is used again.
        Add("alpha", {{6, 0, 128}, {7, 0, 128}}).Deleted = true;
        Add("DOCS", {{8, 0, 128}}).Folder = true;
        // The first piece is nowhere in the image, and the second lies in README.TXT's last
        // sector, right after its 44 bytes. One entry thus covers both a gap and a shared sector.
        Add("missing", {{NoSector, 0, 128}, {3, 44, 20}});
        // Comes last because the verdicts depend on the pieces and on the sectors' trouble, which
        // have to be complete by then.
        Judge(volume, catalogue);
    }

    // The size is the sum of the pieces, missing ones included, and must be added up before they
    // are moved away. The reference returned is good until the next Add, which may move the
    // entries in memory.
    CatalogueFile& Add(std::string name, std::vector<FilePiece> pieces) {
        CatalogueFile& file = catalogue.Files.emplace_back();
        file.Name = std::move(name);
        for (const auto& piece : pieces) file.Size += piece.Length;
        file.Pieces = std::move(pieces);
        return file;
    }
};

// Reads the names through the cells, and so in the order shown rather than in that of the
// directory.
std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < list.RowCount(); ++row)
        names.push_back(list.Cell(row, ListColumn::Name));
    return names;
}

TEST(FileList, CellsTitlesAndWidestTexts) {
    SmallDisk disk;
    FileList list;
    list.Show(disk.volume, disk.catalogue);
    ASSERT_EQ(list.RowCount(), 6u);
    // Rows start out in directory order. A deleted entry says so in place of a verdict.
    const std::vector<std::array<std::string, 4>> rows = {
        {"README.TXT", "", "300", "intact"}, {"game.B", "B", "200", "damaged"},
        {"Zeta", "", "10", "intact"},        {"alpha", "", "256", "deleted"},
        {"DOCS", "", "128", "intact"},       {"missing", "", "148", "incomplete"},
    };
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t c = 0; c < ListColumns; ++c)
            EXPECT_EQ(list.Cell(row, static_cast<ListColumn>(c)), rows[row][c]) << row << c;
    EXPECT_EQ(list.Title(ListColumn::Type), "Type");
    EXPECT_EQ(list.WidestText(ListColumn::Name), "README.TXT");
    EXPECT_EQ(list.WidestText(ListColumn::Verdict), "incomplete");
    // The title counts as well: "Size" is wider than "300", and a column fitted to its cells alone
    // would cut it off.
    EXPECT_EQ(list.WidestText(ListColumn::Size), "Size");

    // CP/M: the column names users, as the console's listing does.
    Catalogue cpm;
    cpm.System = "CP/M 2.2 (Korvet)";
    cpm.Files.resize(1);
    cpm.Files[0].Name = "PIP.COM";
    cpm.Files[0].User = 3;
    list.Show(disk.volume, cpm);
    EXPECT_EQ(list.Title(ListColumn::Type), "User");
    EXPECT_EQ(list.Cell(0, ListColumn::Type), "user 3");
}

TEST(FileList, HeadLinesSayWhatTheDiskHolds) {
    SmallDisk disk;
    FileList list;
    // Three states have to be told apart: nothing shown yet, a note in place of a catalogue, and a
    // catalogue in which no file system was found.
    EXPECT_TRUE(list.HeadLines().empty());
    list.ShowNote("No files read: drop the image again");
    EXPECT_EQ(list.HeadLines(), std::vector<std::string>{"No files read: drop the image again"});
    EXPECT_FALSE(list.HasCatalogue());

    list.Show(disk.volume, Catalogue{});
    EXPECT_EQ(list.HeadLines(), std::vector<std::string>{"No file system recognised"});
    EXPECT_EQ(list.RoleOf(3).Use, SectorUse::NoFileSystem);

    // Two warnings are named; a third is too, rather than "1 warning more".
    for (const int warnings : {3, 5}) {
        Catalogue catalogue = disk.catalogue;
        for (int i = 0; i < warnings; ++i)
            catalogue.Warnings.push_back("block " + std::to_string(i) + " used twice");
        list.Show(disk.volume, catalogue);
        const auto lines = list.HeadLines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "TR-DOS, label \"DISK\"");
        // The folder and the deleted entry are left out of the files and their bytes: 300 + 200 +
        // 10 + 148 = 658. Damaged and incomplete files are counted among the 4.
        EXPECT_EQ(lines[1], "4 files, 1 damaged, 1 incomplete, 1 deleted: 658 bytes; "
                            "128 bytes free");
        EXPECT_EQ(lines[2], "Warning: block 0 used twice");
        if (warnings == 3) {
            // Either way there are five lines: two about the disk, then three warnings, or two
            // warnings and a line for the rest.
            EXPECT_EQ(lines.size(), 5u);
            EXPECT_EQ(lines[4], "Warning: block 2 used twice");
        } else {
            EXPECT_EQ(lines.back(), "and 3 warnings more");
        }
        const std::string tip = list.HeadTip();
        // The tip holds all the warnings, one to a line, so it has one line break fewer than
        // warnings.
        EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), warnings - 1);
    }
}

TEST(FileList, SortingKeepsTiesInDirectoryOrderAndTheSelection) {
    SmallDisk disk;
    disk.catalogue.Files[2].Size = 300; // ties with README.TXT
    FileList list;
    list.Show(disk.volume, disk.catalogue);
    list.SelectFile(1);
    struct Case {
        ListColumn column;
        bool descending;
        std::vector<std::string> names;
    } cases[] = {
        {ListColumn::Name, false, {"alpha", "DOCS", "game.B", "missing", "README.TXT", "Zeta"}},
        {ListColumn::Name, true, {"Zeta", "README.TXT", "missing", "game.B", "DOCS", "alpha"}},
        {ListColumn::Size, false, {"DOCS", "missing", "game.B", "alpha", "README.TXT", "Zeta"}},
        {ListColumn::Size, true, {"README.TXT", "Zeta", "alpha", "game.B", "missing", "DOCS"}},
        {ListColumn::Verdict, false, {"README.TXT", "Zeta", "DOCS", "game.B", "missing", "alpha"}},
        {ListColumn::Type, false, {"README.TXT", "Zeta", "alpha", "DOCS", "missing", "game.B"}},
    };
    for (const auto& c : cases) {
        // Sorting by a new column is ascending; the same one again turns it round.
        if (list.SortColumn() != c.column) list.SortBy(c.column);
        if (list.SortDescending() != c.descending) list.SortBy(c.column);
        ASSERT_EQ(list.SortDescending(), c.descending);
        EXPECT_EQ(Names(list), c.names) << static_cast<int>(c.column) << c.descending;
        // The selected file stays the same while its row moves with the order.
        EXPECT_EQ(list.SelectedFile(), 1u);
        EXPECT_EQ(list.Cell(list.SelectedRow(), ListColumn::Name), "game.B");
        for (std::size_t row = 0; row < list.RowCount(); ++row)
            EXPECT_EQ(list.RowOfFile(list.FileOfRow(row)), row);
    }
}

// A list of 100 rows, 10 in sight.
FileList LongList(const SmallDisk& disk, Catalogue& catalogue) {
    catalogue = disk.catalogue;
    // Appends copies of README.TXT to the six entries already there; those keep their flags, so
    // entry 4 is still a folder.
    catalogue.Files.resize(100, disk.catalogue.Files[0]);
    // Counting from 1000 gives all the names four digits, so that their order as text is also
    // their order as numbers.
    for (std::size_t i = 0; i < 100; ++i) catalogue.Files[i].Name = "F" + std::to_string(1000 + i);
    FileList list;
    list.Show(disk.volume, catalogue);
    list.SetRowsInSight(10);
    return list;
}

TEST(FileList, KeysMoveTheSelectionAndKeepItInSight) {
    SmallDisk disk;
    Catalogue catalogue;
    struct Case {
        std::size_t from; // NoRow: nothing selected
        ListKey key;
        std::size_t to;
        ListAction action;
    } cases[] = {
        {NoRow, ListKey::Down, 0, ListAction::Selected},
        {NoRow, ListKey::Up, 0, ListAction::Selected},
        {NoRow, ListKey::End, 99, ListAction::Selected},
        {NoRow, ListKey::Enter, NoRow, ListAction::None},
        {5, ListKey::Down, 6, ListAction::Selected},
        {5, ListKey::Up, 4, ListAction::Selected},
        {0, ListKey::Up, 0, ListAction::None},
        {99, ListKey::Down, 99, ListAction::None},
        {5, ListKey::PageDown, 14, ListAction::Selected},
        {95, ListKey::PageDown, 99, ListAction::Selected},
        {20, ListKey::PageUp, 11, ListAction::Selected},
        {3, ListKey::PageUp, 0, ListAction::Selected},
        {50, ListKey::Home, 0, ListAction::Selected},
        {50, ListKey::End, 99, ListAction::Selected},
        {50, ListKey::Enter, 50, ListAction::Save},
    };
    for (const auto& c : cases) {
        FileList list = LongList(disk, catalogue);
        list.SelectRow(c.from);
        EXPECT_EQ(list.Key(c.key), c.action) << c.from << " key " << static_cast<int>(c.key);
        EXPECT_EQ(list.SelectedRow(), c.to) << c.from << " key " << static_cast<int>(c.key);
        if (c.to != NoRow) {
            // The selected row must lie in the half-open range from Top to Top plus the rows in
            // sight.
            EXPECT_LE(list.Top(), c.to);
            EXPECT_LT(c.to, list.Top() + list.RowsInSight());
        }
    }

    // Scrolled away from the selection, a key that keeps it brings it back into sight.
    FileList list = LongList(disk, catalogue);
    list.SelectRow(0);
    list.ScrollTo(50);
    EXPECT_EQ(list.Key(ListKey::Up), ListAction::Scrolled);
    EXPECT_EQ(list.Top(), 0u);
    EXPECT_TRUE(list.ScrollTo(500)); // at most to the last page
    // The last page starts at 100 - 10 = 90. Asking for 95 afterwards is held to the same 90, so
    // nothing moves and the result is false.
    EXPECT_EQ(list.Top(), 90u);
    EXPECT_FALSE(list.ScrollTo(95));

    // Enter saves files, not folders; nothing happens in an empty list.
    list.Show(disk.volume, disk.catalogue);
    // Entry 4 is the folder DOCS.
    list.SelectFile(4);
    EXPECT_EQ(list.Key(ListKey::Enter), ListAction::None);
    list.Show(disk.volume, Catalogue{});
    EXPECT_EQ(list.Key(ListKey::Down), ListAction::None);
}

TEST(FileList, TypingFindsNamesByTheirStart) {
    SmallDisk disk;
    Catalogue catalogue = disk.catalogue;
    for (const char* name : {"GAMES", "Graph", "gate"}) catalogue.Files.emplace_back().Name = name;
    FileList list;
    list.Show(disk.volume, catalogue);
    // Rows: README.TXT game.B Zeta alpha DOCS missing GAMES Graph gate.
    struct Step {
        char32_t typed;
        std::uint64_t at;
        std::string selected;
    } steps[] = {
        {'g', 0, "game.B"},          // the first name with it
        {'g', 100, "GAMES"},         // the same letter again: the next one
        {'g', 200, "Graph"},         //
        {'g', 300, "gate"},          //
        {'g', 400, "game.B"},        // round again
        {'z', 2000, "Zeta"},         // a pause starts a new name
        {'g', 4000, "GAMES"},        // from the selected row on
        {'a', 4100, "GAMES"},        // "ga" still fits the selected name
        {'t', 4200, "gate"},         // "gat"
        {'x', 4300, "gate"},         // "gatx" fits none: the selection stays
        {'R', 6000, "README.TXT"},   // letter case does not matter
        {0x439, 8000, "README.TXT"}, // nothing but ASCII is in a name
    };
    for (const auto& step : steps) {
        list.Type(step.typed, step.at);
        // Must stop the test here, as Cell is asked for the selected row next.
        ASSERT_NE(list.SelectedRow(), NoRow);
        EXPECT_EQ(list.Cell(list.SelectedRow(), ListColumn::Name), step.selected)
            << "at " << step.at;
    }
}

TEST(FileList, ClicksAndTheRowsInSight) {
    SmallDisk disk;
    Catalogue catalogue;
    FileList list = LongList(disk, catalogue);
    ListGeometry geometry;
    geometry.HeaderHeight = 20;
    geometry.RowHeight = 16;
    geometry.Width = 300;
    geometry.Height = 20 + 16 * 10 + 5; // ten rows and part of one more
    // The name column has no width of its own and takes what the others leave: 300 - (40 + 60 +
    // 80) = 120.
    geometry.Edges = ColumnEdges({0, 40, 60, 80}, 300, 50);
    EXPECT_EQ(geometry.Edges, (std::array<int, 5>{0, 120, 160, 220, 300}));
    // Whole rows alone count here, as paging and scrolling go by them: 165 pixels below the header
    // make ten rows of 16, with 5 pixels over.
    EXPECT_EQ(geometry.Rows(), 10u);
    list.SetRowsInSight(geometry.Rows());
    list.ScrollTo(30);
    // The end is one past the last row to draw. The part row at the bottom is drawn too, hence 41
    // and not 40, but at the end of the list there is no row 100 to draw.
    EXPECT_EQ(list.RowsToDraw(geometry), (std::pair<std::size_t, std::size_t>{30, 41}));
    list.ScrollTo(90);
    EXPECT_EQ(list.RowsToDraw(geometry), (std::pair<std::size_t, std::size_t>{90, 100}));

    // A row's first and last pixel; below the last row and outside, nothing.
    EXPECT_EQ(list.Click(geometry, 5, 20, false), ListAction::Selected);
    EXPECT_EQ(list.SelectedRow(), 90u);
    // Pixel 67 is 47 below the header, and 47 / 16 is 2, the third row in sight: 90 + 2 = 92. One
    // pixel further would be row 93.
    EXPECT_EQ(list.Click(geometry, 299, 20 + 16 * 3 - 1, false), ListAction::Selected);
    EXPECT_EQ(list.SelectedRow(), 92u);
    // A click on the row already selected changes nothing and returns None; with the last argument
    // true the same spot saves the file.
    EXPECT_EQ(list.Click(geometry, 5, 20 + 16 * 3 - 1, false), ListAction::None);
    EXPECT_EQ(list.Click(geometry, 5, 20 + 16 * 3 - 1, true), ListAction::Save);
    EXPECT_EQ(list.Click(geometry, 300, 30, false), ListAction::None);
    EXPECT_EQ(geometry.RowY(list.Top(), 92), 20 + 2 * 16);
    // Pixel 19 is the last one of the header, which belongs to no file.
    EXPECT_EQ(list.FileAt(geometry, 10, 19), NoFile);

    // A title sorts by its column, the same one again the other way; the selection stays.
    EXPECT_EQ(list.Click(geometry, 130, 5, false), ListAction::Sorted);
    EXPECT_EQ(list.SortColumn(), ListColumn::Type);
    EXPECT_EQ(list.Click(geometry, 5, 5, false), ListAction::Sorted);
    EXPECT_EQ(list.Click(geometry, 5, 5, false), ListAction::Sorted);
    EXPECT_EQ(list.SortColumn(), ListColumn::Name);
    EXPECT_TRUE(list.SortDescending());
    EXPECT_EQ(list.Cell(0, ListColumn::Name), "F1099");
    EXPECT_EQ(list.Cell(list.SelectedRow(), ListColumn::Name), "F1092");
    // In falling order F1092 moves from near the end up to row 7, so the list has to scroll for it
    // to stay in sight.
    EXPECT_LE(list.Top(), list.SelectedRow());
    EXPECT_LT(list.SelectedRow(), list.Top() + 10);

    // A narrow list keeps some room for names.
    EXPECT_EQ(ColumnEdges({0, 40, 60, 80}, 100, 50)[1], 50);
}

TEST(FileList, EverySectorHasItsRoleAndEveryFileItsSectors) {
    SmallDisk disk;
    FileList list;
    list.Show(disk.volume, disk.catalogue);
    struct Case {
        std::uint32_t sector;
        SectorUse use;
        std::size_t file;
        std::string text;
    } cases[] = {
        {0, SectorUse::Directory, NoFile, "Sector 0/0/1: directory"},
        {2, SectorUse::File, 0, "Sector 0/0/3: README.TXT"},
        {3, SectorUse::File, 0, "Sector 0/0/4: README.TXT"}, // "missing" shares it
        {5, SectorUse::File, 1, "Sector 0/0/6: game.B"},
        {6, SectorUse::File, 2, "Sector 0/0/7: Zeta"}, // not the deleted entry's
        {7, SectorUse::File, 3, "Sector 0/0/8: alpha"},
        {8, SectorUse::File, 4, "Sector 0/0/9: DOCS"},
        {9, SectorUse::Free, NoFile, "Sector 0/0/10: free"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.RoleOf(c.sector).Use, c.use) << c.sector;
        EXPECT_EQ(list.RoleOf(c.sector).File, c.file) << c.sector;
        EXPECT_EQ(list.RoleText(c.sector), c.text);
    }
    // A number past the end of the volume is answered, not refused: it counts as free and has no
    // text.
    EXPECT_EQ(list.RoleOf(50).Use, SectorUse::Free);
    EXPECT_EQ(list.RoleText(50), "");

    EXPECT_EQ(list.SectorsOf(0), (std::vector<std::uint32_t>{1, 2, 3}));
    // The piece that is not in the image has no sector to name, so one is left.
    EXPECT_EQ(list.SectorsOf(5), (std::vector<std::uint32_t>{3}));
    // The lead sector is the file's first one, unless one of its sectors has trouble; then it is
    // that one, even if it comes later.
    EXPECT_EQ(list.LeadSector(0), 1u);
    EXPECT_EQ(list.LeadSector(1), 5u); // the troubled one
    EXPECT_EQ(list.LeadSector(5), 3u);
    disk.catalogue.Files[5].Pieces = {{NoSector, 0, 10}};
    list.Show(disk.volume, disk.catalogue);
    EXPECT_EQ(list.LeadSector(5), NoSector);
    EXPECT_TRUE(list.SectorsOf(5).empty());
}

TEST(FileList, TipsNameTheTroubledSectors) {
    SmallDisk disk;
    FileList list;
    list.Show(disk.volume, disk.catalogue);
    EXPECT_EQ(list.Tip(0), "README.TXT: 300 bytes in 3 sectors\nintact");
    EXPECT_EQ(list.Tip(1), "game.B: 200 bytes in 2 sectors\ndamaged: 0/0/6 CRC error (line 107)");
    // Counts the sectors that exist, not the pieces, and with a single one the word is in the
    // singular.
    EXPECT_EQ(list.Tip(5),
              "missing: 148 bytes in 1 sector\nincomplete: 128 bytes not in the image");
    EXPECT_NE(list.Tip(3).find("deleted entry"), std::string::npos);
    // One past the last file: the answer is an empty tip, not an error.
    EXPECT_EQ(list.Tip(6), "");
}

} // namespace
} // namespace common::files
