#include "sectorscope/dsk/dsk_format.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sectorscope::dsk;

namespace {

DskKind Recognise(const std::string& head) {
    std::uint8_t bytes[34] = {};
    std::memcpy(bytes, head.data(), std::min(head.size(), sizeof bytes));
    return RecogniseDsk(bytes);
}

} // namespace

TEST(DskFormat, RecognitionIsExtendedFirstThenThe8BytesOfAPlainImage) {
    const struct {
        std::string head;
        DskKind kind;
    } cases[] = {
        {"EXTENDED CPC DSK File\r\nDisk-Info\r\n", DskKind::Extended},
        {"EXTENDED CPCxxxx", DskKind::Extended},
        {"MV - CPCEMU Disk-File\r\nDisk-Info\r\n", DskKind::Plain},
        {"MV - CPC Disk-File\r\nCNGSOFT's LZ3P", DskKind::Plain},
        {"MV - CPCEMX", DskKind::Plain},
        {std::string("MV - CPC\0MU", 11), DskKind::Plain},
        {"MV - CPC", DskKind::Plain},
        {"MV - CPCEXTENDED CPC", DskKind::Plain},
        {"EXTENDED CPX", DskKind::None},
        {"EXTENDED CP", DskKind::None},
        {"MV - CP", DskKind::None},
        {"MV - CPc Disk-File", DskKind::None},
        {std::string("MV - CP\0C", 9), DskKind::None},
        {" MV - CPC", DskKind::None},
        {"mv - cpcemu", DskKind::None},
        {"extended cpc", DskKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(Recognise(c.head), c.kind) << c.head;
}

TEST(DskFormat, SizeRuleWrapsAboveCode24AndReverses) {
    EXPECT_EQ(SectorSize(0), 128u);
    EXPECT_EQ(SectorSize(2), 512u);
    EXPECT_EQ(SectorSize(8), 32768u);
    EXPECT_EQ(SectorSize(9), 65536u);
    EXPECT_EQ(SectorSize(24), 0x80000000u);
    EXPECT_EQ(SectorSize(25), 1u);
    EXPECT_EQ(SectorSize(26), 2u);
    EXPECT_EQ(SectorSize(255), 1u << 6);

    EXPECT_EQ(SizeCodeOf(512), 2);
    EXPECT_EQ(SizeCodeOf(128), 0);
    EXPECT_EQ(SizeCodeOf(0x1000), 5);
    EXPECT_EQ(SizeCodeOf(768), 2) << "not a power of two: rounded down";
    EXPECT_EQ(SizeCodeOf(1), 249);
    EXPECT_EQ(SizeCodeOf(0), 249);
    EXPECT_EQ(SizeCodeOf(-1), 249) << "2^31 and above are negative: never halved";
    EXPECT_EQ(SizeCodeOf(0x7FFFFFFF), 23);
}

TEST(DskFormat, TrackPositionIsTrackMajor) {
    EXPECT_EQ(TrackPosition(3, 1, 2), 7);
}

TEST(DskFormat, BlocksAreWrittenAtTheirOffsets) {
    TDSKTrack track;
    std::memcpy(track.Signature.data(), TrackSignature.data(), TrackSignatureSize);
    track.TrackNo = 0x27;
    track.SideNo = 1;
    track.DataRate = 2;
    track.RecMode = 1;
    track.SizeCode = 2;
    track.Gap3 = 0x4E;
    track.Filler = 0xE5;
    track.Sectors.assign(30, TDSKSector{0x27, 1, 0xC1, 2, 0, 0x40, 0x200});
    track.SectorCount = 30;
    for (const bool extended : {false, true}) {
        const auto block = EncodeTrackInfo(track, extended);
        ASSERT_EQ(block.size(), 0x18u + 30 * 8) << "a list past 29 entries runs on";
        EXPECT_EQ(std::string(block.begin(), block.begin() + 12), "Track-Info\r\n");
        EXPECT_EQ(std::vector(block.begin() + 0x10, block.begin() + 0x18),
                  std::vector<std::uint8_t>({0x27, 1, std::uint8_t(extended ? 2 : 0),
                                             std::uint8_t(extended ? 1 : 0), 2, 30, 0x4E, 0xE5}));
        std::uint8_t entry[SectorEntrySize];
        std::copy_n(block.begin() + 0x18 + 29 * 8, 8, entry);
        EXPECT_EQ(DecodeSectorEntry(entry).RealLen, extended ? 0x200 : 0);
        EXPECT_EQ(DecodeSectorEntry(entry).ST2, 0x40);
    }

    TDSKDisk disk;
    disk.Tracks = 2;
    disk.Sides = 1;
    disk.TrackSize = 0x1300;
    disk.Table = MakeTrackTable(2, 1);
    disk.Table[1][0].TrackSize = 0x1200;
    auto block = EncodeDiskInfo(disk);
    ASSERT_EQ(block.size(), 0x100u);
    EXPECT_EQ(std::vector(block.begin() + 0x30, block.begin() + 0x36),
              std::vector<std::uint8_t>({2, 1, 0x00, 0x13, 0, 0}));
    disk.Extended = true;
    block = EncodeDiskInfo(disk);
    EXPECT_EQ(std::vector(block.begin() + 0x30, block.begin() + 0x36),
              std::vector<std::uint8_t>({2, 1, 0, 0, 0x00, 0x12}));
}
