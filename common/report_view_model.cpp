#include "report_view_model.h"

#include <algorithm>

#include "report_text.h"
#include "view_text.h"

namespace common {

namespace {

// Lines joined by CR LF, as edit controls and the clipboard have text.
constexpr std::int64_t BreakLength = 2;

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

ReportViewModel::ReportViewModel() {
    Clear();
}

void ReportViewModel::Clear() {
    text_.clear();
    starts_.assign({0, 0});
    empty_ = true;
    longest_ = 0;
    caret_ = anchor_ = {};
    goalSet_ = false;
}

void ReportViewModel::Append(const ReportBuffer& report, std::size_t first) {
    if (first >= report.Count()) return;
    // UTF-16 takes no more units than the bytes; growing by doubling keeps line-by-line
    // appends linear.
    const auto lines = starts_.size() + (report.Count() - first);
    if (lines > starts_.capacity()) starts_.reserve(std::max(lines, 2 * starts_.capacity()));
    std::size_t units = text_.size();
    for (std::size_t i = first; i < report.Count(); ++i) units += report.Line(i).size();
    if (units > text_.capacity()) text_.reserve(std::max(units, 2 * text_.capacity()));
    for (std::size_t i = first; i < report.Count(); ++i) {
        AppendViewText(report.Line(i), text_);
        LineAdded();
    }
}

void ReportViewModel::AppendLine(std::u16string_view line) {
    text_.append(line);
    LineAdded();
}

void ReportViewModel::LineAdded() {
    const std::size_t start = empty_ ? 0 : starts_.back();
    if (empty_)
        starts_.back() = text_.size();
    else
        starts_.push_back(text_.size());
    empty_ = false;
    longest_ = std::max(longest_, text_.size() - start);
}

std::int64_t ReportViewModel::TextLength() const {
    return Offset({LineCount() - 1, Line(LineCount() - 1).size()});
}

std::int64_t ReportViewModel::Offset(TextPlace place) const {
    return static_cast<std::int64_t>(starts_[place.Line] + place.Column) +
           BreakLength * static_cast<std::int64_t>(place.Line);
}

TextPlace ReportViewModel::PlaceAt(std::int64_t offset) const {
    if (offset <= 0) return {};
    if (offset >= TextLength()) return {LineCount() - 1, Line(LineCount() - 1).size()};
    // The last line that starts at or before the offset.
    std::size_t low = 0, high = LineCount() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (Offset({middle, 0}) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    // An offset within a line break is the end of its line.
    return Nearest({low, static_cast<std::size_t>(offset - Offset({low, 0}))});
}

std::u16string ReportViewModel::Text() const {
    std::u16string text;
    text.reserve(static_cast<std::size_t>(TextLength()));
    for (std::size_t i = 0; i < LineCount(); ++i) {
        if (i > 0) text += u"\r\n";
        text += Line(i);
    }
    return text;
}

std::pair<TextPlace, TextPlace> ReportViewModel::Selection() const {
    return std::minmax(caret_, anchor_);
}

std::u16string ReportViewModel::SelectedText() const {
    const auto [start, end] = Selection();
    std::u16string text;
    for (std::size_t i = start.Line; i <= end.Line; ++i) {
        const std::u16string_view line = Line(i);
        const std::size_t from = i == start.Line ? start.Column : 0;
        const std::size_t to = i == end.Line ? end.Column : line.size();
        if (i > start.Line) text += u"\r\n";
        text += line.substr(from, to - from);
    }
    return text;
}

std::pair<std::size_t, std::size_t> ReportViewModel::ShownPart(std::size_t line, std::size_t left,
                                                               std::size_t columns) const {
    const std::u16string_view text = Line(line);
    std::size_t first = std::min(left, text.size());
    if (first > 0 && first < text.size() && IsLowSurrogate(text[first])) --first;
    return {first, std::min(text.size() - first, columns + 2)};
}

std::pair<std::size_t, std::size_t> ReportViewModel::SelectedColumns(std::size_t line) const {
    const auto [start, end] = Selection();
    if (start == end || line < start.Line || line > end.Line) return {0, 0};
    return {line == start.Line ? start.Column : 0,
            line == end.Line ? end.Column : Line(line).size() + 1};
}

TextPlace ReportViewModel::Nearest(TextPlace place) const {
    place.Line = std::min(place.Line, LineCount() - 1);
    const std::u16string_view line = Line(place.Line);
    place.Column = std::min(place.Column, line.size());
    if (place.Column > 0 && place.Column < line.size() && IsLowSurrogate(line[place.Column]))
        --place.Column;
    return place;
}

void ReportViewModel::SetCaret(TextPlace place, bool extend) {
    caret_ = Nearest(place);
    if (!extend) anchor_ = caret_;
    goalSet_ = false;
}

TextPlace ReportViewModel::Stepped(TextPlace place, bool forward) const {
    const std::u16string_view line = Line(place.Line);
    if (forward) {
        if (place.Column < line.size()) {
            ++place.Column;
            if (place.Column < line.size() && IsLowSurrogate(line[place.Column])) ++place.Column;
        } else if (place.Line + 1 < LineCount()) {
            place = {place.Line + 1, 0};
        }
    } else {
        if (place.Column > 0) {
            --place.Column;
            if (place.Column > 0 && IsLowSurrogate(line[place.Column])) --place.Column;
        } else if (place.Line > 0) {
            place = {place.Line - 1, Line(place.Line - 1).size()};
        }
    }
    return place;
}

// As edit controls move by words: forward past the word and the blanks after it, back past
// the blanks and the word before; a line's edge is a stop of its own.
TextPlace ReportViewModel::WordStepped(TextPlace place, bool forward) const {
    const std::u16string_view line = Line(place.Line);
    std::size_t column = place.Column;
    if (forward) {
        if (column == line.size()) return Stepped(place, true);
        while (column < line.size() && !IsBlank(line[column])) ++column;
        while (column < line.size() && IsBlank(line[column])) ++column;
    } else {
        if (column == 0) return Stepped(place, false);
        while (column > 0 && IsBlank(line[column - 1])) --column;
        while (column > 0 && !IsBlank(line[column - 1])) --column;
    }
    return {place.Line, column};
}

TextPlace ReportViewModel::LineMoved(std::size_t line) const {
    return Nearest({line, goalColumn_});
}

void ReportViewModel::Move(CaretMove move, bool extend, std::size_t page) {
    const auto [start, end] = Selection();
    const std::size_t last = LineCount() - 1;
    const bool vertical = move == CaretMove::Up || move == CaretMove::Down ||
                          move == CaretMove::PageUp || move == CaretMove::PageDown;
    if (vertical && !goalSet_) {
        goalColumn_ = caret_.Column;
        goalSet_ = true;
    }
    TextPlace to = caret_;
    switch (move) {
    case CaretMove::Left:
        // A selection collapses to its edge, as in edit controls.
        to = HasSelection() && !extend ? start : Stepped(caret_, false);
        break;
    case CaretMove::Right:
        to = HasSelection() && !extend ? end : Stepped(caret_, true);
        break;
    case CaretMove::WordLeft:
        to = WordStepped(caret_, false);
        break;
    case CaretMove::WordRight:
        to = WordStepped(caret_, true);
        break;
    case CaretMove::Up:
        to = LineMoved(caret_.Line == 0 ? 0 : caret_.Line - 1);
        break;
    case CaretMove::Down:
        to = LineMoved(std::min(caret_.Line + 1, last));
        break;
    case CaretMove::PageUp:
        to = LineMoved(caret_.Line - std::min(caret_.Line, std::max<std::size_t>(page, 1)));
        break;
    case CaretMove::PageDown:
        to =
            LineMoved(std::min(last, caret_.Line + std::min(last, std::max<std::size_t>(page, 1))));
        break;
    case CaretMove::LineStart:
        to = {caret_.Line, 0};
        break;
    case CaretMove::LineEnd:
        to = {caret_.Line, Line(caret_.Line).size()};
        break;
    case CaretMove::TextStart:
        to = {};
        break;
    case CaretMove::TextEnd:
        to = {last, Line(last).size()};
        break;
    }
    caret_ = to;
    if (!extend) anchor_ = caret_;
    if (!vertical) goalSet_ = false;
}

void ReportViewModel::SelectAll() {
    anchor_ = {};
    caret_ = {LineCount() - 1, Line(LineCount() - 1).size()};
    goalSet_ = false;
}

void ReportViewModel::SelectLine(std::size_t line) {
    line = std::min(line, LineCount() - 1);
    anchor_ = {line, 0};
    caret_ = {line, Line(line).size()};
    goalSet_ = false;
}

void ReportViewModel::SelectWord(TextPlace place) {
    place = Nearest(place);
    const std::u16string_view line = Line(place.Line);
    std::size_t from = place.Column, to = place.Column;
    if (to == line.size() && to > 0) --from;
    if (from < line.size()) {
        const bool blank = IsBlank(line[from]);
        while (from > 0 && IsBlank(line[from - 1]) == blank) --from;
        to = from;
        while (to < line.size() && IsBlank(line[to]) == blank) ++to;
    }
    anchor_ = {place.Line, from};
    caret_ = {place.Line, to};
    goalSet_ = false;
}

std::size_t FirstInSight(std::size_t first, std::size_t rows, std::size_t line) {
    rows = std::max<std::size_t>(rows, 1);
    if (line < first) return line;
    if (line >= first + rows) return line - rows + 1;
    return first;
}

KeyOutcome ReportViewModel::PressKey(ViewKey key, bool control, bool shift, std::size_t rows,
                                     std::size_t& top) {
    switch (key) {
    case ViewKey::Left:
        Move(control ? CaretMove::WordLeft : CaretMove::Left, shift, rows);
        break;
    case ViewKey::Right:
        Move(control ? CaretMove::WordRight : CaretMove::Right, shift, rows);
        break;
    case ViewKey::Up:
        Move(CaretMove::Up, shift, rows);
        break;
    case ViewKey::Down:
        Move(CaretMove::Down, shift, rows);
        break;
    case ViewKey::PageUp:
    case ViewKey::PageDown: {
        const std::size_t before = caret_.Line;
        Move(key == ViewKey::PageUp ? CaretMove::PageUp : CaretMove::PageDown, shift, rows);
        const std::size_t after = caret_.Line;
        top = after < before ? top - std::min(top, before - after) : top + (after - before);
        break;
    }
    case ViewKey::Home:
        Move(control ? CaretMove::TextStart : CaretMove::LineStart, shift, rows);
        break;
    case ViewKey::End:
        Move(control ? CaretMove::TextEnd : CaretMove::LineEnd, shift, rows);
        break;
    case ViewKey::A:
        if (!control) return KeyOutcome::NotMine;
        SelectAll();
        break;
    case ViewKey::C:
        return control ? KeyOutcome::CopyAsked : KeyOutcome::NotMine;
    case ViewKey::Insert:
        return control ? KeyOutcome::CopyAsked : KeyOutcome::Nothing;
    }
    return KeyOutcome::CaretMoved;
}

std::array<MenuEntry, 2> ReportViewModel::MenuEntries() const {
    return {MenuEntry{ViewCommand::Copy, HasSelection(), false},
            MenuEntry{ViewCommand::SelectAll, true, true}};
}

std::optional<std::size_t> ReportViewModel::CaretLineToTell() {
    if (caret_.Line == toldLine_) return std::nullopt;
    toldLine_ = caret_.Line;
    return toldLine_;
}

TextPlace PlaceAtPoint(const ViewGrid& grid, int x, int y, bool nearestEdge) {
    const int height = std::max(grid.LineHeight, 1), width = std::max(grid.CellWidth, 1);
    y -= grid.MarginY;
    const int row = y >= 0 ? y / height : -((-y + height - 1) / height);
    const auto line = static_cast<std::ptrdiff_t>(grid.Top) + row;
    const int column = std::max(0, (x - grid.MarginX + (nearestEdge ? width / 2 : 0)) / width);
    return {static_cast<std::size_t>(std::max<std::ptrdiff_t>(line, 0)),
            grid.Left + static_cast<std::size_t>(column)};
}

} // namespace common
