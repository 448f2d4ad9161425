#include "number_text.h"

#include <array>
#include <cstring>

namespace sectorscope {

std::int32_t HexToInt(std::string_view text) {
    std::uint32_t result = 0;
    std::uint32_t weight = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const char c = *it;
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        result += digit * weight;
        weight <<= 4;
    }
    return static_cast<std::int32_t>(result);
}

namespace {

// The four binary digits of each nibble.
constexpr std::array<std::array<char, 4>, 16> NibbleDigits = [] {
    std::array<std::array<char, 4>, 16> digits{};
    for (int value = 0; value < 16; ++value)
        for (int bit = 0; bit < 4; ++bit) digits[value][3 - bit] = value & (1 << bit) ? '1' : '0';
    return digits;
}();

} // namespace

char* WritePiece(char* out, BitsField bits) {
    std::memcpy(out, NibbleDigits[bits.Value >> 4].data(), 4);
    std::memcpy(out + 4, NibbleDigits[bits.Value & 15].data(), 4);
    return out + 8;
}

std::string ByteToBin(std::int32_t value) {
    // A negative value shows its low eight bits.
    if (value > 255) return "Error";
    return JoinLine(BitsField{static_cast<std::uint8_t>(value)});
}

std::int32_t BinToInt(std::string_view text) {
    std::uint32_t result = 0;
    std::uint32_t weight = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        if (*it == '1') result += weight;
        weight <<= 1;
    }
    return static_cast<std::int32_t>(result);
}

std::string TextUpToZero(std::span<const std::uint8_t> bytes) {
    std::size_t length = 0;
    while (length < bytes.size() && bytes[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

bool SignatureMatches(std::span<const std::uint8_t> bytes, std::string_view signature) {
    return bytes.size() >= signature.size() &&
           TextUpToZero(bytes.first(signature.size())) == signature;
}

std::string_view TextAfterLabel(std::string_view line, std::string_view label, std::size_t width,
                                std::size_t missingStart) {
    const auto at = line.find(label);
    const std::size_t start = at == std::string_view::npos ? missingStart : at + label.size();
    if (start >= line.size()) return {};
    return line.substr(start, width);
}

} // namespace sectorscope
