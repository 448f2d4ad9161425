#include "dump_order.h"

#include <algorithm>
#include <numeric>

namespace sectorscope {

std::vector<std::size_t> DumpOrder(std::span<const std::uint8_t> ids) {
    std::vector<std::size_t> order(ids.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    return order;
}

} // namespace sectorscope
