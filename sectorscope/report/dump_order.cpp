#include "dump_order.h"

#include <array>

namespace sectorscope {

std::vector<std::size_t> DumpOrder(std::span<const std::uint8_t> ids) {
    std::vector<std::size_t> order(ids.size());
    // A track holds a few sectors, often in order already: insertion keeps it cheap.
    if (ids.size() <= 32) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::size_t at = i;
            for (; at > 0 && ids[order[at - 1]] > ids[i]; --at) order[at] = order[at - 1];
            order[at] = i;
        }
        return order;
    }
    // Longer lists by counting, as an ID is one byte.
    std::array<std::size_t, 257> start{};
    for (const auto id : ids) ++start[id + 1u];
    for (std::size_t id = 1; id < start.size(); ++id) start[id] += start[id - 1];
    for (std::size_t i = 0; i < ids.size(); ++i) order[start[ids[i]]++] = i;
    return order;
}

} // namespace sectorscope
