// The report view's lines, caret and selection, as keys, clicks and the report move them.
#include <gtest/gtest.h>

#include "common/report_text.h"
#include "common/report_view_model.h"

using namespace common;

namespace {

ReportViewModel Model(std::initializer_list<std::u16string_view> lines) {
    ReportViewModel model;
    for (const auto line : lines) model.AppendLine(line);
    return model;
}

} // namespace

TEST(ReportViewModel, HoldsTheReportAsShownAndCountsAsAnEditControl) {
    ReportBuffer report;
    report.Add("\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\r\na\rb\r\n");
    ReportViewModel model;
    EXPECT_EQ(model.LineCount(), 1u);
    EXPECT_EQ(model.Text(), u"");
    EXPECT_EQ(model.TextLength(), 0);
    model.Append(report, 0);
    EXPECT_EQ(model.Text(), u"Диск\r\na\u240Db\r\n");
    EXPECT_EQ(model.LineCount(), 3u);
    EXPECT_EQ(model.LongestLine(), 4u);
    EXPECT_EQ(model.TextLength(), static_cast<std::int64_t>(model.Text().size()));
    report.Add("more");
    model.Append(report, 3);
    EXPECT_EQ(model.Line(3), u"more");
    model.Clear();
    EXPECT_EQ(model.Text(), u"");
    EXPECT_EQ(model.LongestLine(), 0u);
    // The first line of a report replaces the empty one.
    model.AppendLine(u"");
    model.AppendLine(u"x");
    EXPECT_EQ(model.Text(), u"\r\nx");
}

