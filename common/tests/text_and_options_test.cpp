#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "common/console.h"
#include "common/options.h"
#include "common/report_text.h"
#include "common/version_text.h"
#include "common/testing/temp_folder.h"

using namespace common;

TEST(Hex, PadsNeverCutsAndWritesNegativesAsTwosComplement) {
    EXPECT_EQ(Hex(255, 2), "FF");
    EXPECT_EQ(Hex(4096, 2), "1000");
    EXPECT_EQ(Hex(-1, 8), "FFFFFFFF");
    EXPECT_EQ(Hex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(Hex(0, 4), "0000");
    EXPECT_EQ(Hex(0xABCDEF, 6), "ABCDEF");
    EXPECT_EQ(Hex(0x1'0000'0000LL, 8), "100000000");
    EXPECT_EQ(Hex(-222, 8, 64), "FFFFFFFFFFFFFF22");
    EXPECT_EQ(Hex(222, 8, 64), "000000DE");
}

TEST(ReportBuffer, AddSplitsAtCrLfOnly) {
    ReportBuffer report;
    report.Add("");
    report.Add("a\r\nb");
    report.Add("tail\r\n");
    report.Add("lone\rcr and \n lf");
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.end()),
              (std::vector<std::string>{"", "a", "b", "tail", "", "lone\rcr and \n lf"}));
    EXPECT_EQ(report.Count(), 6u);
    EXPECT_EQ(report.Line(3), "tail");
    EXPECT_EQ(report.TextLength(), 0 + 1 + 1 + 4 + 0 + 16 + 5);
}

// Lines are packed into blocks: every line must come back whole, whichever
// block it landed in, including lines longer than a block and empty ones at
// a block's end; a cleared buffer starts anew.
TEST(ReportBuffer, KeepsEveryLineAcrossBlocksAndPages) {
    std::vector<std::string> expected;
    for (int i = 0; i < 30000; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(i % 37, 'x');
        if (i % 5000 == 7) line = std::string(200000 + i, static_cast<char>('a' + i % 26));
        if (i % 1000 == 3) line.clear();
        expected.push_back(std::move(line));
    }
    ReportBuffer report;
    report.Add("stale");
    report.Clear();
    EXPECT_EQ(report.Count(), 0u);
    EXPECT_EQ(report.TextLength(), 0);
    std::int64_t length = -1;
    for (const auto& line : expected) {
        report.Add(line);
        length += static_cast<std::int64_t>(line.size()) + 1;
    }
    ASSERT_EQ(report.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(report.Line(i), expected[i]) << i;
    EXPECT_TRUE(std::equal(report.begin(), report.end(), expected.begin(), expected.end()));
    EXPECT_EQ(report.TextLength(), length);
    // Little more than the bytes themselves: no string per line.
    EXPECT_LT(report.Footprint(), static_cast<std::size_t>(length) * 3 / 2);
}

// Lines taken back leave no trace: later lines land where they were, across
// block and page ends, and the text length follows.
TEST(ReportBuffer, RemoveLastAcrossBlocksAndPages) {
    std::vector<std::string> expected;
    ReportBuffer report;
    const auto add = [&](std::string line) {
        report.Add(line);
        expected.push_back(std::move(line));
    };
    const auto removeLast = [&](std::size_t count) {
        report.RemoveLast(count);
        expected.resize(expected.size() - std::min(count, expected.size()));
    };
    for (int i = 0; i < 9000; ++i) add(std::string(i % 50, 'a' + i % 26));
    removeLast(900);              // back over a page of entries
    add(std::string(70000, 'L')); // a block of its own
    add("after the long one");
    removeLast(2); // the long line's block goes again
    for (int i = 0; i < 3000; ++i) add("refilled " + std::to_string(i));
    ASSERT_EQ(report.Count(), expected.size());
    std::int64_t length = -1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(report.Line(i), expected[i]) << i;
        length += static_cast<std::int64_t>(expected[i].size()) + 1;
    }
    EXPECT_EQ(report.TextLength(), length);
    removeLast(expected.size() + 5);
    EXPECT_EQ(report.Count(), 0u);
    EXPECT_EQ(report.TextLength(), 0);
    add("anew");
    EXPECT_EQ(report.Line(0), "anew");
}

