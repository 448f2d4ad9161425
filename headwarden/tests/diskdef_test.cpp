/*
 * Checks the text definition that MakeDiskdef builds from decoded header parameters, and its
 * refusal of parameters that give no geometry. Each case starts from the valid Korvet parameters
 * and alters a fresh copy. A result carries either lines or a problem, and the tests look at both.
 */
#include "headwarden/diskdef.h"

#include <gtest/gtest.h>

#include "headwarden/header_reader.h"
#include "headwarden/testing/korvet_params.h"

namespace headwarden {
namespace {

DiskParams Korvet() {
    return testing::KorvetParams();
}

TEST(Diskdef, BuiltFromTheHeader) {
    // The values are derived: 128 << 3 gives seclen 1024, 80 tracks on den + 1 = 2 sides give 160,
    // and 40 records of 128 bytes fill 5 sectors.
    const auto diskdef = MakeDiskdef(Korvet(), "korvet");
    EXPECT_EQ(diskdef.Lines,
              (std::vector<std::string>{"diskdef korvet", "  seclen 1024", "  tracks 160",
                                        "  sectrk 5", "  blocksize 2048", "  maxdir 128",
                                        "  boottrk 2", "  os 2.2", "end"}));
    EXPECT_TRUE(diskdef.Problem.empty());

    // With len 0 a sector is one 128-byte record, so spt 26 means 26 sectors.
    auto p = Korvet();
    p.len = 0;
    p.spt = 26;
    p.den = 0;
    p.trk = 77;
    // drm + 1 is 65536, which no longer fits in 16 bits.
    p.drm = 0xFFFF;
    const auto single = MakeDiskdef(p, "x");
    ASSERT_EQ(single.Lines.size(), 9u);
    EXPECT_EQ(single.Lines[1], "  seclen 128");
    EXPECT_EQ(single.Lines[2], "  tracks 77");
    EXPECT_EQ(single.Lines[3], "  sectrk 26");
    EXPECT_EQ(single.Lines[5], "  maxdir 65536");
}

TEST(Diskdef, RefusedWithoutAUsableGeometry) {
    struct Case {
        const char* what;
        void (*change)(DiskParams&);
    };
    // 128 << 9 is 65536, one more than 16 bits hold. A shift by 35 taken modulo 32 is a shift by 3
    // and would pass as 1024. 41 records leave one over at 8 records a sector.
    const Case cases[] = {
        {"len 9: no 16-bit sector size", [](DiskParams& p) { p.len = 9; }},
        {"len 35 wraps to a small size", [](DiskParams& p) { p.len = 35; }},
        {"spt not whole sectors", [](DiskParams& p) { p.spt = 41; }},
        {"spt 0", [](DiskParams& p) { p.spt = 0; }},
        {"no tracks", [](DiskParams& p) { p.trk = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Korvet();
        c.change(p);
        const auto diskdef = MakeDiskdef(p, "korvet");
        EXPECT_TRUE(diskdef.Lines.empty());
        EXPECT_FALSE(diskdef.Problem.empty());
    }
}

} // namespace
} // namespace headwarden
