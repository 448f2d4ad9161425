// The texts of report lines: numbers both ways, texts copied from images, and
// the values that a rebuild reads back after their labels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/report_text.h"

namespace sectorscope {

// Value of the run of hex digits at the end of the text; 32-bit, wrapping.
std::int32_t HexToInt(std::string_view text);
// Eight binary digits, highest bit first; "Error" above 255.
std::string ByteToBin(std::int32_t value);
// A byte's eight binary digits within a line (common::JoinLine).
struct BitsField {
    std::uint8_t Value;
};
inline std::size_t PieceLength(BitsField) {
    return 8;
}
char* WritePiece(char* out, BitsField bits);
// Value of the binary digits of the text: "1" counts, any other character is a 0 bit.
std::int32_t BinToInt(std::string_view text);

// The "#" number convention: upper-case hex padded to `digits`, never cut.
using common::Hex;
using common::HexField;
using common::JoinLine;
inline std::string Hex2(std::int64_t value) {
    return Hex(value, 2);
}
inline std::string Hex4(std::int64_t value) {
    return Hex(value, 4);
}
inline std::string Hex8(std::int64_t value) {
    return Hex(value, 8);
}

// A text field of an image: its bytes up to the first zero byte (all of them when there is none).
std::string TextUpToZero(std::span<const std::uint8_t> bytes);
// The field starts with `signature`, compared as text that ends at a zero byte.
bool SignatureMatches(std::span<const std::uint8_t> bytes, std::string_view signature);

// `width` characters after the first occurrence of `label` (all of the rest when
// width is npos; none when the start lies past the end).
//
// A log edited by hand can lack a label. Then the text starts at `missingStart`:
// the FDI rebuild reads from the line's start (0), the DSK rebuild from the
// label's length less one, where a search that finds nothing at position 0
// counts from 1. The two rebuilds were written that way and a damaged log still
// rebuilds as it always did.
std::string_view TextAfterLabel(std::string_view line, std::string_view label, std::size_t width,
                                std::size_t missingStart);

} // namespace sectorscope
