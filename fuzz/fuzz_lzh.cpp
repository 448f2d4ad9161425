// Any bytes as an LZHUF stream: the decoder must end, and say how much it wrote.
#include <cstdint>
#include <vector>

#include "sectorscope/teledisk/lzhuf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t position = 0;
    std::vector<std::uint8_t> out;
    auto read = [&](std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
        actual = 0;
        while (actual < count && position < size) buffer[actual++] = data[position++];
    };
    auto write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
        out.insert(out.end(), buffer, buffer + count);
        actual = count;
    };
    const std::int32_t count = sectorscope::LzhDecode(read, write);
    if (count < 0 || static_cast<std::size_t>(count) != out.size()) __builtin_trap();
    // Every match costs at least ten bits and yields at most 60 bytes.
    if (out.size() > size * 48 + 60) __builtin_trap();
    return 0;
}
