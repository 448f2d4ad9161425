// Disks analysed as a window that wants sector data analyses them: the catalogue read from the
// model names the files the damage hit, with the sectors and their report lines.
#include <gtest/gtest.h>

#include <functional>

#include "common/testing/temp_folder.h"
#include "sectorscope/testing/plain_volume.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/files/files.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "tools/imagebuilder/trdos_disk.h"

namespace sectorscope::files {
namespace {

using common::files::NoSector;
using common::files::Verdict;
using imagebuilder::Bytes;
using imagebuilder::Damage;
using imagebuilder::PlainDisk;

// The file name has to be spelled as the catalogue gives it, since it is used both to find the
// sectors on the built disk and to pick out the catalogue's entry.
struct Hit {
    std::string file;
    Damage kind;
    std::uint32_t k; // the file's k-th sector
};

struct Case {
    const char* what;
    PlainDisk disk;
    std::string system;
    std::vector<Hit> hits;
    // The files' bytes as the builder put them, by catalogue name.
    std::function<Bytes(const std::string&)> bytesOf;
};

std::vector<Case> Cases() {
    const auto trdos = imagebuilder::SampleTrdos(0x17);
    const auto fat = imagebuilder::SampleFat12(720);
    // The sample is captured by value because the function is kept in the Case and called after
    // Cases has returned.
    const auto trdosBytes = [trdos](const std::string& name) {
        // The catalogue joins a TR-DOS name and its type with a dot, as in "screen.C". A name the
        // sample does not hold gives empty bytes.
        for (const auto& file : trdos.files)
            if (name == file.name + "." + file.type) return imagebuilder::TrdosStored(file);
        return Bytes{};
    };
    const auto fatBytes = [fat](const std::string& name) {
        for (const auto& file : fat.files)
            if (name == file.path) return file.data;
        return Bytes{};
    };
    return {
        {"TR-DOS",
         imagebuilder::BuildTrdos(trdos),
         "TR-DOS",
         {{"screen.C", Damage::Crc, 3},
          {"table.D", Damage::Deleted, 0},
          {"game.C", Damage::Missing, 2}},
         trdosBytes},
        {"FAT12",
         imagebuilder::BuildFat12(fat),
         "FAT12",
         {{"README.TXT", Damage::Crc, 0},
          {"DOCS/BIG.DAT", Damage::Deleted, 4},
          {"FRAG.BIN", Damage::Missing, 1}},
         fatBytes},
    };
}

// The volume points into result.Disk, so both are kept here together; the constructor fills them
// in the order analysis, volume, catalogue.
struct Analysed {
    common::testing::TempFolder folder;
    sectorscope::testing::RecordingWindow window;
    DropResult result;
    common::files::Volume volume;
    common::files::Catalogue catalogue;

