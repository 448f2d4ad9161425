// libdsk's tools read our images and the images our rebuild writes: their view
// of the geometry and of every sector must be ours.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/testing/run_command.h"
#include "sectorscope/testing/dsk_support.h"

using namespace dsktest;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using TempFolder = common::testing::DiskFolder;
using common::testing::WriteBytes;

namespace {

// dskid's description of the image, without the line naming the file.
std::string PeerView(const std::string& type, const std::string& image) {
    const auto result = RunCommand("dskid", {"-type", type, image});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto firstBreak = result.out.find('\n');
    return firstBreak == std::string::npos ? result.out : result.out.substr(firstBreak + 1);
}

std::string PeerSectors(const std::string& type, const std::string& image,
                        const std::string& format, const TempFolder& folder) {
    const auto raw = folder.File("peer.raw");
    std::filesystem::remove(common::ToPath(raw));
    const auto result =
        RunCommand("dsktrans", {"-itype", type, image, "-otype", "raw", raw, "-format", format});
    EXPECT_EQ(result.status, 0) << result.err;
    return common::FileExists(raw) ? ReadBytes(raw) : std::string();
}

} // namespace

TEST(DskPeer, LibdskReadsBuiltAndRebuiltImagesAsWeDo) {
    REQUIRE_PEER_PROGRAMS("libdsk-utils", "dskid", "dsktrans");
    const struct {
        const char* what;
        bool extended;
        Keys keys;
        const char* type;
        const char* format;
        Lines fields;
    } cases[] = {
        {"plain 40 x 1 x 9 x 512",
         false,
         {{"tracks", "40"}},
         "dsk",
         "cpcdata",
         {"Driver:      CPCEMU .DSK driver", "Cylinders:     40", "Heads:          1",
          "Sectors:        9", "First sector: 193", "Sector size:  512"}},
        {"plain, signature of another tool",
         false,
         {{"tracks", "40"}, {"signature", "MV - CPC Disk-File\r\nCNGSOFT's LZ3P"}},
         "dsk",
         "cpcdata",
         {"Driver:      CPCEMU .DSK driver", "Cylinders:     40", "Sectors:        9"}},
        {"extended 80 x 2 x 9 x 512",
         true,
         {{"tracks", "80"}, {"sides", "2"}, {"first", "1"}},
         "edsk",
         "ibm720",
         {"Driver:      Extended .DSK driver", "Cylinders:     80", "Heads:          2",
          "Sectors:        9", "Sector size:  512"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto image = folder.File("x.dsk");
        WriteBytes(image, Build(c.extended, c.keys));
        const auto view = PeerView(c.type, image);
        for (const auto& field : c.fields) EXPECT_NE(view.find(field), std::string::npos) << field;

        DropFile(image);
        const std::string dump = ReadBytes(folder.File("x.xdi"));
        EXPECT_TRUE(PeerSectors(c.type, image, c.format, folder) == dump);

        const auto original = folder.File("orig.dsk");
        std::filesystem::rename(common::ToPath(image), common::ToPath(original));
        const auto rebuild = DropFile(folder.File("x.log"));
        ASSERT_EQ(rebuild.Report().back(), image);
        EXPECT_EQ(PeerView(c.type, image), PeerView(c.type, original));
        EXPECT_TRUE(PeerSectors(c.type, image, c.format, folder) == dump);
    }
}
