/*
 * These tests pin down three layers of the Teledisk reader: the checksum, the fields of a sector
 * record, and the expansion of a sector's data block. Expected values are either written out by
 * hand or made by the image builder, whose code is separate from the reader's. For expansion, each
 * block is placed in a fresh memory stream, and a sink callback gathers the output while a second
 * callback counts size mismatches. The output, the stream position and the returned result are
 * then compared together, so a wrong byte count shows even when the data is right.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sectorscope/teledisk/td0_format.h"
#include "tools/imagebuilder/td0.h"

namespace sectorscope::teledisk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length is narrowed to 16 bits, so the text must stay under 65536 bytes or only part of it
// would be summed.
std::uint16_t CrcOf(const std::string& text) {
    return Crc16(reinterpret_cast<const std::uint8_t*>(text.data()),
                 static_cast<std::uint16_t>(text.size()));
}

TEST(Crc16Test, CatalogueValuesAndTableEntries) {
    EXPECT_EQ(CrcOf("123456789"), 0x0FB3);
    EXPECT_EQ(CrcOf("abc"), 0x8089);
    // With no bytes the starting register comes back, which shows that it starts at zero.
    EXPECT_EQ(CrcOf(""), 0x0000);
    // The table keeps the high and low bytes of an entry in separate arrays. Entry 1 is the
    // polynomial 0xA097 itself; entry 2 is that shifted left once, 0x412E after the carry drops,
    // XORed with 0xA097 to give 0xE1B9.
    const auto entry = [](int i) { return Crc16Table.High[i] << 8 | Crc16Table.Low[i]; };
    EXPECT_EQ(entry(0), 0x0000);
    EXPECT_EQ(entry(1), 0xA097);
    EXPECT_EQ(entry(2), 0xE1B9);
    EXPECT_EQ(entry(0x80), 0xD88F);
    EXPECT_EQ(entry(0xFF), 0xF087);
}

TEST(Crc16Test, HeaderExample) {
    const Bytes header = {'T', 'D', 0x00, 0x00, 0x15, 0x00, 0x01, 0x00, 0x00, 0x02};
    EXPECT_EQ(Crc16(header.data(), 10), 0x4106);
    TTD0Header record;
    std::copy(header.begin(), header.end(), record.Bytes.begin());
    // The checksum covers the first ten bytes and is stored low byte first, so 0x4106 becomes
    // 0x06, 0x41.
    record.Bytes[10] = 0x06;
    record.Bytes[11] = 0x41;
    EXPECT_TRUE(record.CrcMatches());
    record.Bytes[11] = 0x42;
    EXPECT_FALSE(record.CrcMatches());
}

TEST(Crc16Test, UpdateContinuesAndAgreesWithBitwiseForm) {
    const std::string text = "Teledisk data, in two pieces";
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    // The register must start at zero for the pieces to equal the one-shot result; 10, 0 and 18
    // bytes make up the 28 of the text.
    std::uint16_t crc = 0;
    Crc16Update(crc, data, 10);
    Crc16Update(crc, data + 10, 0); // no bytes: register unchanged
    Crc16Update(crc, data + 10, static_cast<std::uint16_t>(text.size() - 10));
    EXPECT_EQ(crc, CrcOf(text));
    for (int byte = 0; byte < 256; ++byte) {
        // From a zero register the first byte selects the table entry of the same number, so the
        // loop visits all 256. The second byte carries that entry through one more step.
        const std::uint8_t value[2] = {static_cast<std::uint8_t>(byte), 0x5A};
        ASSERT_EQ(Crc16(value, 2), imagebuilder::td0::Crc16(value, 2)) << byte;
    }
}

TEST(Td0RecordsTest, PresenceRules) {
    // Only the third, fourth and fifth bytes vary, so a failure points to the number, size code or
    // flags.
    const auto sector = [](std::uint8_t R, std::uint8_t N, std::uint8_t flags) {
        const std::uint8_t bytes[6] = {0, 0, R, N, flags, 0};
        return TTD0Sector::From(bytes);
    };
    EXPECT_TRUE(sector(0x65, 2, 0).EndsTrack());
    EXPECT_TRUE(sector(1, 2, 0).HasData());
    // 0x4F sets neither 0x10 nor 0x20, the two flags that each mean no data below. Size code 7 is
    // the largest accepted, as 8 fails even with clear flags.
    EXPECT_TRUE(sector(1, 7, 0x4F).HasData());
    EXPECT_FALSE(sector(1, 2, 0x10).HasData());
    EXPECT_FALSE(sector(1, 2, 0x20).HasData());
    EXPECT_FALSE(sector(1, 8, 0).HasData());
    EXPECT_EQ(sector(1, 0, 0).Size(), 128);
    // The size is 128 shifted left by the code: 128 << 7 is 16384.
    EXPECT_EQ(sector(1, 7, 0).Size(), 16384);
}

struct ExpandCase {
    const char* name;
    Bytes block; // the data area from the block on
    std::int32_t S;
    std::int32_t produced;
    Bytes data;           // expected output, when short enough to list
    std::size_t consumed; // bytes of the area read
    // The last two members have defaults, so a row names them only when it expects a mismatch
    // signal or a cut.
    int mismatches = 0;
    bool cutShort = false;
};

// Lets a case put loose bytes behind a built block, to show that they stay unread.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Repeat(const Bytes& piece, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

TEST(ExpandDataBlockTest, Cases) {
    using namespace imagebuilder::td0;
    const Bytes data512 = imagebuilder::PatternBytes(512, 3);
    const Bytes data600 = imagebuilder::PatternBytes(599, 4);
    const Bytes pattern16 = imagebuilder::PatternBytes(16, 5);
    // A block opens with a two-byte length and an encoding byte, so consumed counts start from 3.
    // A repeat adds a two-byte count and a pair, giving 7. A run adds a two-byte head and its
    // bytes: type 4 has a pattern of 2^4 = 16, so 3 + 2 + 16 = 21 are read, and 40 repeats (640
    // bytes) are cut to 512. Literals are not cut: 200 bytes come out whole for a sector of 128.
    const std::vector<ExpandCase> cases = {
        {"raw exact", RawBlock(data512), 512, 512, data512, 515},
        {"raw longer than the sector leaves the rest unread", RawBlock(data600), 512, 512,
         Bytes(data600.begin(), data600.begin() + 512), 515},
        {"raw shorter than the sector", RawBlock({1, 2, 3}), 512, 3, {1, 2, 3}, 6},
        {"repeat fits", RepeatBlock(256, 0xE5, 0xF6), 512, 512, Repeat({0xE5, 0xF6}, 256), 7},
        {"repeat of nothing signals", RepeatBlock(0, 1, 2), 512, 0, {}, 7, 1},
        {"repeat too short signals", RepeatBlock(100, 1, 2), 512, 200, Repeat({1, 2}, 100), 7, 1},
        {"repeat too long is kept whole", RepeatBlock(300, 1, 2), 512, 600, Repeat({1, 2}, 300), 7,
         1},
        {"runs: pattern of 16 cut to the sector", RunBlock({{4, 40, pattern16}}), 512, 512,
         Repeat(pattern16, 32), 21},
        {"runs: T = 3 is a pattern of 8", RunBlock({{3, 2, {1, 2, 3, 4, 5, 6, 7, 8}}}), 128, 16,
         Repeat({1, 2, 3, 4, 5, 6, 7, 8}, 2), 13},
        {"runs: literal then pair",
         RunBlock({{0, 3, {9, 8, 7}}, {1, 2, {5, 6}}}),
         128,
         7,
         {9, 8, 7, 5, 6, 5, 6},
         12},
        {"runs: T = 7 yields nothing", RunBlock({{7, 9, {}}, {0, 1, {4}}}), 128, 1, {4}, 8},
        {"runs: literal overshoot ends the loop",
         Cat({RunBlock({{0, 200, Bytes(200, 1)}}), {0, 1, 2}}), 128, 200, Bytes(200, 1), 205},
        {"runs: L bounds the runs", RunBlock({{0, 2, {1, 2}}, {0, 1, {3}}}, 3), 128, 2, {1, 2}, 7},
        {"runs: area ends after a T = 7 head", {0x10, 0, 2, 0, 1, 7, 7, 3}, 128, 1, {7}, 8},
        {"runs: area ends between runs", {0x10, 0, 2, 0, 2, 7, 8}, 128, 2, {7, 8}, 7},
        {"runs: area ends inside a head", {0x10, 0, 2, 0, 1, 6, 0}, 128, 1, {6}, 7, 0, true},
        {"unknown encoding reads nothing more",
         Cat({BlockWithEncoding(3, {1, 2, 3})}),
         128,
         0,
         {},
         3},
        {"area ends inside the length", {0x10}, 128, 0, {}, 1, 0, true},
        {"area ends before the encoding", {0x10, 0}, 128, 0, {}, 2, 0, true},
        {"area ends inside the repeat", {5, 0, 1, 0x40, 0, 1}, 128, 0, {}, 6, 0, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryStream area("image.td0");
        // The bytes are set directly, so the position later counts just what the expansion read.
        area.Bytes() = test.block;
        Bytes out;
        int mismatches = 0;
        const auto result = ExpandDataBlock(
            area, test.S,
            [&](const std::uint8_t* bytes, std::size_t count) {
                // Appending keeps the order when output arrives in several pieces.
                out.insert(out.end(), bytes, bytes + count);
            },
            [&] {
                // A repeat's size is known from its count, 100 pairs being 200 bytes against 512,
                // so the signal must come before any output.
                EXPECT_TRUE(out.empty()) << "signalled before appending";
                ++mismatches;
            });
        EXPECT_EQ(result.Produced, test.produced);
        EXPECT_EQ(static_cast<std::int32_t>(out.size()), test.produced);
        EXPECT_EQ(out, test.data);
        EXPECT_EQ(area.Position(), test.consumed);
        EXPECT_EQ(mismatches, test.mismatches);
        EXPECT_EQ(result.CutShort, test.cutShort);
    }
}

// The counterpart of the cut-short cases: an area that ends inside a length, head or repeat
// returns a result, but one that ends inside a promised payload throws.
TEST(ExpandDataBlockTest, PayloadPastTheEndIsAnError) {
    using namespace imagebuilder::td0;
    // The literal run promises 5 bytes and the type 2 pattern 2^2 = 4, with 2 present in each. A
    // raw block of length 0 throws although bytes follow it.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"raw", {0x10, 0, 0, 1, 2}},
        {"raw of length 0", {0, 0, 0, 1, 2, 3}},
        {"literal run", {0x10, 0, 2, 0, 5, 1, 2}},
        {"pattern", {0x10, 0, 2, 2, 5, 1, 2}},
    };
    for (const auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        MemoryStream area("image.td0");
        area.Bytes() = block;
        EXPECT_THROW(ExpandDataBlock(
                         area, 512, [](const std::uint8_t*, std::size_t) {}, [] {}),
                     common::FileError);
    }
}

} // namespace
} // namespace sectorscope::teledisk
