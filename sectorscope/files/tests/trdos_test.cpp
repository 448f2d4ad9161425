/*
 * Reads TR-DOS disks built in memory with ReadTrdos and compares the catalogue with the builder's
 * sample, then patches single bytes of the catalogue or the information sector and checks what the
 * reader makes of them. Damage in a file's entry, or a count that disagrees, must give a warning
 * and still a catalogue; an information sector that can't be right must give no catalogue at all.
 * Patches go into the disk's bytes before ReadTrdos is called. The last test also holds the TR-DOS
 * and FAT12 readers apart, so that neither takes the other's disk.
 */
#include "sectorscope/files/trdos.h"

#include <gtest/gtest.h>

#include <functional>

#include "sectorscope/testing/plain_volume.h"
#include "sectorscope/files/fat12.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "tools/imagebuilder/trdos_disk.h"

namespace sectorscope::files {
namespace {

using common::files::FileBytes;
using common::files::NoSector;
using imagebuilder::Bytes;
using testing::FileNamed;
using testing::PlainVolume;

// The information sector is the ninth of track 0, after eight catalogue sectors of 256 bytes. The
// tests patch its fields at 0xE1 (first free sector), 0xE2 (first free track), 0xE3 (disk type),
// 0xE4 (file count), 0xE5 (free sectors, low byte), 0xE7 (TR-DOS id) and 0xF4 (deleted files).
constexpr std::size_t InfoAt = 8 * 256;

// The sample's catalogue entry of file number `i`.
std::uint8_t* EntryOf(PlainVolume& disk, std::size_t i) {
    // Entries are 16 bytes, from the first byte of the disk. In each, the name takes bytes 0 to 7,
    // the type byte 8, the length 11 and 12, the first sector 14 and the first track 15.
    return disk.disk.bytes.data() + i * 16;
}

// The name the reader should show. Deleting a file overwrites the first character of its name, so
// that letter is lost and a question mark stands in its place.
std::string Name(const imagebuilder::TrdosFile& file) {
    std::string name = file.name;
    if (file.deleted) name[0] = '?';
    return name + "." + file.type;
}

// Every file of the sample, on each disk type, as the builder wrote it: entry, bytes and the
// sectors it took, sides taken in turn.
TEST(Trdos, ReadsWhatTheBuilderWroteOnEveryDiskType) {
    for (const std::uint8_t type : {0x16, 0x17, 0x18, 0x19}) {
        SCOPED_TRACE(type);
        const auto sample = imagebuilder::SampleTrdos(type);
        PlainVolume disk(imagebuilder::BuildTrdos(sample));
        const auto catalogue = ReadTrdos(disk.volume);
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->System, "TR-DOS");
        EXPECT_EQ(catalogue->Label, "SCOPE");
        EXPECT_TRUE(catalogue->Warnings.empty()) << testing::AllWarnings(*catalogue);
        ASSERT_EQ(catalogue->Files.size(), sample.files.size());
        // Track 0 is never free for files, so its 16 sectors count as used from the start. The
        // loop adds the sectors of deleted files too, since deleting one does not free its space.
        std::uint32_t used = 16;
        for (std::size_t i = 0; i < sample.files.size(); ++i) {
            const auto& expected = sample.files[i];
            const auto& file = catalogue->Files[i];
            EXPECT_EQ(file.Name, Name(expected));
            EXPECT_EQ(file.Type, std::string(1, expected.type));
            EXPECT_EQ(file.Deleted, expected.deleted) << file.Name;
            EXPECT_EQ(FileBytes(disk.volume, file), imagebuilder::TrdosStored(expected))
                << file.Name;
            std::vector<std::uint32_t> sectors;
            for (const auto& piece : file.Pieces) sectors.push_back(piece.Sector);
            EXPECT_EQ(sectors, disk.disk.SectorsOf(file.Name)) << file.Name;
            EXPECT_EQ(file.Judgement, common::files::Verdict::Intact);
            used += static_cast<std::uint32_t>(sectors.size());
        }
        // A disk of 40 tracks and 2 sides, for example, has 40 * 2 * 16 = 1280 sectors.
        const std::uint32_t total = disk.disk.cylinders * disk.disk.heads * 16;
        EXPECT_EQ(catalogue->FreeBytes, (total - used) * 256u);
        // Eight sectors of entries and the information sector.
        EXPECT_EQ(catalogue->DirectorySectors.size(), 9u);
    }
}

TEST(Trdos, DetailsGiveTheEntryAndTheDisk) {
    PlainVolume disk(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos(0x17)));
    const auto catalogue = ReadTrdos(disk.volume);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Details.at(0), "disk type 0x17 (40 tracks, 2 sides)");
    // The six include the deleted one.
    EXPECT_EQ(catalogue->Details.at(1), "6 files, 1 deleted");
    // Files begin on track 1, right after the catalogue track. hello.B takes sector 0 there, so
    // screen.C starts at sector 1, and its 6912 bytes fill 27 sectors of 256 exactly.
    EXPECT_EQ(FileNamed(*catalogue, "hello.B")->Details,
              "length 20, program 13, autostart 10, 1 sector, first track 1 sector 0");
    EXPECT_EQ(FileNamed(*catalogue, "screen.C")->Details,
              "start 16384, length 6912, 27 sectors, first track 1 sector 1");
}

