/*
 * Tests the Teledisk 1.x LZW decoder with streams written byte by byte and with the image
 * builder's encoder. A stream is a row of blocks, each a length word followed by twelve-bit codes,
 * and the string table starts afresh in every block. Decode gives both the bytes and the reason
 * for stopping, since damaged input must keep what came before the damage. The encoder is checked
 * on its own too, and the round trips then join the two sides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testing/as_text.h"
#include "sectorscope/teledisk/lzw.h"
#include "tools/imagebuilder/lzw_encoder.h"
#include "tools/imagebuilder/td0.h"

namespace sectorscope {
namespace {

using Bytes = std::vector<std::uint8_t>;
using imagebuilder::LzwBlock;
using imagebuilder::LzwCodes;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

using common::testing::AsText;

struct Decoded {
    Bytes out;
    LzwEnd end;
};

Decoded Decode(const Bytes& packed) {
    Decoded result;
    result.end = LzwDecode(packed, result.out);
    return result;
}

// Literals 0, 1, 2, ... (mod 256) until every entry is given out: entry 256 + k
// is then literal k followed by literal k + 1.
LzwCodes FillingCodes() {
    LzwCodes codes;
    // The bound is inclusive because the first literal defines no entry: 3841 literals fill the
    // 3840 entries from 256 to 4095.
    for (unsigned k = 0; k <= lzw::TableSize - lzw::FirstFreeCode; ++k)
        codes.push_back(static_cast<std::uint16_t>(k % 256));
    return codes;
}

// The codes in FillingCodes are all literals, so the text is the codes themselves as bytes.
Bytes FillingText() {
    Bytes text;
    for (const auto code : FillingCodes()) text.push_back(static_cast<std::uint8_t>(code));
    return text;
}

// The length word counts units of four bits, three to a code. Two codes are 6 units in three
// bytes, one code is 3 units rounded up to two bytes, and 7 is no multiple of three. A code one
// past the newest entry is still valid: 'a', 0x100, 0x101 gives "a", "aa", "aaa". One further on
// is undefined and ends the decoding, later blocks included.
TEST(LzwDecodeTest, EdgeCases) {
    struct Case {
        const char* name;
        Bytes packed;
        Bytes expected;
        LzwEnd end;
    };
    const Bytes filling = FillingText();
    LzwCodes full = FillingCodes();
    // The last entry, then the first one, which a full table must not have replaced.
    full.insert(full.end(), {0xFFF, 0x100});
    Bytes fullText = filling;
    // Entry 0xFFF is 256 + 3839, so it stands for literals 3839 and 3840, the bytes 255 and 0.
    // Entry 0x100 is still literals 0 and 1.
    fullText.insert(fullText.end(), {filling[3839], filling[3840], 0, 1});
    const std::vector<Case> cases = {
        {"empty stream", {}, {}, LzwEnd::StreamEnd},
        {"one code in two bytes", {3, 0, 'A', 0}, {'A'}, LzwEnd::StreamEnd},
        // Units, not bytes: 6 for two codes; the first code takes the low twelve bits.
        {"two codes in three bytes", {6, 0, 0x41, 0x20, 0x04}, {'A', 'B'}, LzwEnd::StreamEnd},
        {"a defined entry", LzwBlock({'A', 'B', 0x100}), {'A', 'B', 'A', 'B'}, LzwEnd::StreamEnd},
        {"the code being defined", LzwBlock({'a', 0x100, 0x101}), Bytes(6, 'a'), LzwEnd::StreamEnd},
        {"each block numbers from 256 again",
         Join({LzwBlock({'X', 'Y'}), LzwBlock({'A', 'B', 0x100})}),
         {'X', 'Y', 'A', 'B', 'A', 'B'},
         LzwEnd::StreamEnd},
        {"a block cannot use the last block's entries",
         Join({LzwBlock({'X', 'Y'}), LzwBlock({0x100})}),
         {'X', 'Y'},
         LzwEnd::UndefinedCode},
        {"an empty block", Join({{0, 0}, LzwBlock({'A'})}), {'A'}, LzwEnd::StreamEnd},
        {"the table filling up", LzwBlock(full), fullText, LzwEnd::StreamEnd},
        {"a code not defined yet",
         Join({LzwBlock({'A', 'B', 0x102, 'C'}), LzwBlock({'D'})}),
         {'A', 'B'},
         LzwEnd::UndefinedCode},
        {"a block cut short keeps its whole codes", Bytes{12, 0, 0x41, 0x20, 0x04, 0x43},
         Bytes{'A', 'B'}, LzwEnd::CutBlock},
        {"a length word cut short", Join({LzwBlock({'A'}), {3}}), {'A'}, LzwEnd::CutBlock},
        {"a length of no whole codes",
         Join({LzwBlock({'A'}), {7, 0, 'B', 0, 'C', 0}}),
         {'A'},
         LzwEnd::BadLength},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto decoded = Decode(test.packed);
        EXPECT_EQ(decoded.out.size(), test.expected.size());
        EXPECT_TRUE(decoded.out == test.expected) << AsText(decoded.out);
        EXPECT_EQ(decoded.end, test.end);
    }
}

// The decoder adds behind what the vector holds. Its table must not count the earlier 'x', or
// 0x100 would mean something other than "AB".
TEST(LzwDecodeTest, AppendsToWhatTheBodyHolds) {
    Bytes body = {'x'};
    EXPECT_EQ(LzwDecode(LzwBlock({'A', 'B', 0x100}), body), LzwEnd::StreamEnd);
    EXPECT_EQ(AsText(body), "xABAB");
}

// The sector data of a generated disk: noise, fills and half-filled sectors.
Bytes DiskData(int cylinders, std::uint32_t seed) {
    imagebuilder::td0::Geometry geometry;
    geometry.cylinders = cylinders;
    geometry.seed = seed;
    return imagebuilder::td0::RegularData(geometry);
}

TEST(LzwEncoderTest, PacksTwoCodesInThreeBytesAndAnOddOneInTwo) {
    // Nine units for three codes. The middle byte is shared: 0x61 holds the 1 of 0x123 below and
    // the 6 of 0x456 above. The odd last code leaves the upper half of its second byte zero.
    EXPECT_EQ(LzwBlock({0x123, 0x456, 0x789}), (Bytes{9, 0, 0x23, 0x61, 0x45, 0x89, 0x07}));
    EXPECT_EQ(LzwBlock({}), (Bytes{0, 0}));
}

TEST(LzwEncoderTest, FullBlocksAndATableThatFills) {
    const Bytes data = DiskData(12, 4);
    const auto blocks = imagebuilder::LzwParse(data);
    // At least three blocks are needed so that the loop below has full ones to check; the last
    // block may be shorter.
    ASSERT_GT(blocks.size(), 2u);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].size(), imagebuilder::LzwCodesPerBlock) << i;
    // A full block outlives its table by 255 codes: entries near the top are in
    // use, and none past it.
    const auto top = *std::max_element(blocks[0].begin(), blocks[0].end());
    // The table's last entry is 0xFFF. A maximum above 0xF00 shows that the encoder goes on using
    // entries until the table is nearly full.
    EXPECT_GT(top, 0xF00);
    EXPECT_LE(top, 0xFFF);
}

// Block size changes what the table can do. With one code to a block no entry is ever defined, so
// everything is literals; 777 is odd, so each full block ends in a half-used byte that the decoder
// must step over.
TEST(LzwRoundTripTest, DataThroughEncoderAndDecoder) {
    struct Case {
        const char* name;
        Bytes data;
        std::size_t codesPerBlock;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 4096},
        {"one byte", {7}, 4096},
        {"one repeated byte", Bytes(100000, 0xE5), 4096},
        {"the filling text", FillingText(), 4096},
        {"a disk's data", DiskData(40, 1), 4096},
        {"a disk's data in blocks of one code", DiskData(1, 2), 1},
        {"a disk's data in odd blocks", DiskData(5, 3), 777},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto decoded = Decode(imagebuilder::LzwCompress(test.data, test.codesPerBlock));
        EXPECT_EQ(decoded.end, LzwEnd::StreamEnd);
        ASSERT_EQ(decoded.out.size(), test.data.size());
        EXPECT_TRUE(decoded.out == test.data);
    }
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

// A full block of zeros: runs of 1, 2, ... 3841 bytes, then 255 more of the longest.
constexpr std::size_t ZeroBlockBytes = 3841 * 3842 / 2 + 255 * 3841;

// The limit is tested before a whole code is written, never in the middle of one. With limit 6,
// "ABAB" is out and the next three bytes would make 7, so decoding stops at 4. A limit met exactly
// is no stop unless another code follows, as limit 7 against limit 4 shows.
TEST(LzwDecodeTest, StopsBeforeTheCodeThatWouldPassTheLimit) {
    // "AB", "AB", "ABA": 7 bytes.
    const Bytes packed = LzwBlock({'A', 'B', 0x100, 0x102});
    struct Case {
        std::size_t limit;
        LzwEnd end;
        std::string out;
    };
    for (const auto& test : {Case{7, LzwEnd::StreamEnd, "ABABABA"}, Case{6, LzwEnd::Limit, "ABAB"},
                             Case{4, LzwEnd::Limit, "ABAB"}, Case{0, LzwEnd::Limit, ""}}) {
        Bytes body;
        EXPECT_EQ(LzwDecode(packed, body, test.limit), test.end) << test.limit;
        EXPECT_EQ(AsText(body), test.out) << test.limit;
    }
}

// Runs grow by one byte a code, so 1, 3 and 6 zeros end on a whole run while 2 and 7 leave a
// remainder. The large counts stand one below a full block, at a full block, and five past two of
// them.
TEST(LzwEncoderTest, ZerosPackedFromTheirCount) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{6}, std::size_t{7},
          ZeroBlockBytes - 1, ZeroBlockBytes, 2 * ZeroBlockBytes + 5}) {
        const Bytes packed = imagebuilder::LzwZeros(count);
        Bytes body;
        EXPECT_EQ(LzwDecode(packed, body), LzwEnd::StreamEnd) << count;
        ASSERT_EQ(body.size(), count);
        EXPECT_EQ(std::count(body.begin(), body.end(), 0), static_cast<std::ptrdiff_t>(count));
    }
    // About 8 MB in one block of 6 KB.
    EXPECT_EQ(imagebuilder::LzwZeros(ZeroBlockBytes).size(), 2 + 4096 * 3 / 2u);
}

} // namespace
} // namespace sectorscope
