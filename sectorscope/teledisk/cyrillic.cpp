#include "cyrillic.h"

#include <cstdint>
#include <new>

#include "common/code_page_866.h"

namespace sectorscope::teledisk {

namespace {

// Control bytes other than tab, line feed and carriage return have no place in a report line.
char16_t Character(std::uint8_t byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r') return byte;
    if (byte < 0x20 || byte == 0x7F) return 0xFFFD;
    return common::CodePage866(byte);
}

void AppendUtf8(std::string& out, char16_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

void DosCyrillicToUtf8(std::string& Text) {
    // Built whole before it replaces the text: without memory the text stays as it was.
    try {
        std::string out = "\xEF\xBB\xBF";
        out.reserve(3 + Text.size() * 3);
        for (const char byte : Text) AppendUtf8(out, Character(static_cast<std::uint8_t>(byte)));
        Text.swap(out);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace sectorscope::teledisk
