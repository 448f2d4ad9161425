// Little-endian numbers as every format here stores them: read from bytes in memory,
// put into them, or appended to a growing image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace common {

constexpr std::uint16_t LeU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

constexpr std::uint32_t LeU32(const std::uint8_t* at) {
    return LeU16(at) | static_cast<std::uint32_t>(LeU16(at + 2)) << 16;
}

// The low 16 or 32 bits of `value`.
constexpr void PutLeU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void PutLeU32(std::uint8_t* at, std::uint32_t value) {
    PutLeU16(at, value);
    PutLeU16(at + 2, value >> 16);
}

// Bytes appended at the end; numbers little-endian, each cut to its width.
class ByteWriter {
  public:
    ByteWriter() = default;
    explicit ByteWriter(std::vector<std::uint8_t> start) : bytes_(std::move(start)) {}

    ByteWriter& U8(std::uint32_t value);
    ByteWriter& U16(std::uint32_t value);
    ByteWriter& U32(std::uint32_t value);
    ByteWriter& Append(std::span<const std::uint8_t> bytes);
    ByteWriter& Text(std::string_view text);
    // Text padded with `fill` (or cut) to exactly `width` bytes.
    ByteWriter& FixedText(std::string_view text, std::size_t width, std::uint8_t fill = 0);
    ByteWriter& Fill(std::size_t count, std::uint8_t value = 0);
    // Over bytes already written; an offset past them is std::out_of_range.
    void PatchU16(std::size_t offset, std::uint32_t value);
    void PatchU32(std::size_t offset, std::uint32_t value);

    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& Data() { return bytes_; }
    const std::vector<std::uint8_t>& Data() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace common
