#include "bytes.h"

#include "common/file_layer.h"

namespace imagebuilder {

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'r')
            out += '\r';
        else if (kind == 'n')
            out += '\n';
        else if (kind == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += kind;
    }
    return out;
}

ByteWriter& ByteWriter::U8(std::uint32_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

ByteWriter& ByteWriter::U16(std::uint32_t value) {
    return U8(value).U8(value >> 8);
}

ByteWriter& ByteWriter::U32(std::uint32_t value) {
    return U16(value).U16(value >> 16);
}

ByteWriter& ByteWriter::Append(const Bytes& bytes) {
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
    bytes_.at(offset) = static_cast<std::uint8_t>(value);
    bytes_.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void ByteWriter::PatchU32(std::size_t offset, std::uint32_t value) {
    PatchU16(offset, value);
    PatchU16(offset + 2, value >> 16);
}

Bytes PatternBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

void WriteFile(const std::string& fileName, const Bytes& bytes) {
    common::SafeOutFile out(fileName);
    out.Write(bytes);
    out.Commit();
}

Bytes ReadFile(const std::string& fileName) {
    return common::InFile(fileName).ReadAll();
}

} // namespace imagebuilder
