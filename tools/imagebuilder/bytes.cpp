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
