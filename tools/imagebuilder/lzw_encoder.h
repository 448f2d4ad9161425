// An LZW encoder for Teledisk 1.x "td" images: 12-bit codes in blocks, a fresh
// table for each block, written apart from the analyser's decoder so that round
// trips check both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes.h"

namespace imagebuilder {

using LzwCodes = std::vector<std::uint16_t>;

// Teledisk 1.x closed a block after this many codes.
inline constexpr std::size_t LzwCodesPerBlock = 4096;

// The codes of a greedy LZW parse, split into blocks of at most codesPerBlock
// codes; the table starts afresh (first free code 256) with each block and
// takes no more entries once code 4095 is given out.
std::vector<LzwCodes> LzwParse(const Bytes& data, std::size_t codesPerBlock = LzwCodesPerBlock);

// One block as stored: its length word in 4-bit units (three per code), then
// the codes, two in three bytes with the first in the low twelve bits, and an
// odd last one in two bytes.
Bytes LzwBlock(const LzwCodes& codes);

Bytes LzwCompress(const Bytes& data, std::size_t codesPerBlock = LzwCodesPerBlock);

// `count` zero bytes packed straight from the count, without holding them: each
// code one byte longer than the last while the table takes entries, so a full
// block of 6 KB stands for about 8 MB.
Bytes LzwZeros(std::uint64_t count);

} // namespace imagebuilder
