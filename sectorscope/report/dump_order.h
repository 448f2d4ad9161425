// The order of a dump within a track: the sectors by ascending sector number,
// equal numbers keeping their order in the file. Every analysis writes its dump
// in this order and the rebuilds read a dump back by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

} // namespace sectorscope
