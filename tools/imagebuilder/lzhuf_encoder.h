// An LZHUF encoder for Teledisk "td" images: the exact inverse of the
// analyser's decoder (same adaptive model, same rescale point, same distance
// codes), written apart from it so that round trips check both.
#pragma once

#include <array>
#include <cstdint>

#include "bytes.h"

namespace imagebuilder {

class LzhEncoder {
  public:
    LzhEncoder();

    void Literal(std::uint8_t byte);
    // Copies `length` (3 to 60) bytes starting `distance` + 1 bytes back
    // (distance 0 to 4095, as the stream codes it).
    void Match(int length, int distance);
    // The stream so far, closed so that a decoder that stops when fewer than
    // nine bits are left still gets every symbol and no extra one.
    Bytes Finish();
    std::size_t Symbols() const { return symbols_; }

  private:
    static constexpr int N = 314;       // symbols
    static constexpr int T = 2 * N - 1; // tree nodes
    static constexpr int R = T - 1;     // root

    void Encode(int symbol);
    void Adapt(int symbol);
    void Halve();
    void Bits(std::uint32_t value, int count);

    std::array<std::uint16_t, T + 1> freq_{};
    std::array<std::uint16_t, T> son_{};
    std::array<std::uint16_t, T + N> up_{};
    Bytes out_;
    std::uint32_t pending_ = 0; // bits not yet in out_, right-aligned
    int pendingCount_ = 0;
    std::size_t symbols_ = 0;
};

// Greedy LZSS parse of the data (matches only within the data itself);
// `symbols` receives the number of coded symbols.
Bytes LzhCompress(const Bytes& data, std::size_t* symbols = nullptr);

// `count` zero bytes packed straight from the count, without holding them: a
// zero, then matches of 60 bytes one back, about 45 bytes per packed byte.
Bytes LzhZeros(std::uint64_t count);

} // namespace imagebuilder
