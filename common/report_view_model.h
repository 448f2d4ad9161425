// What a report view that draws only the lines in sight keeps apart from its toolkit: the lines
// as they are shown (UTF-16, see view_text.h), the caret and the selection, and how keys move
// them. A line's column is a UTF-16 unit; a caret never stands inside a surrogate pair.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

class ReportBuffer;

struct TextPlace {
    std::size_t Line = 0;
    std::size_t Column = 0;
    friend auto operator<=>(const TextPlace&, const TextPlace&) = default;
};

enum class CaretMove {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    PageUp,
    PageDown,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
};

// The keys a report view acts on, as both toolkits know them.
enum class ViewKey { Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, A, C };

// What a key asks of the view besides what it did to the model.
enum class KeyOutcome {
    NotMine,    // the toolkit's default handling may have it
    Nothing,    // taken, nothing changed
    CaretMoved, // bring the caret into sight, draw anew, tell its line
    CopyAsked,  // the selection to the clipboard
};

// What the context menu of a read-only text view offers; the words are each toolkit's.
enum class ViewCommand { Copy, SelectAll };
struct MenuEntry {
    ViewCommand Command;
    bool Enabled;
    bool SeparatorBefore;
};

// Where a view of fixed-size cells shows the lines: the first line and column in sight, a
// cell's size, and where the first cell's corner lies in the view.
struct ViewGrid {
    std::size_t Top = 0, Left = 0;
    int LineHeight = 16, CellWidth = 8;
    int MarginX = 0, MarginY = 0;
};

class ReportViewModel {
  public:
    ReportViewModel();

    // One empty line, the caret at the start: an empty report is shown so.
    void Clear();
    // Lines [first, Count()) of the report, after those held; the caret stays.
    void Append(const ReportBuffer& report, std::size_t first);
    void AppendLine(std::u16string_view line);

    // At least one.
    std::size_t LineCount() const { return starts_.size() - 1; }
    std::u16string_view Line(std::size_t index) const {
        return std::u16string_view(text_).substr(starts_[index],
                                                 starts_[index + 1] - starts_[index]);
    }
    std::size_t LongestLine() const { return longest_; }
    // What a view `columns` wide, scrolled to `left`, draws of a line: [first, first + count),
    // with room for a character cut at the right edge; a pair cut at the left edge is whole.
    std::pair<std::size_t, std::size_t> ShownPart(std::size_t line, std::size_t left,
                                                  std::size_t columns) const;
    // The selected columns of a line, [first, last); a selected line break is one column past
    // the line's end. first == last when none is selected.
    std::pair<std::size_t, std::size_t> SelectedColumns(std::size_t line) const;

    // The text as an edit control counts it: the lines joined by CR LF.
    std::int64_t TextLength() const;
    std::int64_t Offset(TextPlace place) const;
    // Any offset past the text is its end.
    TextPlace PlaceAt(std::int64_t offset) const;
    std::u16string Text() const;

    TextPlace Caret() const { return caret_; }
    TextPlace Anchor() const { return anchor_; }
    // Start and end of the selection, in text order.
    std::pair<TextPlace, TextPlace> Selection() const;
    bool HasSelection() const { return caret_ != anchor_; }
    // Lines joined by CR LF.
    std::u16string SelectedText() const;

    // The nearest caret place to `place`; `extend` keeps the anchor.
    void SetCaret(TextPlace place, bool extend);
    // `page`: the lines a page moves.
    void Move(CaretMove move, bool extend, std::size_t page);
    void SelectAll();
    // The whole line, the caret at its end so that it stays on that line; clamped to the last.
    void SelectLine(std::size_t line);
    // The run of word or of blank characters at `place`.
    void SelectWord(TextPlace place);

    // A key pressed in a view `rows` lines high whose first line is `top`. A page moves the view
    // with the caret, as in an edit control: `top` follows, and the caret then needs no more.
    KeyOutcome PressKey(ViewKey key, bool control, bool shift, std::size_t rows, std::size_t& top);
    // Copy only while something is selected.
    std::array<MenuEntry, 2> MenuEntries() const;
    // The caret's line when it differs from the one last told, so that a view tells its
    // listener once for each line reached, whatever moved the caret.
    std::optional<std::size_t> CaretLineToTell();

  private:
    // The text's new end ends a line.
    void LineAdded();
    TextPlace Nearest(TextPlace place) const;
    TextPlace Stepped(TextPlace place, bool forward) const;
    TextPlace WordStepped(TextPlace place, bool forward) const;
    TextPlace LineMoved(std::size_t line) const;

    // All lines back to back; line i is [starts_[i], starts_[i + 1]).
    std::u16string text_;
    std::vector<std::size_t> starts_;
    bool empty_ = true; // the one line is the empty report's, which the first line replaces
    std::size_t longest_ = 0;
    TextPlace caret_;
    TextPlace anchor_;
    // Where Up and Down aim, kept over short lines.
    std::size_t goalColumn_ = 0;
    bool goalSet_ = false;
    std::size_t toldLine_ = SIZE_MAX;
};

// The place between characters nearest to a view point, or with `nearestEdge` false the one
// before the character under it. Rows above the view count back from its first line.
TextPlace PlaceAtPoint(const ViewGrid& grid, int x, int y, bool nearestEdge);

// The first line to show, of `rows` shown, that keeps `line` in sight with as little
// movement from `first` as can be; the same holds for columns.
std::size_t FirstInSight(std::size_t first, std::size_t rows, std::size_t line);

} // namespace common
