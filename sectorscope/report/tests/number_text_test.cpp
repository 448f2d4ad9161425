#include "sectorscope/report/number_text.h"

#include <gtest/gtest.h>

using namespace sectorscope;

TEST(NumberText, HexToIntReadsTheTrailingHexDigits) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"#0200", 512},
        {"ff", 255},
        {"12G", 0},
        {"1G2", 2},
        {"100000000", 0},
        {"C-#1A", 26},
        {"", 0},
        {"FFFFFFFF", -1},
        {"Trk: #0050", 0x50},
        {"x#aBc", 0xABC},
        {"123456789", 0x23456789},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HexToInt(text), value);
    }
}

TEST(NumberText, ByteToBinWritesEightBitsHighestFirst) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {256, "Error"}, {0, "00000000"}, {128, "10000000"}, {5, "00000101"}, {255, "11111111"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ByteToBin(value), text) << value;
}

TEST(NumberText, BinToIntCountsOnesByPosition) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"00000101", 5},
        {"1x1", 5},
        {"", 0},
        {"11111111", 255},
        {"1"
         "00000000000000000000000000000000",
         0},
        {"10000000000000000000000000000000", INT32_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(BinToInt(text), value) << text;
    for (int value = 0; value < 256; ++value) EXPECT_EQ(BinToInt(ByteToBin(value)), value);
}

TEST(NumberText, HashNumbersArePaddedNeverCut) {
    EXPECT_EQ(Hex2(255), "FF");
    EXPECT_EQ(Hex2(4096), "1000");
    EXPECT_EQ(Hex8(-1), "FFFFFFFF");
    EXPECT_EQ(Hex4(0x100), "0100");
    EXPECT_EQ(HexToInt("#" + Hex8(-2)), -2);
}

TEST(NumberText, ImageTextsEndAtTheirFirstZeroByte) {
    const std::uint8_t text[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(TextUpToZero(text), "ab");
    EXPECT_EQ(TextUpToZero(std::span(text, 2)), "ab");
}
