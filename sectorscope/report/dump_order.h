// The order of a dump within a track: the sectors by ascending sector number,
// equal numbers keeping their order in the file. Every analysis writes its dump
// in this order and the rebuilds read a dump back by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/file_layer.h"

namespace sectorscope {

// Positions into `ids`, in dump order.
std::vector<std::size_t> DumpOrder(std::span<const std::uint8_t> ids);

// `items` taken at the positions of `order`.
template <typename T>
std::vector<T> Reordered(const std::vector<T>& items, const std::vector<std::size_t>& order) {
    std::vector<T> result;
    result.reserve(order.size());
    for (const auto position : order) result.push_back(items[position]);
    return result;
}

// Each track's sectors written in dump order, its IDs left in that order. `read(out, count)`
// gives a track's bytes as the image stores them, sector after sector, in one call.
// A size is taken as unsigned 32 bits: 0x80000000 is 2 GiB.
template <class Read>
void WriteTracksInDumpOrder(std::vector<std::vector<std::uint8_t>>& ids,
                            const std::vector<std::vector<std::int32_t>>& sizes, Read&& read,
                            common::SafeOutFile& target) {
    std::vector<std::uint8_t> data;
    std::vector<std::size_t> offsets;
    for (std::size_t track = 0; track < ids.size(); ++track) {
        const auto length = [&](std::size_t sector) -> std::size_t {
            return static_cast<std::uint32_t>(sizes[track][sector]);
        };
        offsets.assign(1, 0);
        for (std::size_t sector = 0; sector < sizes[track].size(); ++sector)
            offsets.push_back(offsets.back() + length(sector));
        data.resize(offsets.back());
        read(data.data(), data.size());
        const auto order = DumpOrder(ids[track]);
        for (const auto sector : order) target.Write(data.data() + offsets[sector], length(sector));
        ids[track] = Reordered(ids[track], order);
    }
}

} // namespace sectorscope
