// Byte assembly for generated images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/little_endian.h"

namespace imagebuilder {

using Bytes = std::vector<std::uint8_t>;

// The project's own little-endian writer: the analyser's writers use it too.
using ByteWriter = common::ByteWriter;

// Text given on a command line: \r, \n and \xHH stand for their bytes, a
// backslash before any other character for that character.
std::string Unescape(const std::string& text);

// Deterministic filler so each sector's data is recognisable.
Bytes PatternBytes(std::size_t count, std::uint32_t seed);

void WriteFile(const std::string& fileName, const Bytes& bytes);
Bytes ReadFile(const std::string& fileName);

} // namespace imagebuilder
