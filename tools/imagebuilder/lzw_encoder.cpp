#include "lzw_encoder.h"

#include <stdexcept>
#include <unordered_map>

namespace imagebuilder {

namespace {

constexpr std::uint32_t TableSize = 4096;
constexpr std::uint32_t FirstFree = 256;

// The strings seen so far in the block, each known by the code of its prefix and
// its last byte.
class Dictionary {
  public:
    // The code of `prefix` followed by `byte`, or 0 (never a longer string's code).
    std::uint16_t Find(std::uint16_t prefix, std::uint8_t byte) const {
        const auto it = codes_.find(Key(prefix, byte));
        return it == codes_.end() ? 0 : it->second;
    }
    void Add(std::uint16_t prefix, std::uint8_t byte) {
        if (next_ < TableSize) codes_[Key(prefix, byte)] = static_cast<std::uint16_t>(next_++);
    }
    void Clear() {
        codes_.clear();
        next_ = FirstFree;
    }

  private:
    static std::uint32_t Key(std::uint16_t prefix, std::uint8_t byte) {
        return static_cast<std::uint32_t>(prefix) << 8 | byte;
    }
    std::unordered_map<std::uint32_t, std::uint16_t> codes_;
    std::uint32_t next_ = FirstFree;
};

} // namespace

std::vector<LzwCodes> LzwParse(const Bytes& data, std::size_t codesPerBlock) {
    if (codesPerBlock == 0) throw std::invalid_argument("LZW blocks need room for a code");
    std::vector<LzwCodes> blocks;
    if (data.empty()) return blocks;
    Dictionary dictionary;
    blocks.emplace_back();
    std::uint16_t current = data[0];
    for (std::size_t i = 1; i < data.size(); ++i) {
        if (const std::uint16_t longer = dictionary.Find(current, data[i])) {
            current = longer;
            continue;
        }
        blocks.back().push_back(current);
        dictionary.Add(current, data[i]);
        current = data[i];
        if (blocks.back().size() == codesPerBlock) {
            blocks.emplace_back();
            dictionary.Clear();
        }
    }
    blocks.back().push_back(current);
    return blocks;
}

Bytes LzwBlock(const LzwCodes& codes) {
    if (codes.size() * 3 > 0xFFFF)
        throw std::invalid_argument("LZW block too long for its length word");
    ByteWriter out;
    out.U16(static_cast<std::uint32_t>(codes.size() * 3));
    for (std::size_t i = 0; i < codes.size(); i += 2) {
        const std::uint32_t first = codes[i] & 0xFFFu;
        const std::uint32_t second = i + 1 < codes.size() ? codes[i + 1] & 0xFFFu : 0;
        out.U8(first).U8(first >> 8 | (second & 0x0F) << 4);
        if (i + 1 < codes.size()) out.U8(second >> 4);
    }
    return out.Data();
}

Bytes LzwCompress(const Bytes& data, std::size_t codesPerBlock) {
    ByteWriter out;
    for (const auto& block : LzwParse(data, codesPerBlock)) out.Append(LzwBlock(block));
    return out.Data();
}

namespace {

// One block of zeros, at most `count` of them; `count` is lessened by what it holds.
LzwCodes ZeroBlock(std::uint64_t& count) {
    LzwCodes codes;
    // The decoder's table: every code from 256 on stands for a run of zeros.
    std::vector<std::uint64_t> lengths(TableSize, 0);
    std::uint32_t next = FirstFree;
    std::uint64_t previous = 0;
    while (count > 0 && codes.size() < LzwCodesPerBlock) {
        std::uint16_t code = 0;
        std::uint64_t length = 1;
        if (previous > 0 && next < TableSize && previous + 1 <= count) {
            // The code being defined: the previous run and one zero more.
            code = static_cast<std::uint16_t>(next);
            length = previous + 1;
        } else {
            for (std::uint32_t c = next; c-- > FirstFree;)
                if (lengths[c] <= count && lengths[c] > length) {
                    code = static_cast<std::uint16_t>(c);
                    length = lengths[c];
                }
        }
        if (previous > 0 && next < TableSize) lengths[next++] = previous + 1;
        codes.push_back(code);
        previous = length;
        count -= length;
    }
    return codes;
}

} // namespace

Bytes LzwZeros(std::uint64_t count) {
    ByteWriter out;
    while (count > 0) out.Append(LzwBlock(ZeroBlock(count)));
    return out.Data();
}

} // namespace imagebuilder
