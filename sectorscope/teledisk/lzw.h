// The "advanced compression" of Teledisk 1.x: LZW with fixed 12-bit codes.
//
// The stream is a row of blocks. Each block starts with a little-endian word
// giving its length in 4-bit units, three per code (Teledisk counts the codes'
// bits divided by four, so a full block of 4096 codes says 12288 for its 6144
// bytes); the word itself is not counted. Two codes share three bytes, the
// first in the low twelve bits; an odd last code takes two bytes. Every block
// starts a fresh table: codes 0-255 stand for themselves, 256 is the first
// free one, and a full table takes no more entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace sectorscope {

namespace lzw {

inline constexpr unsigned CodeBits = 12;
inline constexpr unsigned TableSize = 1u << CodeBits;
inline constexpr unsigned FirstFreeCode = 256;
inline constexpr unsigned UnitsPerCode = CodeBits / 4;

} // namespace lzw

// Why the decoding ended. Damage ends it as the end of the stream does, after
// every byte decoded before it.
enum class LzwEnd {
    StreamEnd,     // after the last whole block
    UndefinedCode, // a code the table does not hold yet
    CutBlock,      // the file ends inside a length word or a block
    BadLength,     // a length that is no whole number of codes
    Limit,         // the next code's string would take Body past the limit
};

// Appends the bytes that Packed decodes to, Body never growing past Limit
// bytes. Besides Body, the decoder keeps only its table of 4096 entries.
LzwEnd LzwDecode(std::span<const std::uint8_t> Packed, std::vector<std::uint8_t>& Body,
                 std::size_t Limit = std::numeric_limits<std::size_t>::max());

} // namespace sectorscope