    Analysed(const std::string& name, const Bytes& bytes) {
        const std::string path = folder.File(name);
        common::testing::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        window.sectorDataWanted = true;
        result = FormDropFiles(window, {path});
        volume = VolumeOf(result.Disk);
        catalogue = ReadCatalogue(volume, {});
    }
};

TEST(DamagedFiles, TheCatalogueNamesTheDamagedSectorsAndTheirLines) {
    for (const auto& c : Cases()) {
        // A hit counts sectors within its file, while a mark needs the sector's place on the disk.
        // at() throws if the file is shorter than the hit supposes.
        std::vector<imagebuilder::DamageMark> marks;
        for (const auto& hit : c.hits)
            marks.push_back({c.disk.SectorsOf(hit.file).at(hit.k), hit.kind});
        // The same disk with the same marks in three wrappings, so the checks below must hold
        // whatever the container.
        const std::pair<std::string, Bytes> images[] = {
            {"disk.fdi", imagebuilder::WrapFdi(c.disk, marks)},
            {"disk.td0", imagebuilder::WrapTd0(c.disk, marks)},
            {"packed.td0", imagebuilder::WrapTd0(c.disk, marks, true)},
        };
        for (const auto& [name, bytes] : images) {
            SCOPED_TRACE(std::string(c.what) + " in " + name);
            const Analysed disk(name, bytes);
            ASSERT_TRUE(disk.result.Disk.HasData());
            const auto& catalogue = disk.catalogue;
            ASSERT_EQ(catalogue.System, c.system);
            for (const auto& file : catalogue.Files) {
                if (file.Folder) continue;
                // A file can have one hit at most: the search keeps the last match, and the checks
                // expect a single bad sector.
                const Hit* hit = nullptr;
                for (const auto& h : c.hits)
                    if (h.file == file.Name) hit = &h;
                Bytes expected = c.bytesOf(file.Name);
                if (!hit) {
                    EXPECT_EQ(file.Judgement, Verdict::Intact) << file.Name;
                    EXPECT_TRUE(file.Troubled.empty()) << file.Name;
                    // A deleted file must be judged Intact as well, but its bytes are not
                    // compared.
                    if (!file.Deleted) {
                        EXPECT_EQ(common::files::FileBytes(disk.volume, file), expected)
                            << file.Name;
                    }
                    continue;
                }
                const std::uint32_t linear = c.disk.SectorsOf(file.Name).at(hit->k);
                const std::uint32_t sectorBytes = c.disk.SectorSize();
                if (hit->kind == Damage::Missing) {
                    EXPECT_EQ(file.Judgement, Verdict::Incomplete) << file.Name;
                    // The missing sector keeps its place among the pieces, so the index k still
                    // fits and the later pieces do not move up.
                    EXPECT_EQ(file.Pieces.at(hit->k).Sector, NoSector) << file.Name;
                    // A whole sector is counted, so the hit must not fall on a partly used last
                    // sector. The fill below needs this too: for FRAG.BIN, k = 1 with 512-byte
                    // sectors clears bytes 512 to 1023, which must lie inside the file.
                    EXPECT_EQ(file.MissingBytes, sectorBytes) << file.Name;
                    // The missing part reads as zeros; the rest keeps its place.
                    std::fill_n(expected.begin() + hit->k * sectorBytes, sectorBytes, 0);
                    EXPECT_EQ(common::files::FileBytes(disk.volume, file), expected) << file.Name;
                    continue;
                }
                // The builder's linear number is not an index into the volume, so the sector is
                // looked up by its place.
                const std::uint32_t sector = testing::SectorAtPlace(disk.volume, c.disk, linear);
                ASSERT_NE(sector, NoSector);
                EXPECT_EQ(file.Judgement, Verdict::Damaged) << file.Name;
                EXPECT_EQ(file.Troubled, std::vector<std::uint32_t>{sector}) << file.Name;
                EXPECT_EQ(disk.volume.Sector(sector).Trouble, hit->kind == Damage::Crc
                                                                  ? common::files::TroubleCrc
                                                                  : common::files::TroubleDeleted);
                // Its report line is the one the analysis wrote for that very sector.
                const std::uint32_t line = disk.volume.Sector(sector).Line;
                ASSERT_LT(line, disk.window.Lines().size());
                // Goes back from the line to the model's sector. The two indexes agree because
                // VolumeOf adds the sectors track by track, in the model's own order.
                const auto place = disk.result.Disk.SectorAtLine(line);
                ASSERT_TRUE(place);
                EXPECT_EQ(place->Sector, sector);
                // The damaged sector's bytes are still the file's.
                EXPECT_EQ(common::files::FileBytes(disk.volume, file), expected) << file.Name;
            }
        }
    }
}

TEST(DamagedFiles, NoCatalogueWithoutSectorData) {
    const auto disk = imagebuilder::BuildTrdos(imagebuilder::SampleTrdos());
    common::testing::TempFolder folder;
    const std::string path = folder.File("disk.fdi");
    const Bytes bytes = imagebuilder::WrapFdi(disk, {});
    common::testing::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    // Here sectorDataWanted is left as it is by default, so the model keeps no bytes. The volume
    // still has its tracks and sectors, but every reader has to decline it.
    sectorscope::testing::RecordingWindow window;
    const auto result = FormDropFiles(window, {path});
    EXPECT_FALSE(ReadCatalogue(VolumeOf(result.Disk), {}).Recognised());
}

} // namespace
} // namespace sectorscope::files
