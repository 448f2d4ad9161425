#include "lzw.h"

#include <algorithm>

namespace sectorscope {

namespace {

// Every string of the table has been written to the output already: an entry
// only says where it starts and how long it is.
struct Entry {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};

class Table {
  public:
    explicit Table(std::vector<std::uint8_t>& body) : body_(body), entries_(lzw::TableSize) {}

    void Reset() {
        next_ = lzw::FirstFreeCode;
        previous_.Length = 0;
    }

    // Writes the string of the code; false for a code not defined yet.
    bool Decode(unsigned code) {
        const std::size_t start = body_.size();
        if (code < lzw::FirstFreeCode) {
            body_.push_back(static_cast<std::uint8_t>(code));
        } else if (code < next_) {
            Copy(entries_[code]);
        } else if (code == next_ && previous_.Length > 0) {
            // The entry this very code defines: the previous string and its first byte.
            Copy(previous_);
            const std::uint8_t first = body_[previous_.Offset];
            body_.push_back(first);
        } else {
            return false;
        }
        // The previous string and the first byte of this one lie side by side.
        if (previous_.Length > 0 && next_ < lzw::TableSize)
            entries_[next_++] = {previous_.Offset, previous_.Length + 1};
        previous_ = {start, body_.size() - start};
        return true;
    }

  private:
    void Copy(const Entry& entry) {
        const std::size_t end = body_.size();
        body_.resize(end + entry.Length);
        std::copy_n(body_.begin() + static_cast<std::ptrdiff_t>(entry.Offset), entry.Length,
                    body_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    std::vector<std::uint8_t>& body_;
    std::vector<Entry> entries_;
    unsigned next_ = lzw::FirstFreeCode;
    Entry previous_; // length 0: none yet in this block
};

unsigned CodeAt(const std::uint8_t* block, std::size_t index) {
    const std::uint8_t* pair = block + index / 2 * 3;
    if (index % 2 == 0) return pair[0] | (pair[1] & 0x0Fu) << 8;
    return pair[1] >> 4 | static_cast<unsigned>(pair[2]) << 4;
}

} // namespace

LzwEnd LzwDecode(std::span<const std::uint8_t> Packed, std::vector<std::uint8_t>& Body) {
    Table table(Body);
    std::size_t position = 0;
    while (position < Packed.size()) {
        if (Packed.size() - position < 2) return LzwEnd::CutBlock;
        const unsigned units = Packed[position] | Packed[position + 1] << 8u;
        position += 2;
        if (units % lzw::UnitsPerCode != 0) return LzwEnd::BadLength;
        const std::size_t bytes = (units + 1) / 2;
        const std::size_t left = Packed.size() - position;
        const bool cut = bytes > left;
        // A cut block still gives the codes that are there whole.
        const std::size_t codes = cut ? left * 2 / lzw::UnitsPerCode : units / lzw::UnitsPerCode;
        table.Reset();
        for (std::size_t i = 0; i < codes; ++i)
            if (!table.Decode(CodeAt(Packed.data() + position, i))) return LzwEnd::UndefinedCode;
        if (cut) return LzwEnd::CutBlock;
        position += bytes;
    }
    return LzwEnd::StreamEnd;
}

} // namespace sectorscope
