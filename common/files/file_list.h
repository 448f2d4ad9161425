// The files of a disk as a window lists them, the same in every toolkit and both programs: the
// columns and their texts, sorting, the selection and how keys, typing and clicks move it, which
// rows are in sight, and what each sector of the disk is to its file system. A window only
// draws what this says and hands it its events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue.h"

namespace common::files {

enum class ListColumn : std::uint8_t { Name, Type, Size, Verdict };
inline constexpr std::size_t ListColumns = 4;

inline constexpr std::size_t NoRow = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t NoFile = std::numeric_limits<std::size_t>::max();

// What a sector is to the disk's file system.
enum class SectorUse : std::uint8_t { NoFileSystem, File, Directory, Free };
struct SectorRole {
    SectorUse Use = SectorUse::NoFileSystem;
    // The file that holds it (an index in the catalogue), for SectorUse::File.
    std::size_t File = NoFile;
};

enum class ListKey : std::uint8_t { Up, Down, PageUp, PageDown, Home, End, Enter };

// What an event asks of the window besides drawing the list anew.
enum class ListAction : std::uint8_t {
    None,     // nothing changed
    Scrolled, // the rows in sight changed, the selection did not
    Sorted,   // the order of the rows changed
    Selected, // the user chose another file (or none)
    Save,     // the user asked to save the selected file
};

// Typed characters within this many milliseconds of each other make one name's start.
inline constexpr std::uint64_t TypeAheadMilliseconds = 1000;

// The list's place on the screen in pixels: a row of column titles, then rows of one height.
struct ListGeometry {
    int HeaderHeight = 0;
    int RowHeight = 1;
    // Of the whole list, titles included.
    int Width = 0;
    int Height = 0;
    // The columns' left edges and, last, the right end of the last one.
    std::array<int, ListColumns + 1> Edges{};

    // Rows wholly in sight; at least one.
    std::size_t Rows() const;
    // The top of a row's place, `top` being the first row shown.
    int RowY(std::size_t top, std::size_t row) const;
    std::optional<ListColumn> ColumnAt(int x) const;
};

// The columns side by side: each but the name as wide as `wanted` says, the name the rest,
// never narrower than `minimumName`.
std::array<int, ListColumns + 1> ColumnEdges(const std::array<int, ListColumns>& wanted, int width,
                                             int minimumName);

class FileList {
  public:
    // The catalogue of a volume, in directory order, nothing selected. The volume is not
    // owned: it must outlive what is shown (until the next Show, ShowNote or Clear).
    void Show(const Volume& volume, Catalogue catalogue);
    // No catalogue, and why (a disk whose bytes were not kept).
    void ShowNote(std::string note);
    // Nothing at all: no disk.
    void Clear();

    bool HasCatalogue() const { return volume_ != nullptr; }
    const Catalogue& Files() const { return catalogue_; }
    const Volume* ShownVolume() const { return volume_; }

    // Above the list: the file system and label, the totals, the first warnings; the one line
    // of a disk without a file system; or the note.
    std::vector<std::string> HeadLines() const;
    // Every warning, for a tip over the head.
    std::string HeadTip() const;

    std::size_t RowCount() const { return order_.size(); }
    std::size_t FileOfRow(std::size_t row) const {
        return row < order_.size() ? order_[row] : NoFile;
    }
    std::size_t RowOfFile(std::size_t file) const {
        return file < rowOf_.size() ? rowOf_[file] : NoRow;
    }
    std::string Title(ListColumn column) const;
    std::string Cell(std::size_t row, ListColumn column) const;
    static bool RightAligned(ListColumn column) { return column == ListColumn::Size; }
    // The longest text of a column, its title included: a window measures its width by it.
    const std::string& WidestText(ListColumn column) const {
        return widest_[static_cast<std::size_t>(column)];
    }
    // What a row's tip says: its size, the sectors it lies in and its verdict, naming each
    // troubled sector with its report line.
    std::string Tip(std::size_t row) const;
    // One line of a file: its name and verdict ("game.B: damaged: 0/0/6 CRC error (line 7)").
    std::string Summary(std::size_t file) const;

    // The same column again sorts the other way; the selected file stays selected.
    void SortBy(ListColumn column);
    std::optional<ListColumn> SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }

    // The rows wholly in sight: a window tells it whenever its size changes.
    void SetRowsInSight(std::size_t rows);
    std::size_t RowsInSight() const { return rows_; }
    std::size_t Top() const { return top_; }
    // Clamped so that the last row ends the view at most. True when the view moved.
    bool ScrollTo(std::size_t top);
    // The rows a view of that geometry draws, partly seen ones included: [first, last).
    std::pair<std::size_t, std::size_t> RowsToDraw(const ListGeometry& geometry) const;

    std::size_t SelectedRow() const { return RowOfFile(selected_); }
    std::size_t SelectedFile() const { return selected_; }
    // Brings the row into sight; NoRow selects nothing. True when the selection changed.
    bool SelectRow(std::size_t row);
    bool SelectFile(std::size_t file) { return SelectRow(RowOfFile(file)); }

    // Arrows, pages, Home and End move the selection; Enter asks to save the selected file.
    ListAction Key(ListKey key);
    // Type-ahead: the next row whose name starts with what was typed; the same letter again
    // goes on to the next name with it. `milliseconds` is the time of the key, from any start.
    ListAction Type(char32_t character, std::uint64_t milliseconds);
    // A click on a title sorts by its column, on a row selects it; a double click on a row
    // asks to save it.
    ListAction Click(const ListGeometry& geometry, int x, int y, bool twice);
    // The file a point of the list shows, or none.
    std::size_t FileAt(const ListGeometry& geometry, int x, int y) const;

    // Whether the file can be saved as a file: not a folder.
    bool Saveable(std::size_t file) const;

    SectorRole RoleOf(std::uint32_t sector) const;
    // "Sector 0/1/9: directory", "... free", "... NAME.EXT".
    std::string RoleText(std::uint32_t sector) const;
    // The sectors a file's bytes come from, each once, in file order.
    std::vector<std::uint32_t> SectorsOf(std::size_t file) const;
    // The sector a file leads to in the report: its first troubled one, or else its first;
    // NoSector where it has none in the image.
    std::uint32_t LeadSector(std::size_t file) const;

  private:
    void Reset();
    void Order();
    void MeasureColumns();
    std::string VerdictCell(const CatalogueFile& file) const;
    std::string VerdictText(const CatalogueFile& file) const;
    bool Matches(std::size_t row, const std::string& start) const;

    const Volume* volume_ = nullptr;
    Catalogue catalogue_;
    std::string note_;
    // Row to file, and file to row.
    std::vector<std::size_t> order_;
    std::vector<std::size_t> rowOf_;
    std::array<std::string, ListColumns> widest_;
    std::optional<ListColumn> sortColumn_;
    bool descending_ = false;
    bool users_ = false; // CP/M: the type column shows the user
    std::size_t selected_ = NoFile;
    std::size_t top_ = 0;
    std::size_t rows_ = 1;
    // By sector: a file's index, or one of the marks below.
    std::vector<std::size_t> owners_;
    std::string typed_;
    std::uint64_t typedAt_ = 0;
};

} // namespace common::files
