/*
 * Tests the LZHUF decoder by packing data with the image builder's encoder and unpacking it
 * through LzhDecode's read and write callbacks. Decode wraps those callbacks around vectors, and
 * most tests compare its output with the text or data they began with. Hand-made symbol streams
 * cover copies from the ring and streams that are cut short; generated data covers long runs in
 * which the code tree is rescaled. A last group passes plain functions as callbacks and unpacks
 * runs of zeros.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/testing/as_text.h"
#include "sectorscope/teledisk/lzhuf.h"
#include "tools/imagebuilder/lzhuf_encoder.h"

namespace sectorscope {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both callbacks clear onlySingleBytes when asked for a count other than 1, so a decoder that
// began to read or write in larger pieces would show up here.
struct Decoded {
    Bytes out;
    std::int32_t count = 0;
    bool onlySingleBytes = true;
};

Decoded Decode(const Bytes& input) {
    Decoded result;
    std::size_t position = 0;
    // At the end of the input the callback hands back fewer bytes than asked, here 0, and this is
    // how the decoder learns that the stream is over.
    auto read = [&](std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
        if (count != 1) result.onlySingleBytes = false;
        actual = 0;
        while (actual < count && position < input.size()) buffer[actual++] = input[position++];
    };
    auto write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
        if (count != 1) result.onlySingleBytes = false;
        result.out.insert(result.out.end(), buffer, buffer + count);
        actual = count;
    };
    result.count = LzhDecode(read, write);
    return result;
}

using common::testing::AsText;

// The index is the next eight bits of the stream, so a code of n bits fills 2^(8-n) neighbouring
// entries. Length 5, for example, fills eight each, and 0x50 to 0x8F holds the eight values 4 to
// 11. The checks sit on the edges of the groups, where a wrong group size would shift the values
// behind it.
TEST(LzhDistanceTablesTest, FollowTheGroupRule) {
    const auto& t = lzh::Distance;
    EXPECT_EQ(t.Upper[0x00], 0);
    EXPECT_EQ(t.Length[0x1F], 3);
    EXPECT_EQ(t.Upper[0x20], 1);
    EXPECT_EQ(t.Upper[0x4F], 3);
    EXPECT_EQ(t.Length[0x4F], 4);
    EXPECT_EQ(t.Upper[0x50], 4);
    EXPECT_EQ(t.Length[0x50], 5);
    EXPECT_EQ(t.Upper[0x8F], 11);
    EXPECT_EQ(t.Upper[0x90], 12);
    EXPECT_EQ(t.Length[0x90], 6);
    EXPECT_EQ(t.Upper[0xBF], 23);
    EXPECT_EQ(t.Upper[0xC0], 24);
    EXPECT_EQ(t.Length[0xEF], 7);
    EXPECT_EQ(t.Upper[0xEF], 47);
    EXPECT_EQ(t.Upper[0xF0], 48);
    EXPECT_EQ(t.Upper[0xFF], 63);
    EXPECT_EQ(t.Length[0xFF], 8);
}

// One byte is too little for a symbol whether its bits are all clear or all set.
TEST(LzhDecodeTest, ShortInputsProduceNothing) {
    for (const Bytes& input : {Bytes{}, Bytes{0x00}, Bytes{0xFF}}) {
        const auto decoded = Decode(input);
        EXPECT_TRUE(decoded.out.empty());
        EXPECT_EQ(decoded.count, 0);
    }
}

// Match takes a length and a distance, where distance 0 means the byte written last. A copy may
// overlap its own output: after "xy", 60 bytes at distance 1 give "xy" thirty more times. Two
// cases copy before anything is written and so pin down the ring's starting content, spaces in one
// place and zeros in another.
TEST(LzhDecodeTest, MatchesCopyFromTheRing) {
    struct Case {
        const char* name;
        std::function<void(imagebuilder::LzhEncoder&)> code;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"distance 0 repeats the byte just written",
         [](auto& e) {
             e.Literal('A');
             e.Match(3, 0);
         },
         "AAAA"},
        {"symbol 313 copies 60 bytes",
         [](auto& e) {
             e.Literal('x');
             e.Literal('y');
             e.Match(60, 1);
         },
         [] {
             std::string s = "xy";
             for (int i = 0; i < 30; ++i) s += "xy";
             return s;
         }()},
        {"spaces before any output", [](auto& e) { e.Match(5, 100); }, "     "},
        {"the end of the ring starts as zeros", [](auto& e) { e.Match(60, 4095); },
         std::string(60, '\0')},
        {"longest distance after output",
         [](auto& e) {
             // Distance 4095 reaches 4096 bytes back, so after exactly 4096 literals the copy
             // begins at the very first one and gives "abc".
             for (int i = 0; i < 4096; ++i) e.Literal(static_cast<std::uint8_t>('a' + i % 26));
             e.Match(3, 4095);
         },
         [] {
             std::string s;
             for (int i = 0; i < 4096; ++i) s += static_cast<char>('a' + i % 26);
             return s + "abc";
         }()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        imagebuilder::LzhEncoder encoder;
        test.code(encoder);
        const auto decoded = Decode(encoder.Finish());
        EXPECT_EQ(AsText(decoded.out), test.expected);
        EXPECT_EQ(decoded.count, static_cast<std::int32_t>(test.expected.size()));
        EXPECT_TRUE(decoded.onlySingleBytes);
    }
}

// A match symbol is its length plus 253, so the shortest copy, 3 bytes, is symbol 256, the first
// value past the literals.
TEST(LzhDecodeTest, MatchSymbol256CopiesThreeBytes) {
    imagebuilder::LzhEncoder encoder;
    encoder.Literal('1');
    encoder.Literal('2');
    encoder.Literal('3');
    encoder.Match(3, 2);
    EXPECT_EQ(AsText(Decode(encoder.Finish()).out), "123123");
}

TEST(LzhDecodeTest, LastBitsWithoutAByteAfterThemAreDropped) {
    imagebuilder::LzhEncoder encoder;
    encoder.Literal('A');
    encoder.Literal('B');
    Bytes stream = encoder.Finish();
    EXPECT_EQ(AsText(Decode(stream).out), "AB");
    // Without the closing byte the last symbol's bits never count as available.
    stream.pop_back();
    EXPECT_EQ(AsText(Decode(stream).out), "A");

    // A distance code is 9 to 14 bits: the end cuts it, not the match symbol
    // before it, and the whole match is dropped, whatever the bit alignment.
    for (int literals = 1; literals <= 8; ++literals) {
        imagebuilder::LzhEncoder match;
        for (int i = 0; i < literals; ++i) match.Literal(static_cast<std::uint8_t>('a' + i));
        // The distance points at the first literal, so the copy would be valid if its code were
        // whole; a change in the output can come from the cut alone.
        match.Match(3, literals - 1);
        Bytes cut = match.Finish();
        cut.pop_back();
        EXPECT_EQ(AsText(Decode(cut).out), std::string("abcdefgh", literals)) << literals;
    }
}

// Gives pseudo-random data that the seed determines, mixing repeats, runs of one byte, full-range
// noise and noise of 16 values. Repeats reach up to 5000 bytes back, past the ring's 4096, and
// last up to 72 bytes, past the longest match of 60, so the encoder meets both limits.
Bytes VariedData(std::size_t size, std::uint32_t seed) {
    Bytes data;
    std::uint32_t state = seed;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    while (data.size() < size) {
        const auto kind = next() % 4;
        if (kind == 0 && data.size() > 100) {
            // A repeat of something earlier, near or far.
            const std::size_t back = 1 + next() % std::min<std::size_t>(data.size(), 5000);
            const std::size_t length = 3 + next() % 70;
            // The index follows the growing size, so a repeat longer than its distance reads bytes
            // it has itself just added.
            for (std::size_t i = 0; i < length; ++i) data.push_back(data[data.size() - back]);
        } else if (kind == 1) {
            data.insert(data.end(), 1 + next() % 200, static_cast<std::uint8_t>(next()));
        } else {
            for (int i = 0, n = 1 + static_cast<int>(next() % 40); i < n; ++i)
                data.push_back(static_cast<std::uint8_t>(next() % (kind == 2 ? 256 : 16)));
        }
    }
    // The last piece may run over the wanted size; the cut makes the length exact.
    data.resize(size);
    return data;
}

// The root reaches 0x8000 after 32768 - 314 = 32454 symbols and again about 16384 later, near
// 48838; the count asked for, 49466, lies past that.
TEST(LzhDecodeTest, RoundTripsThroughSeveralRescales) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        const Bytes data = VariedData(400000, seed);
        std::size_t symbols = 0;
        const Bytes packed = imagebuilder::LzhCompress(data, &symbols);
        // The root starts at 314 and halves at 0x8000: this many symbols rescale at least twice.
        EXPECT_GT(symbols, 0x8000u + 0x4000u + 314u);
        const auto decoded = Decode(packed);
        ASSERT_EQ(decoded.out.size(), data.size()) << seed;
        EXPECT_TRUE(decoded.out == data) << seed;
    }
}

TEST(LzhDecodeTest, RoundTripsSmallAndUniformData) {
    for (const Bytes& data :
         {Bytes{}, Bytes{7}, Bytes(100000, 0xE5), Bytes{0, 1, 2, 0, 1, 2, 0, 1, 2, 0}}) {
        EXPECT_TRUE(Decode(imagebuilder::LzhCompress(data)).out == data) << data.size();
    }
}

// Plain functions work as callbacks too.
const Bytes* functionInput = nullptr;
// Plain functions capture nothing, so input, position and output are globals. They must be set
// again before each decoding, as the test does.
std::size_t functionPosition = 0;
Bytes functionOutput;
void ReadFromGlobal(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
    actual = 0;
    while (actual < count && functionPosition < functionInput->size())
        buffer[actual++] = (*functionInput)[functionPosition++];
}
void WriteToGlobal(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
    functionOutput.insert(functionOutput.end(), buffer, buffer + count);
    actual = count;
}

// The references bind to the functions themselves, which shows that LzhDecode accepts the named
// procedure types as well as lambdas.
TEST(LzhDecodeTest, TakesFunctionReferences) {
    const Bytes data = VariedData(5000, 9);
    const Bytes packed = imagebuilder::LzhCompress(data);
    functionInput = &packed;
    functionPosition = 0;
    functionOutput.clear();
    TLzhReadProc& read = ReadFromGlobal;
    TLzhWriteProc& write = WriteToGlobal;
    EXPECT_EQ(LzhDecode(read, write), 5000);
    EXPECT_TRUE(functionOutput == data);
}

} // namespace
} // namespace sectorscope

namespace sectorscope {
namespace {

TEST(LzhEncoderTest, ZerosPackedFromTheirCount) {
    // 61 to 63 lie just past the longest match of 60 bytes, where a remainder too short for a
    // match has to be packed in another way.
    for (const std::size_t count : {0, 1, 2, 3, 4, 61, 62, 63, 100000}) {
        const auto decoded = Decode(imagebuilder::LzhZeros(count));
        EXPECT_TRUE(decoded.out == Bytes(count, 0)) << count;
    }
    // Long runs pack to well under a tenth of their size.
    EXPECT_LT(imagebuilder::LzhZeros(1 << 20).size(), (1u << 20) / 30);
}

} // namespace
} // namespace sectorscope
