// LZHUF: LZSS over a 4096-byte ring, literals and match lengths coded with an
// adaptive Huffman tree, match distances with a fixed prefix table. The
// decoder pulls one byte at a time through a read callback and pushes every
// decoded byte through a write callback; it stops when the input runs out.
//
// The callbacks are template parameters so that a call per byte costs no more
// than the inlined body; all state lives in the call.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// A whole distance code is its first byte's length in bits plus six, and its
// last six bits are the distance's low bits: one look at the first byte says
// both, so a code is taken in one step instead of bit by bit.
struct DistanceCode {
    std::uint16_t High; // the upper 6 bits in place
    std::uint8_t Bits;  // 9 to 14
};

constexpr std::array<DistanceCode, 256> MakeDistanceCodes() {
    std::array<DistanceCode, 256> codes{};
    for (int byte = 0; byte < 256; ++byte)
        codes[byte] = {static_cast<std::uint16_t>(Distance.Upper[byte] << 6),
                       static_cast<std::uint8_t>(Distance.Length[byte] + 6)};
    return codes;
}

inline constexpr std::array<DistanceCode, 256> DistanceCodes = MakeDistanceCodes();
inline constexpr int LongestDistanceCode = 14;

// A Huffman tree whose total weight stays at or below the rescale limit is at
// most 21 levels deep (its weights would otherwise outgrow the Fibonacci
// numbers); a symbol and a distance together never need more than this.
inline constexpr int LongestItem = 21 + LongestDistanceCode;

// The adaptive Huffman model, shared in spirit with any encoder of the format.
// Leaves are coded in Child as 627 + 2 * symbol, so that every node, leaf or
// not, owns two Parent entries and a swap sets both without asking which.
// The root's parent is a pseudo-node whose right neighbour weighs nothing:
// the update's rare branch, not a test per level, notices that it is there.
struct Model {
    static constexpr int AboveRoot = TreeNodes + 1;

    std::array<std::uint16_t, TreeNodes + 3> Freq;             // [627] stops every scan
    std::array<std::uint16_t, TreeNodes> Child;                // >= 627: a leaf
    std::array<std::uint16_t, TreeNodes + 2 * Symbols> Parent; // [leaf code]: the leaf's node

    static constexpr int LeafCode(int symbol) { return TreeNodes + 2 * symbol; }
    static constexpr int SymbolOf(int leafCode) { return (leafCode - TreeNodes) >> 1; }

    void Init() {
        for (int s = 0; s < Symbols; ++s) {
            Freq[s] = 1;
            Child[s] = static_cast<std::uint16_t>(LeafCode(s));
            Parent[LeafCode(s)] = Parent[LeafCode(s) + 1] = static_cast<std::uint16_t>(s);
        }
        for (int i = 0, j = Symbols; j <= Root; i += 2, ++j) {
            Freq[j] = static_cast<std::uint16_t>(Freq[i] + Freq[i + 1]);
            Child[j] = static_cast<std::uint16_t>(i);
            Parent[i] = Parent[i + 1] = static_cast<std::uint16_t>(j);
        }
        Freq[TreeNodes] = 0xFFFF;
        Freq[AboveRoot] = Freq[AboveRoot + 1] = 0;
        Parent[Root] = AboveRoot;
    }

    void SetParent(int child, int node) {
        Parent[child] = Parent[child + 1] = static_cast<std::uint16_t>(node);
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
        for (int i = 0; i < TreeNodes; ++i) SetParent(Child[i], i);
    }

    // Weights stay in ascending order: a node that outgrows its right
    // neighbour trades places with the last node of its old weight.
    void Update(std::size_t leafCode) {
        if (Freq[Root] == RescaleLimit) Rescale();
        std::size_t c = Parent[leafCode];
        for (;;) {
            const auto k = static_cast<std::uint16_t>(Freq[c] + 1);
            Freq[c] = k;
            if (k > Freq[c + 1]) {
                if (c == AboveRoot) break;
                std::size_t l = c;
                do ++l;
                while (k > Freq[l + 1]);
                Freq[c] = Freq[l];
                Freq[l] = k;
                const int i = Child[c];
                const int j = Child[l];
                SetParent(i, static_cast<int>(l));
                SetParent(j, static_cast<int>(c));
                Child[l] = static_cast<std::uint16_t>(i);
                Child[c] = static_cast<std::uint16_t>(j);
                c = l;
            }
            c = Parent[c];
        }
        Freq[AboveRoot] = 0;
    }
};

