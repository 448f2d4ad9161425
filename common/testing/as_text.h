// Bytes as a string, for comparing them with what the file layer reads and writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace common::testing {

inline std::string AsText(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace common::testing