TEST(ReportViewModel, OffsetsAndPlacesMatchTheJoinedText) {
    const auto model = Model({u"ab", u"", u"c\U0001F4BEd"});
    // "ab\r\n\r\nc??d": offset -> place, and back where it is a place of its own.
    struct Case {
        std::int64_t offset;
        TextPlace place;
    };
    const Case cases[] = {
        {-5, {0, 0}}, {0, {0, 0}},  {2, {0, 2}},
        {3, {0, 2}},                             // within a break: that line's end
        {4, {1, 0}},  {6, {2, 0}},  {8, {2, 1}}, // inside the pair: before it
        {9, {2, 3}},  {10, {2, 4}}, {INT64_MAX, {2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(model.PlaceAt(c.offset), c.place);
    }
    for (const TextPlace place : {TextPlace{0, 1}, TextPlace{1, 0}, TextPlace{2, 3}})
        EXPECT_EQ(model.PlaceAt(model.Offset(place)), place);
    EXPECT_EQ(model.TextLength(), 10);
}

TEST(ReportViewModel, KeysMoveTheCaretAsInAnEditControl) {
    const std::initializer_list<std::u16string_view> lines = {u"Track 0  Head 0", u"",
                                                              u"x\U0001F4BE", u"last line here"};
    struct Case {
        const char* name;
        TextPlace from;
        CaretMove move;
        TextPlace to;
    };
    const Case cases[] = {
        {"left within", {0, 3}, CaretMove::Left, {0, 2}},
        {"left to the line above", {1, 0}, CaretMove::Left, {0, 15}},
        {"left at the start", {0, 0}, CaretMove::Left, {0, 0}},
        {"left over a pair", {2, 3}, CaretMove::Left, {2, 1}},
        {"right over a pair", {2, 1}, CaretMove::Right, {2, 3}},
        {"right to the line below", {2, 3}, CaretMove::Right, {3, 0}},
        {"right at the end", {3, 14}, CaretMove::Right, {3, 14}},
        {"word right past blanks", {0, 0}, CaretMove::WordRight, {0, 6}},
        {"word right to the line's end", {0, 14}, CaretMove::WordRight, {0, 15}},
        {"word right off the line", {0, 15}, CaretMove::WordRight, {1, 0}},
        {"word left from blanks", {0, 9}, CaretMove::WordLeft, {0, 6}},
        {"word left off the line", {3, 0}, CaretMove::WordLeft, {2, 3}},
        {"up to a short line", {3, 10}, CaretMove::Up, {2, 3}},
        {"up on the first", {0, 4}, CaretMove::Up, {0, 4}},
        {"down on the last", {3, 4}, CaretMove::Down, {3, 4}},
        {"page down past the end", {1, 0}, CaretMove::PageDown, {3, 0}},
        {"page up past the start", {3, 9}, CaretMove::PageUp, {0, 9}},
        {"home", {3, 9}, CaretMove::LineStart, {3, 0}},
        {"end", {0, 2}, CaretMove::LineEnd, {0, 15}},
        {"text start", {3, 9}, CaretMove::TextStart, {0, 0}},
        {"text end", {0, 2}, CaretMove::TextEnd, {3, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = Model(lines);
        model.SetCaret(c.from, false);
        model.Move(c.move, false, 5);
        EXPECT_EQ(model.Caret(), c.to);
        EXPECT_FALSE(model.HasSelection());
    }
}

TEST(ReportViewModel, UpAndDownKeepTheirColumnOverShortLines) {
    auto model = Model({u"0123456789", u"ab", u"", u"0123456789"});
    model.SetCaret({0, 7}, false);
    model.Move(CaretMove::Down, false, 1);
    EXPECT_EQ(model.Caret(), (TextPlace{1, 2}));
    model.Move(CaretMove::Down, false, 1);
    model.Move(CaretMove::Down, false, 1);
    EXPECT_EQ(model.Caret(), (TextPlace{3, 7}));
    model.Move(CaretMove::PageUp, false, 2);
    EXPECT_EQ(model.Caret(), (TextPlace{1, 2}));
    // A move along the line sets a new aim.
    model.Move(CaretMove::Left, false, 1);
    model.Move(CaretMove::Down, false, 1);
    model.Move(CaretMove::Down, false, 1);
    EXPECT_EQ(model.Caret(), (TextPlace{3, 1}));
}

TEST(ReportViewModel, ShiftSelectsAndTheSelectionIsCopiedWithCrLf) {
    auto model = Model({u"Sectorscope", u"", u"Track 0", u"Head 1"});
    model.SetCaret({0, 0}, false);
    model.Move(CaretMove::LineEnd, true, 1);
    EXPECT_EQ(model.SelectedText(), u"Sectorscope");

    model.SetCaret({0, 6}, false);
    model.Move(CaretMove::Down, true, 1);
    model.Move(CaretMove::Down, true, 1);
    EXPECT_EQ(model.Anchor(), (TextPlace{0, 6}));
    EXPECT_EQ(model.SelectedText(), u"scope\r\n\r\nTrack ");
    // Backwards from the anchor, the same text in order.
    model.SetCaret({2, 6}, false);
    model.SetCaret({0, 6}, true);
    EXPECT_EQ(model.SelectedText(), u"scope\r\n\r\nTrack ");
    // Left without shift leaves the selection at its start, right at its end.
    model.Move(CaretMove::Right, false, 1);
    EXPECT_EQ(model.Caret(), (TextPlace{2, 6}));
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(model.SelectedText(), u"");

    model.SelectAll();
    EXPECT_EQ(model.SelectedText(), model.Text());
    model.Clear();
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(model.Caret(), TextPlace{});
}

TEST(ReportViewModel, ClickPlacesAreClampedAndWordsSelected) {
    auto model = Model({u"C-#00  H-#01", u"x\U0001F4BE"});
    model.SetCaret({7, 99}, false);
    EXPECT_EQ(model.Caret(), (TextPlace{1, 3}));
    model.SetCaret({1, 2}, false);
    EXPECT_EQ(model.Caret(), (TextPlace{1, 1}));

    struct Case {
        TextPlace at;
        std::u16string_view word;
    };
    const Case cases[] = {
        {{0, 2}, u"C-#00"},  {{0, 0}, u"C-#00"}, {{0, 6}, u"  "},
        {{0, 12}, u"H-#01"}, {{0, 7}, u"H-#01"},
    };
    for (const auto& c : cases) {
        model.SelectWord(c.at);
        EXPECT_EQ(model.SelectedText(), c.word);
    }
}

TEST(FirstInSight, ScrollsOnlyAsFarAsNeeded) {
    EXPECT_EQ(FirstInSight(10, 5, 12), 10u);
    EXPECT_EQ(FirstInSight(10, 5, 3), 3u);
    EXPECT_EQ(FirstInSight(10, 5, 15), 11u);
    EXPECT_EQ(FirstInSight(10, 0, 15), 15u);
}

TEST(ReportViewModel, SelectLineTakesTheWholeLineAndKeepsTheCaretOnIt) {
    auto model = Model({u"Track 0", u"  Sector 1", u""});
    model.SetCaret({0, 3}, false);
    model.Move(CaretMove::Down, false, 1);
    model.SelectLine(1);
    EXPECT_EQ(model.SelectedText(), u"  Sector 1");
    EXPECT_EQ(model.Caret(), (TextPlace{1, 10}));
    // Up goes to the line above at the caret's column, not at the old goal's.
    model.Move(CaretMove::Up, false, 1);
    EXPECT_EQ(model.Caret(), (TextPlace{0, 7}));
    // Past the end: the last line, empty here, so nothing selected.
    model.SelectLine(9);
    EXPECT_EQ(model.Caret(), (TextPlace{2, 0}));
    EXPECT_FALSE(model.HasSelection());
}

// What a view draws of a line scrolled sideways, and which of its cells show as selected.
TEST(ReportViewModel, ShownPartsAndSelectedColumns) {
    auto model = Model({u"abcdef", u"x\U0001F4BEyz", u""});
    using Part = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(model.ShownPart(0, 0, 3), Part(0, 5)); // a cut character and one to spare
    EXPECT_EQ(model.ShownPart(0, 4, 3), Part(4, 2));
    EXPECT_EQ(model.ShownPart(0, 9, 3), Part(6, 0));
    EXPECT_EQ(model.ShownPart(1, 2, 1), Part(1, 3)); // the pair cut at the left edge is whole
    EXPECT_EQ(model.ShownPart(2, 0, 4), Part(0, 0));

    EXPECT_EQ(model.SelectedColumns(0), Part(0, 0));
    model.SetCaret({0, 2}, false);
    model.SetCaret({2, 0}, true);
    EXPECT_EQ(model.SelectedColumns(0), Part(2, 7)); // the line break is a cell past the end
    EXPECT_EQ(model.SelectedColumns(1), Part(0, 6));
    EXPECT_EQ(model.SelectedColumns(2), Part(0, 0));
    model.SetCaret({0, 5}, true); // backwards, within one line
    EXPECT_EQ(model.SelectedColumns(0), Part(2, 5));
    EXPECT_EQ(model.SelectedColumns(1), Part(0, 0));
}

// A page moves the view with the caret, by as many lines as the caret went (fewer near the
// ends); other keys leave the view to the caret's coming into sight. The control letters and
// Insert ask for a copy or select all; without control they are the toolkit's.
TEST(ReportViewModel, KeysPageTheViewWithTheCaret) {
    std::vector<std::u16string> text;
    for (int i = 0; i < 30; ++i)
        text.push_back(u"line " + std::u16string(1, char16_t(u'a' + i % 26)));
    const auto model = [&] {
        ReportViewModel m;
        for (const auto& line : text) m.AppendLine(line);
        return m;
    };
    struct Case {
        const char* name;
        ViewKey key;
        bool control, shift;
        std::size_t caretLine, top;
        KeyOutcome outcome;
        std::size_t caretAfter, topAfter;
    };
    const Case cases[] = {
        {"page down", ViewKey::PageDown, false, false, 12, 10, KeyOutcome::CaretMoved, 20, 18},
        {"page down near the end", ViewKey::PageDown, false, false, 25, 20, KeyOutcome::CaretMoved,
         29, 24},
        {"page up", ViewKey::PageUp, false, false, 12, 10, KeyOutcome::CaretMoved, 4, 2},
        {"page up near the start", ViewKey::PageUp, false, false, 5, 3, KeyOutcome::CaretMoved, 0,
         0},
        {"page up stops the view at the start", ViewKey::PageUp, false, false, 5, 1,
         KeyOutcome::CaretMoved, 0, 0},
        {"down keeps the view", ViewKey::Down, false, false, 12, 10, KeyOutcome::CaretMoved, 13,
         10},
        {"control end", ViewKey::End, true, false, 12, 10, KeyOutcome::CaretMoved, 29, 10},
        {"control home", ViewKey::Home, true, false, 12, 10, KeyOutcome::CaretMoved, 0, 10},
        {"control c", ViewKey::C, true, false, 12, 10, KeyOutcome::CopyAsked, 12, 10},
        {"control insert", ViewKey::Insert, true, false, 12, 10, KeyOutcome::CopyAsked, 12, 10},
        {"insert alone", ViewKey::Insert, false, false, 12, 10, KeyOutcome::Nothing, 12, 10},
        {"c alone", ViewKey::C, false, false, 12, 10, KeyOutcome::NotMine, 12, 10},
        {"a alone", ViewKey::A, false, false, 12, 10, KeyOutcome::NotMine, 12, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model();
        m.SetCaret({c.caretLine, 2}, false);
        std::size_t top = c.top;
        EXPECT_EQ(m.PressKey(c.key, c.control, c.shift, 8, top), c.outcome);
        EXPECT_EQ(m.Caret().Line, c.caretAfter);
        EXPECT_EQ(top, c.topAfter);
        EXPECT_FALSE(m.HasSelection());
    }
    // Shift with a page selects what the caret passed; control A selects all, caret at the end.
    auto m = model();
    m.SetCaret({3, 1}, false);
    std::size_t top = 0;
    EXPECT_EQ(m.PressKey(ViewKey::PageDown, false, true, 8, top), KeyOutcome::CaretMoved);
    EXPECT_EQ(m.Selection().first, (TextPlace{3, 1}));
    EXPECT_EQ(m.Selection().second, (TextPlace{11, 1}));
    EXPECT_EQ(m.PressKey(ViewKey::A, true, false, 8, top), KeyOutcome::CaretMoved);
    EXPECT_EQ(m.Selection().first, (TextPlace{0, 0}));
    EXPECT_EQ(m.Caret(), (TextPlace{29, 6}));
}

// The caret's line is told once for each line reached, whatever moved the caret, and a new
// report that leaves the caret on the same line tells nothing.
TEST(ReportViewModel, CaretLineIsToldOncePerLine) {
    auto model = Model({u"one", u"two", u"three"});
    EXPECT_EQ(model.CaretLineToTell(), 0u);
    EXPECT_EQ(model.CaretLineToTell(), std::nullopt);
    model.SetCaret({0, 2}, false);
    EXPECT_EQ(model.CaretLineToTell(), std::nullopt);
    std::size_t top = 0;
    model.PressKey(ViewKey::Down, false, false, 2, top);
    EXPECT_EQ(model.CaretLineToTell(), 1u);
    model.SelectLine(2);
    EXPECT_EQ(model.CaretLineToTell(), 2u);
    model.Clear();
    EXPECT_EQ(model.CaretLineToTell(), 0u);
}

// Pixels to places: rows above the view count back from its first line, columns left of the
// text are its first; a click goes to the nearer edge, a double click to the character's.
TEST(ReportViewModel, PointsMapToPlacesOnTheGrid) {
    const ViewGrid grid{10, 3, 16, 8, 4, 2};
    struct Case {
        int x, y;
        bool nearestEdge;
        TextPlace place;
    };
    for (const Case c :
         {Case{4, 2, true, {10, 3}}, Case{4 + 8 * 2 + 3, 2 + 16, true, {11, 5}},
          Case{4 + 8 * 2 + 4, 2 + 16, true, {11, 6}}, Case{4 + 8 * 2 + 7, 2 + 16, false, {11, 5}},
          Case{-30, 2, true, {10, 3}}, Case{4, 1, true, {9, 3}}, Case{4, 2 - 33, true, {7, 3}},
          Case{4, -1000, true, {0, 3}}}) {
        EXPECT_EQ(PlaceAtPoint(grid, c.x, c.y, c.nearestEdge), c.place) << c.x << "," << c.y;
    }
}

TEST(ReportViewModel, MenuOffersCopyOnlyWithASelection) {
    auto model = Model({u"one", u"two"});
    auto entries = model.MenuEntries();
    EXPECT_EQ(entries[0].Command, ViewCommand::Copy);
    EXPECT_FALSE(entries[0].Enabled);
    EXPECT_EQ(entries[1].Command, ViewCommand::SelectAll);
    EXPECT_TRUE(entries[1].Enabled && entries[1].SeparatorBefore);
    model.SelectAll();
    EXPECT_TRUE(model.MenuEntries()[0].Enabled);
}
