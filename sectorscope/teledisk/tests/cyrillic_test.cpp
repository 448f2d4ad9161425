#include <gtest/gtest.h>

#include <string>

#include "sectorscope/teledisk/cyrillic.h"

namespace sectorscope::teledisk {
namespace {

const std::string Bom = "\xEF\xBB\xBF";

std::string Convert(std::string text) {
    DosCyrillicToUtf8(text);
    return text;
}

TEST(DosCyrillicTest, Conversions) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Disk 42", "Disk 42"},
        {"A\r\nB\tC\n", "A\r\nB\tC\n"},
        {"\x80\x85\x9F", "АЕЯ"},
        {"\xA0\xAF\xE0\xEF", "апря"},
        {"\xF0\xF1", "Ёё"},
        {"\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
        // Bytes without a letter: their code page 866 signs; control bytes: U+FFFD.
        {"\xB0\xC4\xDF", "░─▀"},
        {"\xF2\xFC\xFF", "Є№\xC2\xA0"},
        {std::string("\x00\x07\x1B\x7F", 4), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Convert(input), Bom + expected);
}

TEST(DosCyrillicTest, EveryByteGivesValidUtf8) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string out = Convert(all);
    // Walk the sequences: each lead byte announces how many continuation bytes follow.
    std::size_t i = 3, characters = 0;
    while (i < out.size()) {
        const auto lead = static_cast<unsigned char>(out[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        ASSERT_NE(length, 0u) << i;
        for (std::size_t k = 1; k < length; ++k)
            ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80);
        i += length;
        ++characters;
    }
    EXPECT_EQ(characters, 256u);
}

} // namespace
} // namespace sectorscope::teledisk
