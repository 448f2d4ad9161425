#include "lzw.h"

#include <algorithm>
#include <optional>

#include "common/little_endian.h"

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
    Table(std::vector<std::uint8_t>& body, std::size_t limit)
        : body_(body), limit_(limit), entries_(lzw::TableSize) {}

    void Reset() {
        next_ = lzw::FirstFreeCode;
        previous_.Length = 0;
    }

    // Writes the string of the code: UndefinedCode for a code not defined
    // yet, Limit for a string that does not fit, nothing written for either.
    std::optional<LzwEnd> Decode(unsigned code) {
        const std::size_t start = body_.size();
        if (code < lzw::FirstFreeCode) {
            if (!Fits(1)) return LzwEnd::Limit;
            body_.push_back(static_cast<std::uint8_t>(code));
        } else if (code < next_) {
            if (!Fits(entries_[code].Length)) return LzwEnd::Limit;
            Copy(entries_[code]);
        } else if (code == next_ && previous_.Length > 0) {
            // The entry this very code defines: the previous string and its first byte.
            if (!Fits(previous_.Length + 1)) return LzwEnd::Limit;
            Copy(previous_);
            const std::uint8_t first = body_[previous_.Offset];
            body_.push_back(first);
        } else {
            return LzwEnd::UndefinedCode;
        }
        // The previous string and the first byte of this one lie side by side.
        if (previous_.Length > 0 && next_ < lzw::TableSize)
            entries_[next_++] = {previous_.Offset, previous_.Length + 1};
        previous_ = {start, body_.size() - start};
        return std::nullopt;
    }

  private:
    bool Fits(std::size_t length) const {
        return body_.size() <= limit_ && limit_ - body_.size() >= length;
    }

    void Copy(const Entry& entry) {
        const std::size_t end = body_.size();
        body_.resize(end + entry.Length);
        std::copy_n(body_.begin() + static_cast<std::ptrdiff_t>(entry.Offset), entry.Length,
                    body_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    std::vector<std::uint8_t>& body_;
    std::size_t limit_;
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

LzwEnd LzwDecode(std::span<const std::uint8_t> Packed, std::vector<std::uint8_t>& Body,
                 std::size_t Limit) {
    Table table(Body, Limit);
    std::size_t position = 0;
    while (position < Packed.size()) {
        if (Packed.size() - position < 2) return LzwEnd::CutBlock;
        const unsigned units = common::LeU16(Packed.data() + position);
        position += 2;
        if (units % lzw::UnitsPerCode != 0) return LzwEnd::BadLength;
        const std::size_t bytes = (units + 1) / 2;
        const std::size_t left = Packed.size() - position;
        const bool cut = bytes > left;
        // A cut block still gives the codes that are there whole.
        const std::size_t codes = cut ? left * 2 / lzw::UnitsPerCode : units / lzw::UnitsPerCode;
        table.Reset();
        for (std::size_t i = 0; i < codes; ++i)
            if (const auto end = table.Decode(CodeAt(Packed.data() + position, i))) return *end;
        if (cut) return LzwEnd::CutBlock;
        position += bytes;
    }
    return LzwEnd::StreamEnd;
}

} // namespace sectorscope
