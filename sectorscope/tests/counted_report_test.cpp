/*
 * Runs CountedReport over a RecordingWindow and checks what reaches that window. The first test
 * adds the same three lines under falling limits and compares the lines that got through before
 * the exception. The second sets a bound that its few lines stay below and reads each forwarded
 * call back from the window's fields.
 */
#include <gtest/gtest.h>

#include "sectorscope/drop_context.h"
#include "sectorscope/testing/recording_window.h"

namespace sectorscope {
namespace {

using Lines = std::vector<std::string>;

// Each line counts with its CR LF: "abc" is 5 bytes, "" is 2.
TEST(CountedReport, TheLineThatWouldPassTheBoundThrowsAndIsNotAdded) {
    struct Case {
        std::uint64_t limit;
        Lines added; // of "abc", "", "de" in turn
    };
    // The three lines take 5 + 2 + 4 = 11 bytes, so a limit of 11 lets them all through. At 10 the
    // third would make 11 and throws; at 7 the first two fit exactly.
    for (const auto& test : {Case{11, {"abc", "", "de"}}, Case{10, {"abc", ""}},
                             Case{7, {"abc", ""}}, Case{6, {"abc"}}, Case{4, {}}}) {
        SCOPED_TRACE(test.limit);
        testing::RecordingWindow window;
        CountedReport report(window);
        report.SetLimit(test.limit);
        bool thrown = false;
        try {
            for (const char* line : {"abc", "", "de"}) report.AddLine(line);
        } catch (const ReportTooLarge& error) {
            thrown = true;
            EXPECT_STREQ(error.what(), "ATTENTION! Report too large - analysis stopped!");
        }
        EXPECT_EQ(thrown, test.added.size() < 3);
        EXPECT_EQ(window.Lines(), test.added);
        if (thrown) {
            // Once thrown, the lines saying why pass.
            report.AddLine("stopped");
            EXPECT_EQ(window.Lines().back(), "stopped");
        }
    }
}

TEST(CountedReport, EverythingElseReachesTheWindow) {
    testing::RecordingWindow window;
    window.dumpWanted = true;
    CountedReport report(window);
    report.SetLimit(100);
    EXPECT_TRUE(report.IsDumpWanted());
    EXPECT_FALSE(report.IsLogWanted());
    report.SetLogWanted(true);
    EXPECT_TRUE(window.logWanted);
    report.BeginUpdate();
    report.SetProgressMax(9);
    report.SetProgressPosition(3);
    report.ShowMessage("warning");
    report.SetStatusText("status");
    report.AddLine("a\r\nb");
    // The text with a CR LF inside counts as two lines in the window, so taking back two must
    // leave it empty.
    report.TakeBackLines(2);
    report.EndUpdate();
    EXPECT_EQ(window.maxUpdateDepth, 1);
    EXPECT_EQ(window.updateDepth, 0);
    EXPECT_EQ(window.progressMax, 9);
    EXPECT_EQ(window.progressPosition, 3);
    EXPECT_EQ(window.messages, Lines{"warning"});
    EXPECT_EQ(window.statusText, "status");
    EXPECT_TRUE(window.Lines().empty());
}

} // namespace
} // namespace sectorscope
