// File names as the programs show them to people.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The name with each control character written as "?": a line break would split a report
// line (and so a log that is read back by line), an escape sequence would reach the
// terminal. C0 controls, DEL and the UTF-8 forms of the C1 controls count; other bytes
// pass unchanged. The file keeps its name; JSON escapes the name as JSON does.
inline std::string ShownName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const bool c1 = byte == 0xC2 && i + 1 < name.size() &&
                        static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(name[i + 1]) <= 0x9F;
        if (c1) {
            shown += '?';
            ++i;
        } else {
            shown += byte < 0x20 || byte == 0x7F ? '?' : name[i];
        }
    }
    return shown;
}

} // namespace common
