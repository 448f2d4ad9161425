#include "sectorscope/report/dump_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace sectorscope;

TEST(DumpOrder, AscendingByIdEqualIdsKeepTheirOrder) {
    using Ids = std::vector<std::uint8_t>;
    using Order = std::vector<std::size_t>;
    const struct {
        Ids ids;
        Order order;
        const char* what;
    } cases[] = {
        {{0xC1, 0xC6, 0xC2, 0xC7}, {0, 2, 1, 3}, "interleaved"},
        {{1, 3, 5, 2, 4}, {0, 3, 1, 4, 2}, "odd then even"},
        {{5, 3, 5, 3, 1}, {4, 1, 3, 0, 2}, "equal IDs in list order"},
        {{7, 2, 7, 2}, {1, 3, 0, 2}, "equal IDs in list order"},
        {{0xFF, 0x01}, {1, 0}, "unsigned compare"},
        {{}, {}, "no sectors"},
    };
    for (const auto& c : cases) EXPECT_EQ(DumpOrder(c.ids), c.order) << c.what;
}

TEST(DumpOrder, LongListsAsAStableSortOrdersThem) {
    for (const std::size_t length : {32u, 33u, 255u}) {
        std::vector<std::uint8_t> ids(length);
        for (std::size_t i = 0; i < length; ++i)
            ids[i] = static_cast<std::uint8_t>(200 - i % 7 * 31);
        std::vector<std::size_t> expected(length);
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
        EXPECT_EQ(DumpOrder(ids), expected) << length << " sectors";
    }
}
