// Numbers to and from the texts of report lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sectorscope {

// Value of the run of hex digits at the end of the text; 32-bit, wrapping.
std::int32_t HexToInt(std::string_view text);
// Eight binary digits, highest bit first; "Error" above 255.
std::string ByteToBin(std::int32_t value);
// Value of the binary digits of the text: "1" counts, any other character is a 0 bit.
std::int32_t BinToInt(std::string_view text);

// The "#" number convention: upper-case hex padded to `digits`, never cut.
std::string Hex(std::int64_t value, int digits, int width = 32);
inline std::string Hex2(std::int64_t value) {
    return Hex(value, 2);
}
inline std::string Hex4(std::int64_t value) {
    return Hex(value, 4);
}
inline std::string Hex6(std::int64_t value) {
    return Hex(value, 6);
}
inline std::string Hex8(std::int64_t value) {
    return Hex(value, 8);
}

} // namespace sectorscope