// A BASIC program's size takes in the autostart mark in either form TR-DOS leaves it, and
// nothing when there is none; other types keep their length field.
TEST(Trdos, BasicProgramsKeepTheirAutostartMark) {
    // The line number follows the mark with its low byte first: 2C 01 is 0x012C, or 300. The
    // program is 20 bytes long, so the four-byte form gives a size of 24 and the three-byte form
    // 23.
    struct Case {
        const char* what;
        Bytes after; // bytes written right after the program's length
        std::uint64_t size;
        std::string autostart;
    } cases[] = {
        {"80 AA and the line", {0x80, 0xAA, 0x2C, 0x01}, 24, "autostart 300"},
        {"AA and the line after the variables' 80", {0xAA, 0x2C, 0x01}, 23, "autostart 300"},
        {"no mark", {0x00, 0x00, 0x00, 0x00}, 20, ""},
    };
    for (const auto& c : cases) {
        auto sample = imagebuilder::SampleTrdos(0x19);
        // The builder must not add a mark of its own, or the case without one would find it.
        sample.files[0].autostart.reset();
        PlainVolume disk(imagebuilder::BuildTrdos(sample));
        const auto at = disk.disk.SectorsOf("hello.B")[0];
        // Offset 20 is the first byte after the program, still inside its only sector.
        std::copy(c.after.begin(), c.after.end(), disk.Sector(at) + 20);
        const auto catalogue = ReadTrdos(disk.volume);
        ASSERT_TRUE(catalogue);
        const auto* file = FileNamed(*catalogue, "hello.B");
        EXPECT_EQ(file->Size, c.size) << c.what;
        // Checked both ways: a mark must be reported, and without one the details must not speak
        // of autostart.
        EXPECT_EQ(file->Details.find("autostart") != std::string::npos, !c.autostart.empty())
            << c.what;
        if (!c.autostart.empty()) {
            EXPECT_NE(file->Details.find(c.autostart), std::string::npos) << c.what;
        }
    }
}

// Crafted catalogues: each gives its warning, the reading stays within the disk and every
// file's pieces add up to its size.
TEST(Trdos, CraftedCataloguesGiveWarnings) {
    // Entry 1 is screen.C, 2 is table.D and 5 is game.C. Each craft changes only the bytes its
    // warning is about. An entry whose name begins with 0 ends the catalogue, so zeroing entry 3
    // leaves entries 0 to 2, three files against a count of 6.
    struct Case {
        const char* what;
        std::function<void(PlainVolume&)> craft;
        std::string warning;
    } cases[] = {
        {"an entry beyond the disk", [](PlainVolume& d) { EntryOf(d, 5)[15] = 200; },
         "game.C: beyond the disk (track 200 sector"},
        {"a first sector past the track", [](PlainVolume& d) { EntryOf(d, 5)[14] = 40; },
         "game.C: first sector 40 is not on a track"},
        {"a file on the catalogue track", [](PlainVolume& d) { EntryOf(d, 5)[15] = 0; },
         "game.C: on the catalogue track"},
        {"two files on the same sectors",
         [](PlainVolume& d) {
             // Both the sector and the track are copied, so table.D starts exactly where screen.C
             // does.
             EntryOf(d, 2)[14] = EntryOf(d, 1)[14];
             EntryOf(d, 2)[15] = EntryOf(d, 1)[15];
         },
         "screen.C and table.D share sectors"},
        {"a length past the sectors",
         [](PlainVolume& d) { EntryOf(d, 1)[11] = EntryOf(d, 1)[12] = 0xFF; },
         "screen.C: length 65535 is past its 27 sectors"},
        {"a file count that disagrees", [](PlainVolume& d) { d.disk.bytes[InfoAt + 0xE4] = 9; },
         "counts 9 files, the catalogue holds 6"},
        {"a deleted count that disagrees", [](PlainVolume& d) { d.disk.bytes[InfoAt + 0xF4] = 3; },
         "counts 3 deleted files, the catalogue holds 1"},
        {"a free count that disagrees", [](PlainVolume& d) { d.disk.bytes[InfoAt + 0xE5] ^= 0x10; },
         "free sectors, the files leave"},
        {"a first free sector that disagrees",
         [](PlainVolume& d) { d.disk.bytes[InfoAt + 0xE2] += 1; },
         "puts the first free sector at track"},
        {"the catalogue ending early", [](PlainVolume& d) { EntryOf(d, 3)[0] = 0; },
         "counts 6 files, the catalogue holds 3"},
    };
    for (const auto& c : cases) {
        PlainVolume disk(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos()));
        c.craft(disk);
        const auto catalogue = ReadTrdos(disk.volume);
        ASSERT_TRUE(catalogue) << c.what;
        EXPECT_TRUE(testing::Warns(*catalogue, c.warning))
            << c.what << ":" << testing::AllWarnings(*catalogue);
        // A bad entry is still listed, and its pieces must match its size even when its place on
        // the disk is impossible.
        for (const auto& file : catalogue->Files) {
            std::uint64_t sum = 0;
            for (const auto& piece : file.Pieces) sum += piece.Length;
            EXPECT_EQ(sum, file.Size) << c.what << ", " << file.Name;
            // An entry gives its sector count in one byte, so no file can be larger than 255
            // sectors, or 65280 bytes, whatever its length field says.
            EXPECT_LE(file.Size, 255u * 256) << c.what;
        }
    }
}

