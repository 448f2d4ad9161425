#include "little_endian.h"

#include <stdexcept>

namespace common {

ByteWriter& ByteWriter::U8(std::uint32_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

ByteWriter& ByteWriter::U16(std::uint32_t value) {
    std::uint8_t bytes[2];
    PutLeU16(bytes, value);
    bytes_.insert(bytes_.end(), bytes, bytes + sizeof bytes);
    return *this;
}

ByteWriter& ByteWriter::U32(std::uint32_t value) {
    std::uint8_t bytes[4];
    PutLeU32(bytes, value);
    bytes_.insert(bytes_.end(), bytes, bytes + sizeof bytes);
    return *this;
}

ByteWriter& ByteWriter::Append(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

ByteWriter& ByteWriter::FixedText(std::string_view text, std::size_t width, std::uint8_t fill) {
    text = text.substr(0, width);
    Text(text);
    return Fill(width - text.size(), fill);
}

ByteWriter& ByteWriter::Fill(std::size_t count, std::uint8_t value) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
}

void ByteWriter::PatchU16(std::size_t offset, std::uint32_t value) {
    if (offset > bytes_.size() || bytes_.size() - offset < 2)
        throw std::out_of_range("ByteWriter::PatchU16 past the bytes written");
    PutLeU16(bytes_.data() + offset, value);
}

void ByteWriter::PatchU32(std::size_t offset, std::uint32_t value) {
    if (offset > bytes_.size() || bytes_.size() - offset < 4)
        throw std::out_of_range("ByteWriter::PatchU32 past the bytes written");
    PutLeU32(bytes_.data() + offset, value);
}

} // namespace common
