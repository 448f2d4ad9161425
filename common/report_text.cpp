#include "report_text.h"

#include "file_layer.h"

namespace common {

std::string Hex(std::int64_t value, int digits, int width) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    if (value < 0 && width == 32) bits = static_cast<std::uint32_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[bits & 15]);
        bits >>= 4;
    } while (bits);
    if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

std::vector<std::string> SplitCrLf(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find("\r\n", start);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 2;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

void ReportBuffer::Add(std::string_view text) {
    for (auto& piece : SplitCrLf(text)) lines_.push_back(std::move(piece));
}

std::int64_t ReportBuffer::TextLength() const {
    std::int64_t length = 0;
    for (const auto& line : lines_) length += static_cast<std::int64_t>(line.size()) + 1;
    return length ? length - 1 : 0;
}

void SaveLines(const std::string& fileName, const std::vector<std::string>& lines,
               const std::vector<std::string>& protect) {
    SafeOutFile out(fileName, protect);
    for (const auto& line : lines) {
        out.Write(line);
        out.Write("\r\n");
    }
    out.Commit();
}

std::vector<std::string> LoadLines(const std::string& fileName) {
    InFile in(fileName);
    const auto bytes = in.ReadAll();
    return SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace common