TEST(Trdos, SizesStayWithinTheSectorsTheEntryGives) {
    PlainVolume disk(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos()));
    // A length of 65535 in an entry of 27 sectors is cut to 27 * 256 = 6912 bytes.
    EntryOf(disk, 1)[11] = EntryOf(disk, 1)[12] = 0xFF;
    EntryOf(disk, 5)[15] = 250; // far beyond the 160 tracks
    const auto catalogue = ReadTrdos(disk.volume);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(FileNamed(*catalogue, "screen.C")->Size, 27u * 256);
    const auto* beyond = FileNamed(*catalogue, "game.C");
    EXPECT_EQ(beyond->Judgement, common::files::Verdict::Incomplete);
    // None of the file can be read, so all 1000 bytes of its length count as missing.
    EXPECT_EQ(beyond->MissingBytes, 1000u);
}

TEST(Trdos, NamesAreMadeSafeAndDeletedEntriesListed) {
    PlainVolume disk(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos()));
    const Bytes name = {'a', '/', 0x07, 0xC1, '.', '.', ' ', ' '};
    std::copy(name.begin(), name.end(), EntryOf(disk, 5));
    EntryOf(disk, 5)[8] = 0x0A;
    const auto catalogue = ReadTrdos(disk.volume);
    ASSERT_TRUE(catalogue);
    const auto& file = catalogue->Files.at(5);
    EXPECT_EQ(file.Name, "a???...?");
    EXPECT_EQ(file.Type, "?");
    EXPECT_TRUE(catalogue->Files.at(4).Deleted);
    EXPECT_EQ(catalogue->Files.at(4).Name, "?ld.C");
}

TEST(Trdos, AMissingCatalogueSectorLosesOnlyItsEntries) {
    auto sample = imagebuilder::SampleTrdos();
    // With the six of the sample this makes 46 entries, enough to reach into a third catalogue
    // sector, which holds entries 32 to 45.
    for (int i = 0; i < 40; ++i)
        sample.files.emplace_back("f" + std::to_string(i), 'C', 0, Bytes(10, std::uint8_t(i)));
    PlainVolume disk(imagebuilder::BuildTrdos(sample));
    // Sector 2 of the catalogue (entries 16 to 31) has no data.
    common::files::Volume volume;
    for (const auto& track : disk.volume.Tracks()) {
        volume.AddTrack(track.Cylinder, track.Head);
        // Sectors are numbered from 0, so index 1 is the second catalogue sector.
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i)
            if (i != 1) volume.AddSector(disk.volume.Sector(i));
    }
    const auto catalogue = ReadTrdos(volume);
    ASSERT_TRUE(catalogue);
    EXPECT_TRUE(testing::Warns(*catalogue, "catalogue sector 2 is missing"));
    // The lost sector held 16 entries. f10 was entry 16, the first of them, and f39 is entry 45,
    // the last on the disk. The gap must not be taken for the end of the catalogue.
    EXPECT_EQ(catalogue->Files.size(), 46u - 16u);
    EXPECT_TRUE(FileNamed(*catalogue, "f39.C")) << "the third sector is read on";
    EXPECT_FALSE(FileNamed(*catalogue, "f10.C"));
}

TEST(Trdos, OnlyASoundInformationSectorIsTrdos) {
    // The values lie just outside what is allowed, or well beyond it: sectors on a track run from
    // 0 to 15, the catalogue has room for 8 * 16 = 128 entries, and the disk has 160 tracks.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    } cases[] = {
        {"no TR-DOS id", 0xE7, 0x00},
        {"an unknown disk type", 0xE3, 0x1A},
        {"a first free sector past the track", 0xE1, 16},
        {"more files than the catalogue holds", 0xE4, 129},
        {"a first free track past the disk", 0xE2, 200},
    };
    for (const auto& c : cases) {
        PlainVolume disk(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos()));
        // One byte is changed on a disk that otherwise reads well, so the refusal can only come
        // from that byte.
        disk.disk.bytes[InfoAt + c.offset] = c.value;
        EXPECT_FALSE(ReadTrdos(disk.volume)) << c.what;
    }
    PlainVolume fat(imagebuilder::BuildFat12(imagebuilder::SampleFat12()));
    EXPECT_FALSE(ReadTrdos(fat.volume)) << "a PC disk";
    PlainVolume trdos(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos()));
    EXPECT_FALSE(ReadFat12(trdos.volume)) << "a TR-DOS disk is no FAT12 disk";
    // A volume without tracks or sectors must be refused like any foreign disk, without an attempt
    // to read its information sector.
    common::files::Volume empty;
    EXPECT_FALSE(ReadTrdos(empty));
}

} // namespace
} // namespace sectorscope::files
