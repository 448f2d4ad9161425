#include "sectorscope/dsk/dsk_lines.h"

#include <gtest/gtest.h>

using namespace sectorscope::dsk;

TEST(DskLines, ValueTablesAndTexts) {
    EXPECT_EQ(DataRateText(0), "Date Rate: Unknown");
    EXPECT_EQ(DataRateText(1), "Date Rate: Single or double density");
    EXPECT_EQ(DataRateText(2), "Date Rate: High Density");
    EXPECT_EQ(DataRateText(3), "Date Rate: Extended density");
    EXPECT_EQ(DataRateText(4), "");
    EXPECT_EQ(RecModeText(0), "Recording mode: Unknown");
    EXPECT_EQ(RecModeText(1), "Recording mode: FM");
    EXPECT_EQ(RecModeText(2), "Recording mode: MFM");
    EXPECT_EQ(RecModeText(3), "");

    EXPECT_EQ(SizeTableLine(5, 0, 0x1300), "H-#00 T-#05: #1300");
    EXPECT_EQ(SizeTableLine(0x27, 1, 0), "H-#01 T-#27: #0000 - unformatted!");
    TDSKSector sector{0, 0, 0xC1, 2, 0, 0, 0x200};
    EXPECT_EQ(SectorLine(sector, true),
              "C-#00 H-#00 Id-#C1 Len-#0200 ST1-00000000 ST2-00000000 RealLen-#0200");
    sector.N = 9;
    sector.ST1 = 0x85;
    EXPECT_EQ(SectorLine(sector, false), "C-#00 H-#00 Id-#C1 Len-#10000 ST1-10000101 ST2-00000000");
}

TEST(DskLines, WhatALineShowsReadsBack) {
    for (const bool extended : {false, true}) {
        const TDSKSector sector{0x27, 1, 0xC9, 3, 0x20, 0x40, 0x300};
        std::int32_t length = 0;
        const TDSKSector back = SectorFromLine(SectorLine(sector, extended), extended, length);
        EXPECT_EQ(length, 0x400);
        EXPECT_EQ(std::vector({back.C, back.H, back.R, back.N, back.ST1, back.ST2}),
                  std::vector<std::uint8_t>({0x27, 1, 0xC9, 3, 0x20, 0x40}));
        EXPECT_EQ(back.RealLen, extended ? 0x300 : 0);
    }
    for (const std::uint32_t size : {0x1300u, 0u, 0xFF00u})
        EXPECT_EQ(SizeFromTableLine(SizeTableLine(0x27, 1, size)), size);
    for (std::size_t i = 0; i < TrackFieldTexts.size(); ++i)
        for (const std::uint8_t value : {0, 2, 3}) {
            const auto line = FieldLine(TrackFieldTexts[i], value);
            if (line) {
                EXPECT_EQ(FieldFromLine(TrackFieldTexts[i], *line), value) << *line;
            }
        }
}
