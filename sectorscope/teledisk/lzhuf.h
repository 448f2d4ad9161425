// LZHUF: LZSS over a 4096-byte ring, literals and match lengths coded with an
// adaptive Huffman tree, match distances with a fixed prefix table. The
// decoder pulls one byte at a time through a read callback and pushes every
// decoded byte through a write callback; it stops when the input runs out.
//
// The callbacks are template parameters so that a call per byte costs no more
// than the inlined body; all state lives in the call.
#pragma once

#include <array>
#include <cstdint>

namespace sectorscope {

// Delivers up to Count bytes into Buffer; Actual = 0 means the input is exhausted.
using TLzhReadProc = void(std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Actual);
// Consumes Count bytes and sets Actual to Count.
using TLzhWriteProc = void(const std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Actual);

namespace lzh {

inline constexpr int WindowSize = 4096;
inline constexpr int WindowMask = WindowSize - 1;
inline constexpr int LongestMatch = 60;
inline constexpr int Threshold = 2;
inline constexpr int Symbols = 256 - Threshold + LongestMatch; // 314
inline constexpr int TreeNodes = 2 * Symbols - 1;              // 627
inline constexpr int Root = TreeNodes - 1;                     // 626
inline constexpr std::uint16_t RescaleLimit = 0x8000;
inline constexpr int InitialWritePosition = WindowSize - LongestMatch; // 4036

struct DistanceTables {
    std::array<std::uint8_t, 256> Upper{};
    std::array<std::uint8_t, 256> Length{};
};

// Groups of first bytes, each sharing one code length: (first byte, length).
constexpr DistanceTables MakeDistanceTables() {
    DistanceTables tables;
    constexpr int groupStart[] = {0x00, 0x20, 0x50, 0x90, 0xC0, 0xF0, 0x100};
    constexpr int upperStart[] = {0, 1, 4, 12, 24, 48};
    for (int group = 0; group < 6; ++group) {
        const int length = group + 3;
        const int span = 1 << (8 - length); // first bytes per upper value
        for (int byte = groupStart[group]; byte < groupStart[group + 1]; ++byte) {
            tables.Upper[byte] =
                static_cast<std::uint8_t>(upperStart[group] + (byte - groupStart[group]) / span);
            tables.Length[byte] = static_cast<std::uint8_t>(length);
        }
    }
    return tables;
}

inline constexpr DistanceTables Distance = MakeDistanceTables();

// The adaptive Huffman model, shared in spirit with any encoder of the format.
struct Model {
    std::array<std::uint16_t, TreeNodes + 1> Freq;         // [627] is a sentinel
    std::array<std::uint16_t, TreeNodes> Child;            // >= 627: leaf of symbol - 627
    std::array<std::uint16_t, TreeNodes + Symbols> Parent; // [627 + s]: leaf node of s

    void Init() {
        for (int s = 0; s < Symbols; ++s) {
            Freq[s] = 1;
            Child[s] = static_cast<std::uint16_t>(s + TreeNodes);
            Parent[s + TreeNodes] = static_cast<std::uint16_t>(s);
        }
        for (int i = 0, j = Symbols; j <= Root; i += 2, ++j) {
            Freq[j] = static_cast<std::uint16_t>(Freq[i] + Freq[i + 1]);
            Child[j] = static_cast<std::uint16_t>(i);
            Parent[i] = Parent[i + 1] = static_cast<std::uint16_t>(j);
        }
        Freq[TreeNodes] = 0xFFFF;
        Parent[Root] = 0;
    }

    // Rare (once per some 16000 symbols): kept out of the update's way.
    [[gnu::noinline]] void Rescale() {
        int j = 0;
        for (int i = 0; i < TreeNodes; ++i) {
            if (Child[i] >= TreeNodes) {
                Freq[j] = static_cast<std::uint16_t>((Freq[i] + 1) / 2);
                Child[j] = Child[i];
                ++j;
            }
        }
        for (int i = 0, node = Symbols; node <= Root; i += 2, ++node) {
            const auto f = static_cast<std::uint16_t>(Freq[i] + Freq[i + 1]);
            Freq[node] = f;
            int k = node - 1;
            while (f < Freq[k]) --k;
            ++k;
            for (int m = node; m > k; --m) {
                Freq[m] = Freq[m - 1];
                Child[m] = Child[m - 1];
            }
            Freq[k] = f;
            Child[k] = static_cast<std::uint16_t>(i);
        }
        for (int i = 0; i < TreeNodes; ++i) {
            const int k = Child[i];
            Parent[k] = static_cast<std::uint16_t>(i);
            if (k < TreeNodes) Parent[k + 1] = static_cast<std::uint16_t>(i);
        }
    }

