// Crafted disks at the edges of what each target's fields hold: refused with the
// reason, or written whole and read back as they were; never a target that lies.
#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "sectorscope/convert/carry.h"
#include "sectorscope/testing/convert_support.h"

using namespace converttest;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using convert::LossKind;
using convert::Target;

namespace {

// One sector to craft: its id, size code, bytes held and state bits. Stored is independent of N,
// so a sector can hold no data or more than its size code says.
struct SectorSpec {
    std::uint8_t R = 1, N = 2;
    std::uint32_t Stored = 0;
    std::uint16_t States = 0;
};

// A track without sectors is allowed and still takes up a place on the disk.
struct TrackSpec {
    std::uint16_t Cylinder = 0, Head = 0;
    std::vector<SectorSpec> Sectors;
};

// A disk as a Teledisk analysis would record it, its data bytes counting up.
DiskModel Crafted(const std::vector<TrackSpec>& tracks, const std::string& comment = {}) {
    DiskModel disk;
    disk.WantData(std::uint64_t{1} << 32);
    disk.Begin("crafted.td0", "td0");
    disk.StartAppendedData();
    disk.SetComment(comment);
    std::vector<std::uint8_t> bytes;
    for (const auto& track : tracks) {
        disk.AddTrack(track.Cylinder, track.Head, 0, 0);
        for (const auto& wanted : track.Sectors) {
            DiskSector sector{static_cast<std::uint8_t>(track.Cylinder),
                              static_cast<std::uint8_t>(track.Head), wanted.R, wanted.N};
            sector.States = wanted.States;
            disk.AddSector(sector);
            bytes.resize(wanted.Stored);
            // The start depends on the id and each byte adds 7, modulo 256: id 3 gives 3, 10, 17.
            // Sectors swapped on a track or data shifted by a few bytes therefore show up when
            // read back.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(i * 7 + wanted.R);
            // Both calls concern the sector just added, so they must come before the next
            // AddSector.
            disk.AppendLastData(bytes.data(), bytes.size());
            disk.SetLastStored(wanted.Stored);
        }
    }
    return disk;
}

// Every track gets ids 1 to `sectors`, cut to a byte: with 256 sectors the last id is 0, so the
// ids on a track still differ.
std::vector<TrackSpec> Regular(int cylinders, int heads, int sectors, std::uint8_t N,
                               std::uint32_t stored) {
    std::vector<TrackSpec> tracks;
    for (int c = 0; c < cylinders; ++c)
        for (int h = 0; h < heads; ++h) {
            TrackSpec track{static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(h), {}};
            for (int s = 1; s <= sectors; ++s)
                track.Sectors.push_back({static_cast<std::uint8_t>(s), N, stored});
            tracks.push_back(track);
        }
    return tracks;
}

// 64 MB, the 67108864 that the refusal texts below quote.
constexpr std::uint64_t Limit = std::uint64_t{64} << 20;

// Written, it is read back whole with every sector's id and bytes.
void ExpectReadBack(const DiskModel& disk, Target target, const convert::Converted& converted) {
    ASSERT_TRUE(converted.Refused.empty()) << converted.Refused;
    // A raw image holds bytes without ids or headers, so for it the check ends at not being
    // refused.
    if (target == Target::Raw) return;
    TempFolder folder;
    const std::string name = folder.File(target == Target::Edsk ? "x.dsk" : "x.fdi");
    WriteBytes(name, AsText(converted.Image));
    const DropResult back = Analyse(name);
    ASSERT_EQ(back.Outcome, DropOutcome::Handled) << back.Detail;
    EXPECT_TRUE(back.Disk.Complete());
    EXPECT_TRUE(back.Warnings.empty());
    const auto written = ViewsByPlace(back.Disk);
    // Sectors without an ID field are not written to FDI. They are taken out of the expected side
    // as well, or the counts per place would differ.
    std::set<std::uint32_t> dropped;
    for (const auto& loss : converted.Lost)
        if (loss.Kind == LossKind::NoIdField && target == Target::Fdi)
            dropped.insert(loss.Sectors.begin(), loss.Sectors.end());
    for (const auto& [place, views] : ViewsByPlace(disk, dropped)) {
        ASSERT_EQ(views.size(), written.at(place).size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i].R, written.at(place)[i].R);
            EXPECT_EQ(views[i].N, written.at(place)[i].N);
            const auto& data = written.at(place)[i].Data;
            // Compares only the shorter of both lengths, because a sector holding fewer bytes than
            // its size comes back padded. A sector crafted with no data is thus checked by its id
            // and size code alone.
            EXPECT_TRUE(std::equal(data.begin(),
                                   data.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(data.size(), views[i].Data.size())),
                                   views[i].Data.begin()));
        }
    }
}

} // namespace

