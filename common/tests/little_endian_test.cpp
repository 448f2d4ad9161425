/*
 * Pins the exact bytes the chained writer calls append, reads them back at unaligned offsets, and
 * checks that patches overwrite bytes already written without growing the buffer.
 */
#include "common/little_endian.h"

#include <gtest/gtest.h>

#include <stdexcept>

using common::ByteWriter;

TEST(LittleEndian, ReadsWhatItWritesLowByteFirstAndCutsToTheWidth) {
    ByteWriter out;
    out.U8(0x1FF)
        .U16(0x12345)
        .U32(0xCAFEBABE)
        .Text("AB")
        .FixedText("xyz", 2)
        .FixedText("q", 3, '.');
    // 0x12345 keeps only 0x2345, stored as 45 23 at offsets 1 and 2; the four-byte value starts at
    // 3, and the padded q fills 11 to 13.
    const std::vector<std::uint8_t> expected = {0xFF, 0x45, 0x23, 0xBE, 0xBA, 0xFE, 0xCA,
                                                'A',  'B',  'x',  'y',  'q',  '.',  '.'};
    EXPECT_EQ(out.Data(), expected);
    EXPECT_EQ(common::LeU16(out.Data().data() + 1), 0x2345);
    EXPECT_EQ(common::LeU32(out.Data().data() + 3), 0xCAFEBABEu);

    out.PatchU32(3, 0x01020304);
    out.PatchU16(12, 0xFFFF);
    EXPECT_EQ(common::LeU32(out.Data().data() + 3), 0x01020304u);
    EXPECT_EQ(out.Data()[12], 0xFF);
    EXPECT_EQ(out.Data()[13], 0xFF);
    EXPECT_EQ(out.Size(), expected.size());
}

TEST(LittleEndian, PatchesNeverReachPastTheBytesWritten) {
    ByteWriter out;
    out.Fill(3, 7);
    EXPECT_THROW(out.PatchU16(2, 1), std::out_of_range);
    EXPECT_THROW(out.PatchU32(0, 1), std::out_of_range);
    // Offset plus width wraps round to 1 here, so a bounds check by plain addition would let it
    // through.
    EXPECT_THROW(out.PatchU16(SIZE_MAX, 1), std::out_of_range);
    EXPECT_EQ(out.Data(), std::vector<std::uint8_t>(3, 7));
}
