/*
 * Compresses bytes into an LZHUF stream: LzhCompress finds repeats, and LzhEncoder writes literals
 * and matches with an adaptive Huffman code whose tree changes after each symbol. A decoder has to
 * make the same changes in the same order, so the tie-breaking and rounding in Adapt and Halve are
 * part of the format. In the tree, freq_ is kept in ascending order, siblings sit side by side,
 * son_ holds the lower sibling or a symbol plus T for a leaf, and up_ leads back to the parent.
 * Finish comes last, once, after the final symbol.
 */
#include "lzhuf_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace imagebuilder {

LzhEncoder::LzhEncoder() {
    for (int s = 0; s < N; ++s) {
        freq_[s] = 1;
        son_[s] = static_cast<std::uint16_t>(s + T);
        up_[s + T] = static_cast<std::uint16_t>(s);
    }
    // Joins nodes two by two in order, which leaves the frequencies ascending, as Adapt's search
    // requires.
    int child = 0;
    for (int node = N; node < T; ++node, child += 2) {
        freq_[node] = static_cast<std::uint16_t>(freq_[child] + freq_[child + 1]);
        son_[node] = static_cast<std::uint16_t>(child);
        up_[child] = up_[child + 1] = static_cast<std::uint16_t>(node);
    }
    // A sentinel above any real count: it stops the search in Adapt from running past the last
    // node.
    freq_[T] = 0xFFFF;
    // Adapt's climb ends at 0. That can't be mistaken for a parent, since node 0 has the lowest
    // place and a parent stands above its children.
    up_[R] = 0;
}

// Writes the highest of the count bits first. An incomplete byte stays in pending_ until later
// bits, or the padding in Finish, complete it.
void LzhEncoder::Bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        pending_ = pending_ << 1 | (value >> i & 1);
        if (++pendingCount_ == 8) {
            out_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ = 0;
            pendingCount_ = 0;
        }
    }
}

void LzhEncoder::Encode(int symbol) {
    // Walk from the leaf to the root; each step says which of two siblings it came from.
    std::vector<int> path;
    // The difference is 0 for the lower sibling and 1 for the upper. The path is collected from
    // leaf to root but sent from root to leaf, the way a decoder descends.
    for (int node = up_[symbol + T]; node != R; node = up_[node])
        path.push_back(node - son_[up_[node]]);
    for (auto it = path.rbegin(); it != path.rend(); ++it) Bits(static_cast<std::uint32_t>(*it), 1);
    // Only after the bits are out: a decoder can't update its tree before it knows the symbol.
    Adapt(symbol);
    ++symbols_;
}

void LzhEncoder::Halve() {
    int leaves = 0;
    for (int node = 0; node < T; ++node) {
        // Gathers the leaves at the front, still in order. Writing in place works because leaves
        // never gets ahead of node.
        if (son_[node] < T) continue;
        // Rounds up, so a count of 1 stays 1 and none drops to 0.
        freq_[leaves] = static_cast<std::uint16_t>((freq_[node] + 1) / 2);
        son_[leaves] = son_[node];
        ++leaves;
    }
    int child = 0;
    for (int node = N; node < T; ++node, child += 2) {
        const auto sum = static_cast<std::uint16_t>(freq_[child] + freq_[child + 1]);
        int place = node;
        // Inserts the new parent by its sum, after equal ones. The sum is no less than either
        // child, so it lands above both, and pairs already joined don't move.
        while (place > 0 && sum < freq_[place - 1]) {
            freq_[place] = freq_[place - 1];
            son_[place] = son_[place - 1];
            --place;
        }
        freq_[place] = sum;
        son_[place] = static_cast<std::uint16_t>(child);
    }
    // The shifting above moved only freq_ and son_, so the parent links are rebuilt from son_; an
    // inner node's link covers both siblings.
    for (int node = 0; node < T; ++node) {
        const int child2 = son_[node];
        up_[child2] = static_cast<std::uint16_t>(node);
        if (child2 < T) up_[child2 + 1] = static_cast<std::uint16_t>(node);
    }
}

void LzhEncoder::Adapt(int symbol) {
    // Halving at 0x8000 keeps the counts within 16 bits.
    if (freq_[R] == 0x8000) Halve();
    int node = up_[symbol + T];
    for (;;) {
        const auto raised = static_cast<std::uint16_t>(freq_[node] + 1);
        freq_[node] = raised;
        // Looks for the last node that still has the old count. Raising the first of 1 1 1 2 finds
        // the third and swaps them, giving 1 1 2 2. The parent's count includes the sibling's, so
        // it is at least raised and the search stops before it.
        int last = node;
        while (freq_[last + 1] < raised) ++last;
        if (last != node) {
            // Move the node past the run of smaller ones, keeping the order of frequencies.
            freq_[node] = freq_[last];
            freq_[last] = raised;
            // The two subtrees trade places, so their children's parent links must follow; a leaf
            // has one link, an inner node two.
            const int mine = son_[node];
            const int theirs = son_[last];
            son_[node] = static_cast<std::uint16_t>(theirs);
            son_[last] = static_cast<std::uint16_t>(mine);
            up_[mine] = static_cast<std::uint16_t>(last);
            if (mine < T) up_[mine + 1] = static_cast<std::uint16_t>(last);
            up_[theirs] = static_cast<std::uint16_t>(node);
            if (theirs < T) up_[theirs + 1] = static_cast<std::uint16_t>(node);
            node = last;
        }
        // Parents belong to places, not to subtrees, so after a swap the climb goes on from the
        // new place.
        node = up_[node];
        if (node == 0) break;
    }
}

void LzhEncoder::Literal(std::uint8_t byte) {
    Encode(byte);
}

