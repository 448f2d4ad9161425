#include "sectorscope/fdi/fdi_format.h"

#include <gtest/gtest.h>

using namespace sectorscope::fdi;

TEST(FdiFormat, SizeCodeGivesLengthIn32Bits) {
    const std::pair<int, std::int64_t> cases[] = {
        {0, 128},         {1, 256}, {2, 512}, {3, 1024}, {8, 32768}, {9, 65536},
        {24, 0x80000000}, {25, 0},  {31, 0},  {32, 0},   {255, 0},
    };
    for (const auto& [code, length] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(static_cast<std::uint32_t>(SectorLength(static_cast<std::uint8_t>(code))),
                  length);
    }
    EXPECT_LT(SectorLength(24), 0) << "lengths are added up as signed 32-bit numbers";
}

TEST(FdiFormat, LengthGivesSizeCodeByHalving) {
    const std::pair<std::int32_t, int> cases[] = {
        {128, 0}, {256, 1}, {512, 2},   {1024, 3},   {1000, 2},
        {384, 1}, {255, 0}, {32768, 8}, {0xFFFF, 8}, {0x7FFFFFFF, 23},
    };
    for (const auto& [length, code] : cases) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(SizeCode(length).has_value());
        EXPECT_EQ(*SizeCode(length), code);
    }
    for (const std::int32_t length : {127, 1, 0, -1, -128})
        EXPECT_FALSE(SizeCode(length)) << length;
}

TEST(FdiFormat, RecordsAreLittleEndianAndSevenBytes) {
    const std::uint8_t trackBytes[TrackHeaderSize] = {0x00, 0x1A, 0x02, 0x80, 0xAA, 0xBB, 0x10};
    const TFDITrack track = DecodeTrack(trackBytes);
    EXPECT_EQ(track.TrkOffset, 0x80021A00u);
    EXPECT_EQ(track.Reserved, 0xBBAA);
    EXPECT_EQ(track.SecCount, 0x10);
    std::uint8_t back[TrackHeaderSize];
    EncodeTrack(track, back);
    EXPECT_TRUE(std::equal(back, back + TrackHeaderSize, trackBytes));

    const std::uint8_t sectorBytes[SectorHeaderSize] = {1, 2, 3, 4, 0x81, 0x34, 0x12};
    const TFDISector sector = DecodeSector(sectorBytes);
    EXPECT_EQ(sector.C, 1);
    EXPECT_EQ(sector.H, 2);
    EXPECT_EQ(sector.R, 3);
    EXPECT_EQ(sector.N, 4);
    EXPECT_EQ(sector.Flags, 0x81);
    EXPECT_EQ(sector.SecOffset, 0x1234);
    std::uint8_t sectorBack[SectorHeaderSize];
    EncodeSector(sector, sectorBack);
    EXPECT_TRUE(std::equal(sectorBack, sectorBack + SectorHeaderSize, sectorBytes));

    const std::uint8_t headerBytes[FixedHeaderSize] = {'F', 'D',  'I',  9,    0x50, 0, 2,
                                                       0,   0x34, 0x12, 0xFF, 0xFF, 3, 0};
    const FDIHeader header = DecodeHeader(headerBytes);
    EXPECT_EQ(header.WriteProtect, 9);
    EXPECT_EQ(header.Cylinders, 0x50);
    EXPECT_EQ(header.Heads, 2);
    EXPECT_EQ(header.CommentOffset, 0x1234);
    EXPECT_EQ(header.DataOffset, 0xFFFF);
    EXPECT_EQ(header.ExtraInfoLength, 3);
    std::uint8_t headerBack[FixedHeaderSize];
    EncodeHeader(header, headerBack);
    EXPECT_TRUE(std::equal(headerBack, headerBack + FixedHeaderSize, headerBytes));
}