TEST(ConvertLimits, CraftedDisksAreRefusedWithTheirReasonOrWrittenWhole) {
    // A single track takes as many sectors as the model allows. The ids wrap after 255, so sectors
    // 0 and 256 share id 0, which is what the raw target refuses as "twice".
    std::vector<TrackSpec> many(1);
    for (std::uint32_t i = 0; i < DiskModel::MaxSectors; ++i)
        many[0].Sectors.push_back({static_cast<std::uint8_t>(i), 0, 0});
    const DiskModel millionOnOneTrack = Crafted(many);
    ASSERT_EQ(millionOnOneTrack.Sectors().size(), DiskModel::MaxSectors);

    // Most sizes sit just beside a limit. FDI headers for 40 x 2 tracks of 255 sectors take 14 +
    // 80 x 7 + 20400 x 7 = 143374 bytes, past 16 bits. Nine 8192-byte sectors put the last one at
    // offset 65536, one past the largest, while with eight it starts at 57344. For EDSK, 4 x 16384
    // = 65536 exceeds 65024 and 3 x 16384 = 49152 fits. Size code 24 means 128 << 24 bytes, far
    // above the limit for a whole image.
    const struct {
        std::string What;
        DiskModel Disk;
        Target Kind;
        std::string Refusal; // empty: written
    } cases[] = {
        {"2^20 sectors on a track", millionOnOneTrack, Target::Edsk, "lists at most 29"},
        {"2^20 sectors on a track", millionOnOneTrack, Target::Fdi, "FDI track lists at most 255"},
        {"2^20 sectors on a track", millionOnOneTrack, Target::Raw, "twice"},
        {"4096 regular tracks", Crafted(Regular(2048, 2, 256, 0, 0)), Target::Raw,
         "past the 67108864 written"},
        {"4096 regular tracks", Crafted(Regular(2048, 2, 256, 0, 0)), Target::Edsk,
         "at most 255 cylinders"},
        {"4096 regular tracks", Crafted(Regular(2048, 2, 256, 0, 0)), Target::Fdi,
         "FDI track lists at most 255"},
        {"4680 x 2 tracks", Crafted(Regular(4681, 2, 0, 0, 0)), Target::Fdi,
         "room for 9360 tracks"},
        {"20400 sector headers", Crafted(Regular(40, 2, 255, 0, 0)), Target::Fdi,
         "FDI headers would take 143374 bytes"},
        {"103 x 2 tracks", Crafted(Regular(103, 2, 1, 2, 512)), Target::Edsk, "room for 204"},
        {"102 x 2 tracks", Crafted(Regular(102, 2, 1, 2, 512)), Target::Edsk, ""},
        {"size code 255", Crafted(Regular(1, 1, 9, 255, 0)), Target::Edsk, ""},
        {"size code 255", Crafted(Regular(1, 1, 9, 255, 0)), Target::Fdi, ""},
        {"size code 255", Crafted(Regular(1, 1, 9, 255, 0)), Target::Raw, "size code 255"},
        {"size code 24", Crafted(Regular(1, 1, 1, 24, 0)), Target::Fdi, "past the 67108864"},
        {"size code 9", Crafted(Regular(1, 1, 2, 9, 0)), Target::Raw, "larger than the 32768"},
        {"EDSK track of 64 KB", Crafted(Regular(1, 1, 4, 7, 16384)), Target::Edsk,
         "holds at most 65024"},
        {"EDSK track of 48 KB", Crafted(Regular(1, 1, 3, 7, 16384)), Target::Edsk, ""},
        {"a sector 64 KB into its FDI track", Crafted(Regular(1, 1, 9, 6, 8192)), Target::Fdi,
         "past the 65535 an FDI sector header"},
        {"8 sectors of 8 KB on an FDI track", Crafted(Regular(1, 1, 8, 6, 8192)), Target::Fdi, ""},
        {"a long sector past EDSK's 16 bits", Crafted({{0, 0, {{1, 2, 70000}}}}), Target::Edsk,
         "holds at most 65024"},
    };
    for (const auto& c : cases) {
        // Several cases share a description, so the target's word is added to tell a failing one
        // apart.
        SCOPED_TRACE(c.What + " as " + std::string(convert::InfoOf(c.Kind).Word));
        const auto converted = convert::Convert(c.Disk, c.Kind, Limit);
        if (c.Refusal.empty()) {
            ExpectReadBack(c.Disk, c.Kind, converted);
        } else {
            // Looks for a part of the reason only, so the rest of the sentence may be reworded
            // without touching the table.
            EXPECT_NE(converted.Refused.find(c.Refusal), std::string::npos) << converted.Refused;
            EXPECT_TRUE(converted.Image.empty());
        }
    }
}