// The input bits, the next one at the top of a 64-bit word. A marker bit sits
// just below the loaded bits, so the word itself tells how many it holds.
// The bits of the stream's last byte are never decoded: a bit can be taken
// only while more than 8 bits are loaded and no byte is left to load.
template <class ReadProc> class BitInput {
  public:
    explicit BitInput(ReadProc& read) : read_(read) {}

    // 48 bits or more loaded, so LongestItem bits can be taken without looking.
    bool Ample() const { return (word_ & 0xFFFF) != 0; }

    void Refill() {
        if (ended_) return;
        int loaded = 63 - std::countr_zero(word_);
        word_ &= word_ - 1; // the marker
        while (loaded <= 55) {
            std::uint8_t byte = 0;
            std::uint16_t actual = 0;
            read_(&byte, 1, actual);
            if (actual == 0) {
                ended_ = true;
                break;
            }
            word_ |= std::uint64_t{byte} << (56 - loaded);
            loaded += 8;
        }
        word_ |= std::uint64_t{1} << (63 - loaded);
    }

    // Bits that may still be taken once the input has run out (may be negative).
    int Takeable() const { return 55 - std::countr_zero(word_); }

    // The bit shifted out is the carry of doubling the word.
    unsigned Bit() {
        const std::uint64_t before = word_;
        word_ += word_;
        return word_ < before;
    }
    unsigned Peek8() const { return static_cast<unsigned>(word_ >> 56); }
    // Takes `count` (1 to 63) bits and returns the last six of them.
    unsigned TakeLow6(int count) {
        const auto low = static_cast<unsigned>(word_ >> (64 - count)) & 0x3F;
        word_ <<= count;
        return low;
    }

  private:
    ReadProc& read_;
    std::uint64_t word_ = std::uint64_t{1} << 63;
    bool ended_ = false;
};

// Where the next decoded byte goes: the ring position and the bytes so far.
struct OutputPosition {
    unsigned r = InitialWritePosition;
    std::uint32_t count = 0;
};

// One decoding from a fresh model and ring. The bit input and the output
// position are locals of Run, so that the compiler keeps them in registers.
template <class ReadProc, class WriteProc> class Decoder {
  public:
    Decoder(ReadProc& read, WriteProc& write) : read_(read), write_(write) {
        model_.Init();
        for (int i = 0; i < InitialWritePosition; ++i) ring_[i] = 0x20;
        for (int i = InitialWritePosition; i < WindowSize; ++i) ring_[i] = 0;
    }

    std::int32_t Run() {
        BitInput<ReadProc> input(read_);
        OutputPosition at;
        for (;;) {
            if (!input.Ample()) {
                input.Refill();
                if (!input.Ample()) break;
            }
            Item<false>(input, at, LongestItem);
        }
        // Only the last few items are near the end: each bit is counted there.
        while (Item<true>(input, at, input.Takeable())) {
        }
        return static_cast<std::int32_t>(at.count);
    }

  private:
    // Decodes one literal or match and outputs it; false, with nothing output,
    // when its bits are not all takeable (decoding ends there).
    template <bool Counted>
    bool Item(BitInput<ReadProc>& input, OutputPosition& at, [[maybe_unused]] int takeable) {
        std::size_t c = model_.Child[Root];
        do {
            if constexpr (Counted)
                if (takeable-- <= 0) return false;
            c = model_.Child[c + input.Bit()];
        } while (c < TreeNodes);
        const int symbol = Model::SymbolOf(static_cast<int>(c));
        if (symbol < 256) {
            model_.Update(c);
            Output(at, static_cast<std::uint8_t>(symbol));
            return true;
        }
        const DistanceCode code = DistanceCodes[input.Peek8()];
        if constexpr (Counted)
            if (takeable < code.Bits) return false;
        model_.Update(c);
        const unsigned distance = code.High | input.TakeLow6(code.Bits);
        // A copy may overlap the bytes it is producing: byte by byte, in order.
        const unsigned start = at.r - distance - 1;
        for (int k = 0, length = symbol - 256 + Threshold + 1; k < length; ++k)
            Output(at, ring_[(start + static_cast<unsigned>(k)) & WindowMask]);
        return true;
    }

    void Output(OutputPosition& at, std::uint8_t byte) {
        std::uint16_t actual = 0;
        write_(&byte, 1, actual);
        ring_[at.r] = byte;
        at.r = (at.r + 1) & WindowMask;
        ++at.count;
    }

    Model model_;
    std::array<std::uint8_t, WindowSize> ring_;
    ReadProc& read_;
    WriteProc& write_;
};

} // namespace lzh

// Decodes until the input is exhausted; returns the number of bytes written.
// ReadProc and WriteProc are any callables with the TLzhReadProc and
// TLzhWriteProc contracts.
template <class ReadProc, class WriteProc>
std::int32_t LzhDecode(ReadProc&& ReadProcArg, WriteProc&& WriteProcArg) {
    lzh::Decoder<std::remove_reference_t<ReadProc>, std::remove_reference_t<WriteProc>> decoder(
        ReadProcArg, WriteProcArg);
    return decoder.Run();
}

} // namespace sectorscope
