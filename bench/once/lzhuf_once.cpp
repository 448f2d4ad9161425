// lzhuf_once IMAGE.td0 [--read-only]
// Decodes the packed data area of a Teledisk image once, from memory, through
// inlined callbacks as the analysis does, and prints the decoded size. With
// --read-only it reads the file and stops: under callgrind the difference of
// the two runs is the decoder's own cost (see bench/instructions.sh).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "sectorscope/teledisk/lzhuf.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: lzhuf_once IMAGE.td0 [--read-only]\n", stderr);
        return 64;
    }
    const bool readOnly = argc > 2 && std::string(argv[2]) == "--read-only";
    common::InFile file(argv[1]);
    const auto bytes = file.ReadAll();
    constexpr std::size_t HeaderSize = 12;
    std::vector<std::uint8_t> out(bytes.size() * 48 + 64); // the most a stream can yield
    std::size_t written = 0;
    if (!readOnly && bytes.size() > HeaderSize) {
        const std::uint8_t* next = bytes.data() + HeaderSize;
        const std::uint8_t* const end = bytes.data() + bytes.size();
        auto read = [&](std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
            actual = static_cast<std::uint16_t>(
                std::min<std::size_t>(count, static_cast<std::size_t>(end - next)));
            for (std::uint16_t i = 0; i < actual; ++i) buffer[i] = *next++;
        };
        std::uint8_t* const target = out.data();
        auto write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
            for (std::uint16_t i = 0; i < count; ++i) target[written++] = buffer[i];
            actual = count;
        };
        sectorscope::LzhDecode(read, write);
    }
    std::printf("%zu\n", written);
    return 0;
}