TEST(ReportFile, SavedLinesEndInCrLfAndLoadBackByteForByte) {
    common::testing::TempFolder folder;
    const auto name = folder.File("r.log");
    const std::vector<std::string> lines = {"Analyze file: x", "", "\x8F\xE0\xA8\xA2\xA5\xE2 866"};
    SaveLines(name, lines);
    EXPECT_EQ(common::testing::ReadBytes(name),
              "Analyze file: x\r\n\r\n\x8F\xE0\xA8\xA2\xA5\xE2 866\r\n");
    EXPECT_EQ(LoadLines(name), lines);
    ReportBuffer report;
    for (const auto& line : lines) report.Add(line);
    common::testing::WriteBytes(name, "old");
    SaveLines(name, report);
    EXPECT_EQ(LoadLines(name), lines);

    common::testing::WriteBytes(name, "a\rb\nc\r\n\r\nd");
    EXPECT_EQ(LoadLines(name), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    const LogText log = LoadLog(name);
    ASSERT_EQ(log.Count(), 5u);
    EXPECT_EQ(log.Line(2), "c");
    EXPECT_EQ(log.Line(4), "d");
}

// A loaded log cuts its text where SplitLines does, and its lines stay valid
// when the log is moved, including a text short enough to be held in place.
TEST(LogText, LinesEndAtCrLfOrCrLfAndNoEmptyLineFollowsTheLastBreak) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"\r\n", {""}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\n\r", {"", ""}},
        {"x\r\r\ny\r", {"x", "", "y"}},
        {std::string("n\0l\r\n", 5) + std::string(300, 'L') + "\n\n",
         {std::string("n\0l", 3), std::string(300, 'L'), ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines);
        LogText source(c.text);
        const LogText log = std::move(source);
        Lines lines;
        for (std::size_t i = 0; i < log.Count(); ++i) lines.emplace_back(log.Line(i));
        EXPECT_EQ(lines, c.lines);
    }
    EXPECT_EQ(LogText().Count(), 0u);
}

// Lines are found in any order, across the marks of the sparse index, and a log of bare
// breaks costs its index far less than a byte per line.
TEST(LogText, LinesReadInAnyOrderAndTheIndexStaysSmall) {
    const std::size_t count = 5 * LogText::LinesPerMark + 7;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += std::to_string(i) + (i % 3 ? "\r\n" : "\r");
    const LogText log(text);
    ASSERT_EQ(log.Count(), count);
    const std::size_t order[] = {
        count - 1, 0, LogText::LinesPerMark,        LogText::LinesPerMark - 1, 3, 300, 299, 301,
        count - 2, 4, 2 * LogText::LinesPerMark + 5};
    for (const auto index : order) EXPECT_EQ(log.Line(index), std::to_string(index)) << index;
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(log.Line(i), std::to_string(i));

    const LogText bare(std::string(1'000'000, '\r'));
    EXPECT_EQ(bare.Count(), 1'000'000u);
    EXPECT_EQ(bare.Line(999'999), "");
    EXPECT_LT(bare.IndexFootprint(), 1'000'000u / 16);
}

TEST(Options, LetterOrWordWithEitherDashCount) {
    struct Case {
        const char* argument;
        bool matches;
    };
    const Case cases[] = {
        {"-l", true},      {"--log", true}, {"-log", true},    {"--l", true},
        {"--log=x", true}, {"--l=", true},  {"-log=x", false}, {"-L", false},
        {"--LOG", false},  {"l", false},    {"log", false},    {"-", false},
        {"--", false},     {"-ld", false},  {"--logs", false}, {"-d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(MatchesOption(c.argument, 'l', "log"), c.matches);
    }
    EXPECT_TRUE(HasOption({"file.fdi", "x", "--log"}, 'l', "log"));
    EXPECT_FALSE(HasOption({"file.fdi"}, 'l', "log"));
    EXPECT_FALSE(HasOption({"--", "-l"}, 'l', "log"));
}

// A window opens the first argument that is not an option, wherever its options stand.
TEST(Options, TheWindowsFileIsTheFirstArgumentThatIsNoOption) {
    using Arguments = std::vector<std::string>;
    struct Case {
        Arguments arguments;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"a.fdi", "-l"}, "a.fdi"},
        {{"-l", "-d", "a.fdi", "b.fdi"}, "a.fdi"},
        {{"--log=yes", "-", "a.fdi"}, "-"},
        {{"-l", "--"}, std::nullopt},
        {{"-d", "--", "-l"}, "-l"},
        {{"-l", "-x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(FileArgument(c.arguments), c.file);
    }
}

TEST(ConsoleArguments, OptionsAnywhereUnknownOnesReportedFilesInOrder) {
    const std::vector<ConsoleOption> options = {{'l', "log"}, {'d', "dump"}};
    auto parsed = ParseConsoleArguments({"a.fdi", "--dump=yes", "b.td0", "-log"}, options);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.fdi", "b.td0"}));
    EXPECT_EQ(parsed.optionSet, (std::vector<bool>{true, true}));
    EXPECT_TRUE(parsed.unknownOption.empty());

    parsed = ParseConsoleArguments({"-x", "a"}, options);
    EXPECT_EQ(parsed.unknownOption, "-x");

    parsed = ParseConsoleArguments({"--", "-l", "-"}, options);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"-l", "-"}));
    EXPECT_EQ(parsed.optionSet, (std::vector<bool>{false, false}));

    EXPECT_TRUE(ParseConsoleArguments({"--help"}, options).help);
    EXPECT_TRUE(ParseConsoleArguments({"--version"}, options).version);
}

