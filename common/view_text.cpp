#include "view_text.h"

#include <algorithm>
#include <span>

#include "code_page_866.h"
#include "report_text.h"

namespace common {

namespace {

constexpr char16_t Ellipsis = u'\u2026';

void Append(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// Strict: overlong forms, encoded surrogates and values past U+10FFFF are errors.
bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 1;
        char32_t code = lead;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0x80) {
            return false;
        }
        if (bytes.size() - i < static_cast<std::size_t>(length)) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return false;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return false;
        Append(out, code);
        i += length;
    }
    return true;
}

void ShowControls(std::u16string& text, std::size_t from) {
    for (char16_t& c : std::span(text).subspan(from)) {
        if (c < 0x20 && c != u'\t')
            c = static_cast<char16_t>(0x2400 + c);
        else if (c == 0x7F)
            c = u'\u2421';
        else if (c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1)
            c = u'\uFFFD';
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// `kept` code units of the text around the ellipsis, the odd one at the front.
std::u16string Elided(std::u16string_view text, std::size_t kept) {
    std::size_t head = (kept + 1) / 2;
    std::size_t tail = kept / 2;
    if (head > 0 && IsHighSurrogate(text[head - 1])) --head;
    if (tail > 0 && IsLowSurrogate(text[text.size() - tail])) --tail;
    std::u16string out(text.substr(0, head));
    out.push_back(Ellipsis);
    out.append(text.substr(text.size() - tail));
    return out;
}

void AppendDecoded(std::string_view bytes, std::u16string& text) {
    const std::size_t from = text.size();
    // Plain ASCII, nearly every report line, is widened in one go.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        text.resize(from + bytes.size());
        std::copy(bytes.begin(), bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(from));
    } else if (!DecodeUtf8(bytes, text)) {
        text.resize(from);
        for (const char byte : bytes) text.push_back(CodePage866(static_cast<unsigned char>(byte)));
    }
}

} // namespace

std::u16string ViewText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    AppendViewText(bytes, text);
    return text;
}

std::u16string DecodedText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    AppendDecoded(bytes, text);
    return text;
}

void AppendViewText(std::string_view bytes, std::u16string& text) {
    const std::size_t from = text.size();
    AppendDecoded(bytes, text);
    ShowControls(text, from);
}

std::u16string JoinedViewText(const ReportBuffer& report, std::size_t first,
                              std::u16string_view separator) {
    std::u16string text;
    for (std::size_t i = first; i < report.Count(); ++i) {
        if (i > first) text += separator;
        text += ViewText(report.Line(i));
    }
    return text;
}

std::u16string ElideMiddle(std::u16string_view text, int width,
                           const std::function<int(std::u16string_view)>& measure) {
    if (measure(text) <= width) return std::u16string(text);
    // The widest that fits: kept code units between 0 and all but one.
    std::size_t fits = 0;
    std::size_t tooWide = text.size();
    while (tooWide - fits > 1) {
        const std::size_t middle = fits + (tooWide - fits) / 2;
        if (measure(Elided(text, middle)) <= width)
            fits = middle;
        else
            tooWide = middle;
    }
    return Elided(text, fits);
}

} // namespace common
