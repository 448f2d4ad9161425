// What every window's report view shows and when: the text of report lines, the
// elided status text, and how the view follows the report through bulk updates.
#include <gtest/gtest.h>

#include "common/report_feed.h"
#include "common/view_text.h"

using namespace common;

TEST(ViewText, ValidUtf8IsDecodedAnythingElseIsCodePage866) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII with a tab", "a\tb", u"a\tb"},
        {"Cyrillic", "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA", u"Диск"},
        {"outside the basic plane", "\xF0\x9F\x92\xBE", u"\U0001F4BE"},
        {"byte-order mark is content", "\xEF\xBB\xBFmark", u"\uFEFFmark"},
        {"code page 866", "\x84\xA8\xE1\xAA", u"Диск"},
        {"code page 866 signs and Ё", "\xF0\xF1\xFC\xB0\xDF\xFF", u"Ёё№░▀\u00A0"},
        {"code page 866 with controls", std::string("\x8F\0\r\x7F", 4), u"П\u2400\u240D\u2421"},
        {"overlong slash", "\xC0\xAF", u"└п"},
        {"encoded surrogate", "\xED\xA0\x80", u"эаА"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"ЇРАА"},
        {"cut short", "ok \xD0", u"ok ╨"},
        {"lone continuation", "\x80", u"А"},
        {"controls as pictures", std::string("a\rb\0c\n\x7F", 7), u"a\u240Db\u2400c\u240A\u2421"},
        {"view breaks replaced", "\xE2\x80\xA8\xEF\xB7\x90", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewText(c.bytes), c.shown);
    }
}

TEST(ViewText, AppendedAfterTextHeldDecidesForItsOwnBytes) {
    std::u16string text = u"Д";
    AppendViewText("\xD0", text);
    AppendViewText("\xD0\x94\r", text);
    EXPECT_EQ(text, u"Д\u2568Д\u240D");
}

TEST(ViewText, JoinedFromAnyLineOn) {
    ReportBuffer report;
    report.Add("one\r\n\r\n\xD0\x94");
    EXPECT_EQ(JoinedViewText(report, 0, u"\r\n"), u"one\r\n\r\nД");
    EXPECT_EQ(JoinedViewText(report, 1, u"\n"), u"\nД");
    EXPECT_EQ(JoinedViewText(report, 3, u"\n"), u"");
}

TEST(ElideMiddle, KeepsBothEndsAndNeverCutsAPair) {
    const auto units = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    EXPECT_EQ(ElideMiddle(u"   disk.fdi", 11, units), u"   disk.fdi");
    EXPECT_EQ(ElideMiddle(u"abcdefghij", 9, units), u"abcd…ghij");
    EXPECT_EQ(ElideMiddle(u"abcdefghij", 6, units), u"abc…ij");
    EXPECT_EQ(ElideMiddle(u"abcdefghij", 1, units), u"…");
    EXPECT_EQ(ElideMiddle(u"abcdefghij", 0, units), u"…");
    // A pair on either side of the cut goes whole or not at all.
    EXPECT_EQ(ElideMiddle(u"a\U0001F4BEbcdefg\U0001F4BEh", 6, units), u"a\U0001F4BE…h");
    // Wide letters count as the measure says.
    const auto wideW = [](std::u16string_view text) {
        int width = 0;
        for (const char16_t c : text) width += c == u'W' ? 3 : 1;
        return width;
    };
    EXPECT_EQ(ElideMiddle(u"WWWWabcdWWWW", 9, wideW), u"W…W");
    EXPECT_EQ(ElideMiddle(u"abcdWWWW", 9, wideW), u"ab…WW");
}

namespace {

// A view that records its edits as text lines.
struct FakeView : ReportView {
    std::vector<std::string> lines;
    int edits = 0;
    std::int64_t caret = -1;
    void ShowAll(const ReportBuffer& report) override {
        lines.clear();
        Append(report, 0);
    }
    void Append(const ReportBuffer& report, std::size_t first) override {
        ++edits;
        EXPECT_EQ(first, lines.size());
        for (std::size_t i = first; i < report.Count(); ++i) lines.emplace_back(report.Line(i));
    }
    void PlaceCaret(std::int64_t index) override { caret = index; }
};

} // namespace

TEST(ReportFeed, LinesReachTheViewAtOnceUnlessHeld) {
    FakeView view;
    ReportFeed feed(view);
    feed.Add("a\r\nb");
    EXPECT_EQ(view.lines, (std::vector<std::string>{"a", "b"}));
    feed.Clear();
    EXPECT_TRUE(view.lines.empty());

    view.edits = 0;
    feed.BeginUpdate();
    feed.BeginUpdate();
    for (int i = 0; i < 100; ++i) feed.Add(std::to_string(i));
    feed.EndUpdate();
    feed.MoveCaret(5);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(view.caret, -1);
    feed.EndUpdate();
    EXPECT_EQ(view.edits, 1);
    EXPECT_EQ(view.lines.size(), 100u);
    EXPECT_EQ(view.caret, 5);

    feed.EndUpdate(); // unmatched: nothing happens
    feed.Add("tail");
    EXPECT_EQ(view.lines.back(), "tail");
    EXPECT_EQ(view.edits, 2);
}

TEST(ReportFeed, AnOperationHoldsTheViewAndEndsWhatItLeftOpen) {
    FakeView view;
    ReportFeed feed(view);
    feed.Add("help");
    {
        ReportFeed::Operation operation(feed);
        feed.Clear();
        feed.Add("Analyze file: x");
        feed.BeginUpdate(); // an error skips its end
        feed.Add("Track 0");
        EXPECT_EQ(view.lines, std::vector<std::string>{"help"});
        // A message box shows what led to it.
        feed.Sync();
        EXPECT_EQ(view.lines, (std::vector<std::string>{"Analyze file: x", "Track 0"}));
        feed.Add("after the box");
        feed.MoveCaret(INT64_MAX);
        EXPECT_EQ(view.lines.size(), 2u);
    }
    EXPECT_EQ(view.lines.back(), "after the box");
    EXPECT_EQ(view.caret, INT64_MAX);
    feed.Add("free again");
    EXPECT_EQ(view.lines.back(), "free again");
}

TEST(ReportFeed, LinesTakenBackLeaveTheView) {
    FakeView view;
    ReportFeed feed(view);
    feed.Add("kept");
    feed.Add("\r\nLog saved to file: \r\nx.log");
    feed.TakeBack(3);
    EXPECT_EQ(view.lines, std::vector<std::string>{"kept"});
    // Held: the view never showed them, and takes the rest in one edit.
    {
        ReportFeed::Operation operation(feed);
        feed.Add("more\r\ngone");
        feed.TakeBack(1);
    }
    EXPECT_EQ(view.lines, (std::vector<std::string>{"kept", "more"}));
}
