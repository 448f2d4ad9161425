#include "sectorscope/dsk/dsk_format.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sectorscope::dsk;

namespace {

DskKind Recognise(const std::string& head) {
    std::uint8_t bytes[34] = {};
    std::memcpy(bytes, head.data(), std::min(head.size(), sizeof bytes));
    return RecogniseDsk(bytes);
}

} // namespace

TEST(DskFormat, RecognitionIsExtendedFirstAndExactUpToAZeroByte) {
    const struct {
        std::string head;
        DskKind kind;
    } cases[] = {
        {"EXTENDED CPC DSK File\r\nDisk-Info\r\n", DskKind::Extended},
        {"EXTENDED CPCxxxx", DskKind::Extended},
        {"MV - CPCEMU Disk-File\r\nDisk-Info\r\n", DskKind::Plain},
        {"MV - CPCEMUxyz", DskKind::Plain},
        {"EXTENDED CPX", DskKind::None},
        {std::string("MV - CPCEM\0", 11), DskKind::None},
        {std::string("MV - CPC\0MU", 11), DskKind::None},
        {"mv - cpcemu", DskKind::None},
        {"extended cpc", DskKind::None},
        {"MV - CPCEMX", DskKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(Recognise(c.head), c.kind) << c.head;
}

TEST(DskFormat, SizeRuleWrapsAboveCode24AndReverses) {
    EXPECT_EQ(SectorSize(0), 128u);
    EXPECT_EQ(SectorSize(2), 512u);
    EXPECT_EQ(SectorSize(8), 32768u);
    EXPECT_EQ(SectorSize(9), 65536u);
    EXPECT_EQ(SectorSize(24), 0x80000000u);
    EXPECT_EQ(SectorSize(25), 1u);
    EXPECT_EQ(SectorSize(26), 2u);
    EXPECT_EQ(SectorSize(255), 1u << 6);

    EXPECT_EQ(SizeCodeOf(512), 2);
    EXPECT_EQ(SizeCodeOf(128), 0);
    EXPECT_EQ(SizeCodeOf(0x1000), 5);
    EXPECT_EQ(SizeCodeOf(768), 2) << "not a power of two: rounded down";
    EXPECT_EQ(SizeCodeOf(1), 249);
    EXPECT_EQ(SizeCodeOf(0), 249);
    EXPECT_EQ(SizeCodeOf(-1), 249) << "2^31 and above are negative: never halved";
    EXPECT_EQ(SizeCodeOf(0x7FFFFFFF), 23);
}

TEST(DskFormat, ValueTablesAndTexts) {
    EXPECT_EQ(DataRateText(0), "Date Rate: Unknown");
    EXPECT_EQ(DataRateText(1), "Date Rate: Single or double density");
    EXPECT_EQ(DataRateText(2), "Date Rate: High Density");
    EXPECT_EQ(DataRateText(3), "Date Rate: Extended density");
    EXPECT_EQ(DataRateText(4), "");
    EXPECT_EQ(RecModeText(0), "Recording mode: Unknown");
    EXPECT_EQ(RecModeText(1), "Recording mode: FM");
    EXPECT_EQ(RecModeText(2), "Recording mode: MFM");
    EXPECT_EQ(RecModeText(3), "");

    const std::uint8_t text[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(TextUpToZero(text, 4), "ab");
    EXPECT_EQ(TextUpToZero(text, 2), "ab");

    EXPECT_EQ(SizeTableLine(5, 0, 0x1300), "H-#00 T-#05: #1300");
    EXPECT_EQ(SizeTableLine(0x27, 1, 0), "H-#01 T-#27: #0000 - unformatted!");
    TDSKSector sector{0, 0, 0xC1, 2, 0, 0, 0x200};
    EXPECT_EQ(SectorLine(sector, true),
              "C-#00 H-#00 Id-#C1 Len-#0200 ST1-00000000 ST2-00000000 RealLen-#0200");
    sector.N = 9;
    sector.ST1 = 0x85;
    EXPECT_EQ(SectorLine(sector, false), "C-#00 H-#00 Id-#C1 Len-#10000 ST1-10000101 ST2-00000000");
}

TEST(DskFormat, TrackPositionIsTrackMajor) {
    EXPECT_EQ(TrackPosition(3, 1, 2), 7);
}
