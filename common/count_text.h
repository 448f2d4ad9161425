// Counts in the project's own texts read naturally: "1 byte", "2 bytes".
#pragma once

#include <cstdint>
#include <string>

namespace common {

inline std::string Bytes(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace common
