// Names as a file system stores them, in a code page of their machine, made fit for a report
// line and a path: one byte, one character.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace common::files {

// Control characters, bytes above 0x7F and "/" (which would read as a folder) become "?";
// trailing spaces and zero bytes, the padding of fixed-width fields, are dropped.
inline std::string DiskName(std::span<const std::uint8_t> bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == 0)) --end;
    std::string name;
    name.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t byte = bytes[i];
        name += byte < 0x20 || byte >= 0x7F || byte == '/' ? '?' : static_cast<char>(byte);
    }
    return name;
}

} // namespace common::files
