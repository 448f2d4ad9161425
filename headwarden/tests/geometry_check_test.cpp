/*
 * Runs GeometryProblems over the Korvet parameters with a few fields changed per case, and
 * compares the complete list of messages. The unchanged disk must give an empty list, and most
 * other cases sit just past a limit. Because whole vectors are compared, a missing, extra or
 * reordered message fails the case.
 */
#include "headwarden/geometry_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "headwarden/testing/korvet_params.h"

namespace headwarden {
namespace {

DiskParams Korvet() {
    return testing::KorvetParams();
}

TEST(GeometryProblems, EachRuleAndItsEdges) {
    struct Case {
        const char* what;
        std::function<void(DiskParams&)> change;
        // Messages in the order they are reported: block size, then dsm or off, then the
        // directory.
        std::vector<std::string> problems;
    };
    // 160 tracks less 2 system tracks leave 158 * 40 * 128 = 808960 bytes, exactly 395 blocks.
    // Since dsm is the highest block number, 395 already means 396 blocks.
    const std::string noFit = "dsm 395: 396 blocks of 2048 bytes do not fit in the 808960 bytes "
                              "after the system tracks";
    // A directory entry takes 32 bytes, so 128 entries fill the two 2048-byte blocks that al
    // 0x00C0 reserves, and a 129th does not fit. With blm 7 a block counts as 1024 bytes, which is
    // why that case also gets the directory message. With 16 KB blocks one al bit holds 512
    // entries, and 49 whole blocks fit, hence dsm 48. When off reaches the track count, just that
    // is reported, without a second message about dsm.
    const std::vector<Case> cases = {
        {"the Korvet disk, filled to the last byte", [](DiskParams&) {}, {}},
        {"16 KB blocks",
         [](DiskParams& p) { p.bsh = 7, p.blm = 127, p.dsm = 48, p.al = 0x0080, p.drm = 511; },
         {}},
        {"bsh and blm disagree",
         [](DiskParams& p) { p.blm = 7; },
         {"bsh 4 and blm 7 give no CP/M block size",
          "drm 127: 128 directory entries do not fit in the blocks al reserves"}},
        {"bsh too small",
         [](DiskParams& p) { p.bsh = 2, p.blm = 3, p.dsm = 100; },
         {"bsh 2 and blm 3 give no CP/M block size",
          "drm 127: 128 directory entries do not fit in the blocks al reserves"}},
        {"bsh too large",
         [](DiskParams& p) { p.bsh = 8, p.blm = 255, p.dsm = 10, p.al = 0x80; },
         {"bsh 8 and blm 255 give no CP/M block size"}},
        {"dsm 0", [](DiskParams& p) { p.dsm = 0; }, {"dsm 0 leaves no block for files"}},
        {"dsm 0 without directory bits",
         [](DiskParams& p) { p.dsm = 0, p.al = 0; },
         {"dsm 0 leaves no block for files",
          "drm 127: 128 directory entries do not fit in the blocks al reserves"}},
        {"dsm only as large as the directory",
         [](DiskParams& p) { p.dsm = 1; },
         {"dsm 1 leaves no block for files"}},
        {"one block more than the tracks hold", [](DiskParams& p) { p.dsm = 395; }, {noFit}},
        {"off equal to the track count",
         [](DiskParams& p) { p.off = 160; },
         {"off 160 is not below the track count 160"}},
        {"off above it, no tracks",
         [](DiskParams& p) { p.off = 5, p.trk = 0; },
         {"off 5 is not below the track count 0"}},
        {"one system track more than room for dsm",
         [](DiskParams& p) { p.off = 3; },
         {"dsm 394: 395 blocks of 2048 bytes do not fit in the 803840 bytes after the system "
          "tracks"}},
        {"no records on a track",
         [](DiskParams& p) { p.spt = 0; },
         {"dsm 394: 395 blocks of 2048 bytes do not fit in the 0 bytes after the system tracks"}},
        {"one directory entry too many",
         [](DiskParams& p) { p.drm = 128; },
         {"drm 128: 129 directory entries do not fit in the blocks al reserves"}},
        {"the highest dsm and drm",
         [](DiskParams& p) { p.dsm = 65535, p.drm = 65535; },
         {"dsm 65535: 65536 blocks of 2048 bytes do not fit in the 808960 bytes after the system "
          "tracks",
          "drm 65535: 65536 directory entries do not fit in the blocks al reserves"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case keeps one change from leaking into the next.
        DiskParams params = Korvet();
        c.change(params);
        EXPECT_EQ(GeometryProblems(params), c.problems);
    }
}

} // namespace
} // namespace headwarden