// FDI keeps as much of a long comment as fits before its 16-bit data offset.
TEST(ConvertLimits, ALongCommentIsCutToTheRoomAnFdiHas) {
    // 2 x 2 tracks of 9 sectors give the 4 track and 36 sector headers counted below. Each sector
    // holds its full 512 bytes, which leaves the comment as the only loss.
    const DiskModel disk = Crafted(Regular(2, 2, 9, 2, 512), std::string(70000, 'c'));
    const auto fdi = convert::Convert(disk, Target::Fdi, Limit);
    ASSERT_EQ(fdi.Lost.size(), 1u);
    const auto& loss = fdi.Lost.front();
    EXPECT_EQ(loss.Kind, LossKind::Comment);
    EXPECT_EQ(loss.Count, 70000u);
    // 14 + 4 x 7 + 36 x 7 header bytes, then the comment and its zero byte up to 65535.
    EXPECT_EQ(loss.Kept, 65535u - 14 - 4 * 7 - 36 * 7 - 1);
    EXPECT_EQ(convert::LossText(loss, Target::Fdi),
              "comment cut to 65240 of 70000 bytes (FDI has no room for more)");
    // The headers and the cut comment now reach right up to the 16-bit data offset, so reading
    // back shows that the sectors are still found behind them.
    ExpectReadBack(disk, Target::Fdi, fdi);

    // EDSK keeps nothing of the comment, so the same disk also reaches the "dropped" wording.
    const auto edsk = convert::Convert(disk, Target::Edsk, Limit);
    ASSERT_EQ(edsk.Lost.size(), 1u);
    EXPECT_EQ(convert::LossText(edsk.Lost.front(), Target::Edsk),
              "comment dropped (EDSK has no place for 70000 bytes)");
}

// The model is filled without WantData or any appended bytes, unlike in Crafted. The disk is
// otherwise ordinary, and the reason has to be the same for each target.
TEST(ConvertLimits, ADiskWithoutItsSectorDataIsNotConverted) {
    DiskModel disk;
    disk.Begin("x.fdi", "fdi");
    disk.AddTrack(0, 0, 0, 0);
    disk.AddSector(DiskSector{0, 0, 1, 2});
    for (const auto& target : convert::Targets()) {
        const auto converted = convert::Convert(disk, target.Kind, Limit);
        EXPECT_EQ(converted.Refused, "the analysis kept no sector data");
        EXPECT_TRUE(converted.Image.empty());
    }
}

// The account's lines: counts in words, the first few sectors by place and id, and
// nothing for a kind not met.
TEST(ConvertLimits, LossLinesCountAndNameTheFirstSectors) {
    // Sectors 0 to 4 lie on cylinder 0 and 5 to 9 on cylinder 1, each with ids 1 to 5, so index 6
    // is the second sector of the second track: C1 H0 R#02.
    const DiskModel disk = Crafted(Regular(2, 1, 5, 2, 512));
    // The losses are written by hand as kind, count, sectors and kept bytes. Five sectors show the
    // cut after three with "...", one shows the singular wording, and two show a full list without
    // "...". NoData for FDI covers the addition about the CRC mark.
    const struct {
        convert::Loss Loss;
        Target Kind;
        std::string Line;
    } cases[] = {
        {{LossKind::CrcMark, 5, {0, 1, 2, 3, 7}},
         Target::Raw,
         "5 sectors with CRC errors lose their error mark (raw image): C0 H0 R#01, C0 H0 R#02, "
         "C0 H0 R#03, ..."},
        {{LossKind::CrcMark, 1, {6}},
         Target::Raw,
         "1 sector with a CRC error loses its error mark (raw image): C1 H0 R#02"},
        {{LossKind::NoIdField, 2, {3, 9}},
         Target::Fdi,
         "2 sectors without an ID field are not written (FDI): C0 H0 R#04, C1 H0 R#05"},
        {{LossKind::NoData, 1, {0}},
         Target::Fdi,
         "1 sector without data is written as zeros with a CRC error mark (FDI): C0 H0 R#01"},
        {{LossKind::FirstId, 2, {0, 5}},
         Target::Raw,
         "2 tracks lose their sector ids, which do not start at 1 (raw image): C0 H0 R#01, C1 "
         "H0 R#01"},
        {{LossKind::Comment, 48, {}, 0},
         Target::Edsk,
         "comment dropped (EDSK has no place for 48 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(convert::LossLine(c.Loss, c.Kind, disk), c.Line);
    // Ids starting at 1, full sectors, no error states and no comment leave even a raw image
    // nothing to lose.
    EXPECT_TRUE(convert::Convert(disk, Target::Raw, Limit).Lost.empty());
}