    void Update(int symbol) {
        if (Freq[Root] == RescaleLimit) Rescale();
        int c = Parent[symbol + TreeNodes];
        do {
            const auto k = static_cast<std::uint16_t>(Freq[c] + 1);
            Freq[c] = k;
            if (k > Freq[c + 1]) {
                int l = c + 1;
                while (k > Freq[l + 1]) ++l;
                Freq[c] = Freq[l];
                Freq[l] = k;
                const int i = Child[c];
                Parent[i] = static_cast<std::uint16_t>(l);
                if (i < TreeNodes) Parent[i + 1] = static_cast<std::uint16_t>(l);
                const int j = Child[l];
                Child[l] = static_cast<std::uint16_t>(i);
                Parent[j] = static_cast<std::uint16_t>(c);
                if (j < TreeNodes) Parent[j + 1] = static_cast<std::uint16_t>(c);
                Child[c] = static_cast<std::uint16_t>(j);
                c = l;
            }
            c = Parent[c];
        } while (c != 0);
    }
};

// One decoding from a fresh model and ring. The state lives in locals of this
// call so that the compiler may keep it in registers across the callbacks.
template <class ReadProc, class WriteProc>
std::int32_t Decode(ReadProc& ReadProcArg, WriteProc& WriteProcArg) {
    Model model;
    model.Init();
    std::array<std::uint8_t, WindowSize> ring;
    for (int i = 0; i < InitialWritePosition; ++i) ring[i] = 0x20;
    for (int i = InitialWritePosition; i < WindowSize; ++i) ring[i] = 0;
    int r = InitialWritePosition;
    std::uint16_t bitBuffer = 0;
    std::uint8_t bitCount = 0;
    std::uint32_t count = 0;

    // Keeps more than 8 bits buffered; false once the input has run out.
    const auto fill = [&]() -> bool {
        while (bitCount <= 8) {
            std::uint8_t byte = 0;
            std::uint16_t actual = 0;
            ReadProcArg(&byte, 1, actual);
            if (actual == 0) return false;
            bitBuffer = static_cast<std::uint16_t>(bitBuffer | (byte << (8 - bitCount)));
            bitCount = static_cast<std::uint8_t>(bitCount + 8);
        }
        return true;
    };
    const auto LzhReadBit = [&]() -> int {
        if (!fill()) return -1;
        const int bit = bitBuffer >> 15;
        bitBuffer = static_cast<std::uint16_t>(bitBuffer << 1);
        --bitCount;
        return bit;
    };
    const auto LzhReadByte = [&]() -> int {
        if (!fill()) return -1;
        const int byte = bitBuffer >> 8;
        bitBuffer = static_cast<std::uint16_t>(bitBuffer << 8);
        bitCount = static_cast<std::uint8_t>(bitCount - 8);
        return byte;
    };
    const auto LzhDecodeSymbol = [&]() -> int {
        int c = model.Child[Root];
        while (c < TreeNodes) {
            const int bit = LzhReadBit();
            if (bit < 0) return -1; // the model is not touched
            c = model.Child[c + bit];
        }
        c -= TreeNodes;
        model.Update(c);
        return c;
    };
    const auto LzhDecodeDistance = [&]() -> int {
        int b = LzhReadByte();
        if (b < 0) return -1;
        const int upper = Distance.Upper[b];
        const int extra = Distance.Length[b] - 2;
        for (int n = 0; n < extra; ++n) {
            const int bit = LzhReadBit();
            if (bit < 0) return -1;
            b = (b << 1) + bit;
        }
        return (upper << 6) | (b & 0x3F);
    };
    const auto output = [&](std::uint8_t byte) {
        std::uint16_t actual = 0;
        WriteProcArg(&byte, 1, actual);
        ring[r] = byte;
        r = (r + 1) & WindowMask;
        ++count;
    };

    for (;;) {
        const int c = LzhDecodeSymbol();
        if (c < 0) break;
        if (c < 256) {
            output(static_cast<std::uint8_t>(c));
            continue;
        }
        const int d = LzhDecodeDistance();
        if (d < 0) break;
        const int start = (r - d - 1) & WindowMask;
        const int length = c - 256 + Threshold + 1;
        for (int k = 0; k < length; ++k) output(ring[(start + k) & WindowMask]);
    }
    return static_cast<std::int32_t>(count);
}

} // namespace lzh

// Decodes until the input is exhausted; returns the number of bytes written.
// ReadProc and WriteProc are any callables with the TLzhReadProc and
// TLzhWriteProc contracts.
template <class ReadProc, class WriteProc>
std::int32_t LzhDecode(ReadProc&& ReadProcArg, WriteProc&& WriteProcArg) {
    return lzh::Decode(ReadProcArg, WriteProcArg);
}

} // namespace sectorscope
