// The Win32 window's table of translations, made at build time from the Qt window's .ts file:
// it must still hold the help text of the core, or a Russian user would see English.
#include <gtest/gtest.h>

#include "common/report_text.h"
#include "common/translations.h"
#include "sectorscope/help_text.h"

extern const std::span<const common::Translation> SectorscopeRussian;

TEST(Translations, RussianHelpTextFollowsTheCore) {
    const std::string_view russian =
        common::Translate(SectorscopeRussian, "TFormMain", sectorscope::helptext);
    ASSERT_NE(russian, sectorscope::helptext);
    const auto lines = common::SplitCrLf(russian);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Sectorscope");
    EXPECT_EQ(lines[1], std::string(68, '-'));
    EXPECT_NE(russian.find("\xD0\xAD\xD1\x82\xD0\xB0 "), std::string_view::npos); // "Эта "
    // Texts without a translation stay as they are.
    EXPECT_EQ(common::Translate(SectorscopeRussian, "TFormMain", "Unknown file format!"),
              "Unknown file format!");
    EXPECT_EQ(common::Translate(SectorscopeRussian, "Other", sectorscope::helptext),
              sectorscope::helptext);
}

// The Win32 report view's menu takes its words from the program's table, as the windows do.
TEST(Translations, ReportViewMenuWordsAreInTheTable) {
    EXPECT_EQ(common::Translate(SectorscopeRussian, "ReportViewControl", "&Copy"),
              "&\xD0\x9A\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD1\x8C");
    EXPECT_EQ(common::Translate(SectorscopeRussian, "ReportViewControl", "Select &All"),
              "\xD0\x92\xD1\x8B\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C "
              "&\xD0\xB2\xD1\x81\xD0\xB5");
}