// Distance 0 means the byte just before, so 4095 reaches back 4096 bytes.
void LzhEncoder::Match(int length, int distance) {
    if (length < 3 || length > 60 || distance < 0 || distance > 4095)
        throw std::invalid_argument("LZHUF match out of range");
    // Lengths 3 to 60 become symbols 256 to 313, right after the 256 literals.
    Encode(253 + length);
    // Upper six bits by a prefix code of 3 to 8 bits, then the lower six as they are.
    static constexpr int groupUpper[] = {0, 1, 4, 12, 24, 48, 64};
    static constexpr int groupFirst[] = {0x00, 0x20, 0x50, 0x90, 0xC0, 0xF0};
    const int upper = distance >> 6;
    int group = 0;
    while (upper >= groupUpper[group + 1]) ++group;
    const int length8 = group + 3;
    // For distance 1000, upper is 15 and falls in group 3 (12 to 23), so the code has 6 bits: 0x90
    // + 3 * 4 = 0x9C, shifted right by 2 gives 100111. The lower six bits, 40, follow as 101000.
    const int first = groupFirst[group] + (upper - groupUpper[group]) * (1 << (8 - length8));
    Bits(static_cast<std::uint32_t>(first >> (8 - length8)), length8);
    Bits(static_cast<std::uint32_t>(distance & 0x3F), 6);
}

Bytes LzhEncoder::Finish() {
    // Nothing encoded gives an empty result, without the extra byte.
    if (symbols_ == 0 && pendingCount_ == 0) return out_;
    if (pendingCount_ > 0) {
        // Pad with the start of the longest code: no symbol ends inside the padding.
        int deepest = 0;
        int deepestLength = -1;
        // At most seven bits are missing, while a tree with leaves for symbols up to 313 has some
        // code of nine bits or more, so the deepest path can't run out.
        for (int s = 0; s < N; ++s) {
            int length = 0;
            for (int node = up_[s + T]; node != R; node = up_[node]) ++length;
            if (length > deepestLength) {
                deepestLength = length;
                deepest = s;
            }
        }
        std::vector<int> path;
        for (int node = up_[deepest + T]; node != R; node = up_[node])
            path.push_back(node - son_[up_[node]]);
        auto bit = path.rbegin();
        while (pendingCount_ != 0) Bits(static_cast<std::uint32_t>(*bit++), 1);
    }
    // The decoder keeps more than eight bits buffered, so the last bit needs a byte after it.
    out_.push_back(0);
    return out_;
}

Bytes LzhCompress(const Bytes& data, std::size_t* symbols) {
    constexpr int window = 4096;
    constexpr int longest = 60;
    constexpr int chainLimit = 96;
    constexpr std::size_t hashSize = 1 << 14;
    std::vector<std::int64_t> head(hashSize, -1);
    // Links a position to the previous one with the same hash, -1 ending the chain; head holds the
    // newest.
    std::vector<std::int64_t> previous(data.size(), -1);
    const auto hashAt = [&](std::size_t pos) {
        return ((data[pos] << 8) ^ (data[pos + 1] << 4) ^ data[pos + 2] ^ (data[pos] >> 2)) &
               (hashSize - 1);
    };
    const auto insert = [&](std::size_t pos) {
        // The hash reads three bytes, so the last two positions are never entered.
        if (pos + 2 >= data.size()) return;
        const auto h = hashAt(pos);
        previous[pos] = head[h];
        head[h] = static_cast<std::int64_t>(pos);
    };

    LzhEncoder encoder;
    std::size_t pos = 0;
    while (pos < data.size()) {
        int bestLength = 0;
        std::size_t bestFrom = 0;
        if (pos + 2 < data.size()) {
            const std::size_t limit = std::min<std::size_t>(longest, data.size() - pos);
            std::int64_t candidate = head[hashAt(pos)];
            for (int steps = 0; candidate >= 0 && steps < chainLimit;
                 ++steps, candidate = previous[static_cast<std::size_t>(candidate)]) {
                const auto from = static_cast<std::size_t>(candidate);
                // Chains run from newest to oldest, so once one candidate is too far back, the
                // rest are too.
                if (pos - from > static_cast<std::size_t>(window)) break;
                std::size_t length = 0;
                while (length < limit && data[from + length] == data[pos + length]) ++length;
                // Strictly longer only, so among equal lengths the nearest wins. A match may run
                // past pos into its own output, which a byte-by-byte copy reproduces. Different
                // bytes can share a hash, so the length may still be under 3, and a literal is
                // then written.
                if (static_cast<int>(length) > bestLength) {
                    bestLength = static_cast<int>(length);
                    bestFrom = from;
                    if (length == limit) break;
                }
            }
        }
        if (bestLength >= 3) {
            encoder.Match(bestLength, static_cast<int>(pos - bestFrom - 1));
            // Positions inside the match are entered too, so later matches can start there.
            for (int i = 0; i < bestLength; ++i) insert(pos + static_cast<std::size_t>(i));
            pos += static_cast<std::size_t>(bestLength);
        } else {
            encoder.Literal(data[pos]);
            insert(pos);
            ++pos;
        }
    }
    if (symbols) *symbols = encoder.Symbols();
    return encoder.Finish();
}

Bytes LzhZeros(std::uint64_t count) {
    LzhEncoder encoder;
    // A match needs a zero already written to copy from, so the first one is a literal.
    if (count > 0) {
        encoder.Literal(0);
        --count;
    }
    // For 123 zeros, after the literal come two matches of 60, and the remaining 2, too short for
    // a match, become literals.
    for (; count >= 3; count -= std::min<std::uint64_t>(count, 60))
        encoder.Match(static_cast<int>(std::min<std::uint64_t>(count, 60)), 0);
    for (; count > 0; --count) encoder.Literal(0);
    return encoder.Finish();
}

} // namespace imagebuilder
