// Little-endian byte assembly for generated images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace imagebuilder {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
  public:
    ByteWriter& U8(std::uint32_t value);
    ByteWriter& U16(std::uint32_t value);
    ByteWriter& U32(std::uint32_t value);
    ByteWriter& Append(const Bytes& bytes);
    ByteWriter& Text(std::string_view text);
    // Text padded with `fill` (or cut) to exactly `width` bytes.
    ByteWriter& FixedText(std::string_view text, std::size_t width, std::uint8_t fill = 0);
    ByteWriter& Fill(std::size_t count, std::uint8_t value = 0);
    void PatchU16(std::size_t offset, std::uint32_t value);
    void PatchU32(std::size_t offset, std::uint32_t value);
    std::size_t Size() const { return bytes_.size(); }
    Bytes& Data() { return bytes_; }
    const Bytes& Data() const { return bytes_; }

  private:
    Bytes bytes_;
};

// Text given on a command line: \r, \n and \xHH stand for their bytes, a
// backslash before any other character for that character.
std::string Unescape(const std::string& text);

// Deterministic filler so each sector's data is recognisable.
Bytes PatternBytes(std::size_t count, std::uint32_t seed);

void WriteFile(const std::string& fileName, const Bytes& bytes);
Bytes ReadFile(const std::string& fileName);

} // namespace imagebuilder
