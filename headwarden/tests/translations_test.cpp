// The Win32 window's table of translations, made at build time from the Qt window's .ts file:
// it must still hold the three texts of the core, or a Russian user would see English.
#include <gtest/gtest.h>

#include "common/report_text.h"
#include "common/translations.h"
#include "headwarden/texts.h"

extern const std::span<const common::Translation> HeadwardenRussian;

TEST(Translations, RussianTextsFollowTheCore) {
    const auto translate = [](const char* text) {
        return common::Translate(HeadwardenRussian, "TFormMain", text);
    };
    const auto help = common::SplitLines(translate(headwarden::helptext));
    ASSERT_EQ(help.size(), 11u);
    EXPECT_EQ(help[0], "Headwarden");
    EXPECT_NE(help[6], "This little utility designed for control");
    EXPECT_EQ(translate(headwarden::message1),
              "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80\xD1\x8B "
              "\xD1\x83\xD1\x81\xD0\xBF\xD0\xB5\xD1\x88\xD0\xBD\xD0\xBE "
              "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB0\xD0\xBD\xD1\x8B!");
    EXPECT_NE(translate(headwarden::message2), headwarden::message2);
}

// The Win32 report view's menu takes its words from the program's table, as the windows do.
TEST(Translations, ReportViewMenuWordsAreInTheTable) {
    EXPECT_EQ(common::Translate(HeadwardenRussian, "ReportViewControl", "&Copy"),
              "&\xD0\x9A\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD1\x8C");
    EXPECT_EQ(common::Translate(HeadwardenRussian, "ReportViewControl", "Select &All"),
              "\xD0\x92\xD1\x8B\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C "
              "&\xD0\xB2\xD1\x81\xD0\xB5");
}
