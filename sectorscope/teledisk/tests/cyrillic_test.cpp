/*
 * Checks DosCyrillicToUtf8 in three ways: by chosen strings, by the shape of the UTF-8 it gives
 * for all 256 bytes, and against iconv's CP866 table. The results start with a byte order mark, so
 * each test adds it or steps over it.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "common/testing/run_command.h"
#include "sectorscope/teledisk/cyrillic.h"

namespace sectorscope::teledisk {
namespace {

const std::string Bom = "\xEF\xBB\xBF";

// DosCyrillicToUtf8 changes its argument in place; taking the text by value lets the tests pass
// constants. Even empty text comes back as the three bytes of Bom.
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
        // The order of the comparisons matters, as 0xE0 and above also pass the 0xC0 test. A stray
        // continuation byte, 0x80 to 0xBF, gives length 0 and fails the assertion instead of
        // looping forever.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        ASSERT_NE(length, 0u) << i;
        for (std::size_t k = 1; k < length; ++k)
            ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80);
        i += length;
        ++characters;
    }
    EXPECT_EQ(characters, 256u);
}

// Every byte against the C library's code page 866 converter: only the control
// bytes differ, as they are no text in a comment.
TEST(DosCyrillicTest, EveryByteAsIconvConvertsCodePage866) {
    // An inclusive byte range. The ranges leave out 0x09, 0x0A and 0x0D, so tab, line feed and
    // carriage return must match iconv.
    struct Exception {
        int first, last;
        std::string utf8;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<Exception> exceptions = {
        {0x00, 0x08, replacement},
        {0x0B, 0x0C, replacement},
        {0x0E, 0x1F, replacement},
        {0x7F, 0x7F, replacement},
    };

    const iconv_t converter = iconv_open("UTF-8", "CP866");
    // iconv_open reports failure as the value -1, not as null. PeersRequired decides whether a
    // missing converter fails the test or skips it.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        if (common::testing::PeersRequired()) FAIL() << "iconv has no CP866";
        GTEST_SKIP() << "iconv has no CP866";
    }
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        char in = static_cast<char>(byte);
        char out[8];
        char* inNext = &in;
        char* outNext = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &inNext, &inLeft, &outNext, &outLeft),
                  static_cast<std::size_t>(-1));
        // iconv moves outNext past what it wrote, so the two pointers bound the converted
        // character.
        std::string expected(out, outNext);
        for (const auto& e : exceptions)
            if (e.first <= byte && byte <= e.last) expected = e.utf8;
        EXPECT_EQ(Convert(std::string(1, in)), Bom + expected);
    }
    iconv_close(converter);
}

} // namespace
} // namespace sectorscope::teledisk
