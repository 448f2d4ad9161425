// The window's event handlers as every window runs them: start-up with its command line,
// the help click, and where a drop leaves the caret.
#include "sectorscope/shell/form_events.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "sectorscope/help_text.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/stand_in_formats.h"

using namespace sectorscope;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using sectorscope::testing::RecordingWindow;
using Lines = std::vector<std::string>;

namespace {

const Lines Help = {"help line 1", "help line 2"};

// An analysis that shows its progress, or one that ends in an error.
std::span<const FormatRow> FakeFormats() {
    static const auto formats = sectorscope::testing::StandInFormats(
        [](DropContext& context) {
            context.Window.ClearReport();
            context.Window.SetStatusText("   disk.fdi");
            context.Window.ShowProgress();
            context.Window.AddLine("analysed " + context.FileName);
        },
        [](DropContext& context) { throw common::FileError(context.FileName, "broken"); }, {});
    return formats;
}

struct Form {
    RecordingWindow window;
    FormEvents events{window, "help line 1\r\nhelp line 2", FakeFormats()};
};

} // namespace

TEST(FormEvents, StartsWithTheHelpTextFromItsTop) {
    Form form;
    form.window.SetStatusText("old");
    form.window.ShowProgress();
    form.events.FormCreate({});
    EXPECT_EQ(form.window.Lines(), Help);
    EXPECT_EQ(form.window.caret, 0);
    EXPECT_EQ(form.window.statusText, "");
    EXPECT_EQ(form.window.statusHint, "");
    EXPECT_FALSE(form.window.progressVisible);
    EXPECT_FALSE(form.window.logWanted);
    EXPECT_FALSE(form.window.dumpWanted);
}

TEST(FormEvents, CommandLineTicksTheBoxesAndAnalysesOnlyAFirstFile) {
    TempFolder folder;
    const auto image = folder.File("disk.fdi");
    WriteBytes(image, std::string(64, 'F').replace(0, 3, "FDI"));
    struct Case {
        const char* name;
        Lines arguments; // FILE: the image, MISSING: a name of no file
        bool log;
        bool dump;
        bool analysed;
    };
    const Case cases[] = {
        {"file first, options after", {"FILE", "--log", "-d"}, true, true, true},
        {"options before the file", {"-l", "-d", "FILE"}, true, true, true},
        {"both spelled otherwise", {"--dump=1", "-log", "FILE"}, true, true, true},
        {"the file between options", {"-d", "FILE", "-l"}, true, true, true},
        {"a file after -- names no option", {"--", "FILE", "-l"}, false, false, true},
        {"options only", {"-l", "-d"}, true, true, false},
        {"a capital is no option", {"FILE", "-L", "-D"}, false, false, true},
        {"missing first file", {"MISSING", "-d", "FILE"}, false, true, false},
        {"a folder first", {"FOLDER", "-l"}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines arguments;
        for (const auto& argument : c.arguments)
            arguments.push_back(argument == "FILE"      ? image
                                : argument == "MISSING" ? folder.File("none.fdi")
                                : argument == "FOLDER"  ? folder.Path()
                                                        : argument);
        Form form;
        // The window learns what the file's drop learnt, its disk among it.
        const auto outcome = form.events.FormCreate(arguments).Outcome;
        EXPECT_EQ(outcome, c.analysed ? DropOutcome::Handled : DropOutcome::Ignored);
        EXPECT_EQ(form.window.logWanted, c.log);
        EXPECT_EQ(form.window.dumpWanted, c.dump);
        EXPECT_EQ(form.window.Lines(), c.analysed ? Lines{"analysed " + image} : Help);
        // Either way the window opens on the report's end.
        EXPECT_EQ(form.window.caret, ReportEnd);
    }
}

TEST(FormEvents, AHandledDropEndsInViewAnIgnoredOneChangesNothing) {
    TempFolder folder;
    const auto image = folder.File("disk.fdi");
    const auto broken = folder.File("disk.dsk");
    WriteBytes(image, std::string(64, 'F').replace(0, 3, "FDI"));
    WriteBytes(broken, std::string(64, 'M').replace(0, 11, "MV - CPCEMU"));
    WriteBytes(folder.File("small.fdi"), "FDI");
    Form form;
    form.events.FormCreate({});

    EXPECT_EQ(form.events.HandleDrop({folder.File("small.fdi"), image}).Outcome,
              DropOutcome::Ignored);
    EXPECT_EQ(form.window.Lines(), Help);
    EXPECT_EQ(form.window.caret, 0);

    EXPECT_EQ(form.events.HandleDrop({image, broken}).Outcome, DropOutcome::Handled);
    EXPECT_EQ(form.window.Lines(), Lines{"analysed " + image});
    EXPECT_EQ(form.window.caret, ReportEnd);

    form.events.Label2Click();
    EXPECT_EQ(form.window.caret, 0);
    EXPECT_EQ(form.events.HandleDrop({broken}).Outcome, DropOutcome::Failed);
    EXPECT_EQ(form.window.errors.size(), 1u);
    EXPECT_EQ(form.window.caret, ReportEnd);
}

TEST(FormEvents, HelpClickEmptiesTheStatusAndKeepsTheBoxes) {
    TempFolder folder;
    const auto image = folder.File("disk.fdi");
    WriteBytes(image, std::string(64, 'F').replace(0, 3, "FDI"));
    Form form;
    form.events.FormCreate({image, "-d"});
    ASSERT_TRUE(form.window.progressVisible);
    form.events.Label2Click();
    EXPECT_EQ(form.window.Lines(), Help);
    EXPECT_EQ(form.window.statusText, "");
    EXPECT_FALSE(form.window.progressVisible);
    EXPECT_TRUE(form.window.dumpWanted);
    EXPECT_EQ(form.window.caret, 0);
}

TEST(HelpText, HasItsTenLinesWithTheirFixedTexts) {
    const auto lines = common::SplitCrLf(helptext);
    ASSERT_EQ(lines.size(), 10u);
    const std::string rule(68, '-');
    EXPECT_EQ(lines[0], "Sectorscope");
    EXPECT_EQ(lines[1], rule);
    EXPECT_EQ(lines[5], rule);
    EXPECT_EQ(lines[6], "This little utility designed to  analyze of Disk Image files in FDI");
    EXPECT_EQ(lines[7].size(), 67u);
    EXPECT_TRUE(lines[7].starts_with("(Full Disk Image)"));
    EXPECT_TRUE(lines[7].ends_with("in TD0"));
    EXPECT_EQ(lines[8], "format (Teledisk by Sydex)  and  Amstrad DSK  (and EDSK) image file");
    EXPECT_EQ(lines[9], "format.");
}