TEST(VersionText, ProgramVersionAndOnlyARevisionInParentheses) {
    const std::string text = VersionText("tool");
    ASSERT_EQ(text.rfind("tool " PROJECT_VERSION, 0), 0u);
    const std::string rest = text.substr(std::string("tool " PROJECT_VERSION).size());
    EXPECT_TRUE(rest.empty() || (rest.rfind(" (git ", 0) == 0 && rest.size() > 7 &&
                                 rest.back() == ')' && rest.find(' ', 6) == std::string::npos))
        << rest;
}

TEST(VersionText, WindowsAskForItBeforeTheEndOfOptions) {
    EXPECT_TRUE(AsksForVersion({"disk.fdi", "--version"}));
    EXPECT_FALSE(AsksForVersion({"--", "--version"}));
    EXPECT_FALSE(AsksForVersion({"-version", "--versions", "disk.fdi"}));
    EXPECT_FALSE(AsksForVersion({}));
}

TEST(ConsoleArguments, OptionForms) {
    // As sectorscope-cli asks: --summary has no letter.
    const std::vector<ConsoleOption> options = {
        {'l', "log"}, {'d', "dump"}, {'r', "recursive"}, {'\0', "summary"}};
    struct Case {
        std::vector<std::string> arguments;
        std::vector<bool> set;
        std::string unknown;
        bool help = false;
    };
    const std::vector<Case> cases = {
        {{"-l", "-d"}, {true, true, false, false}, ""},
        {{"-ld"}, {true, true, false, false}, ""},
        {{"-dl"}, {true, true, false, false}, ""},
        {{"-rld"}, {true, true, true, false}, ""},
        {{"-ll"}, {true, false, false, false}, ""},
        {{"-lh"}, {true, false, false, false}, "", true},
        {{"-log", "-dump"}, {true, true, false, false}, ""},
        {{"--l", "--d=no"}, {true, true, false, false}, ""},
        {{"--log=yes", "--summary"}, {true, false, false, true}, ""},
        {{"-summary"}, {false, false, false, true}, ""},
        // Every letter must be an option's; a word is not made of letters.
        {{"-lx"}, {false, false, false, false}, "-lx"},
        {{"-ldump"}, {false, false, false, false}, "-ldump"},
        {{"--ld"}, {false, false, false, false}, "--ld"},
        {{"-L"}, {false, false, false, false}, "-L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        auto arguments = c.arguments;
        arguments.push_back("a.fdi");
        const auto parsed = ParseConsoleArguments(arguments, options);
        EXPECT_EQ(parsed.optionSet, c.set);
        EXPECT_EQ(parsed.unknownOption, c.unknown);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.files, std::vector<std::string>{"a.fdi"});
    }
}
