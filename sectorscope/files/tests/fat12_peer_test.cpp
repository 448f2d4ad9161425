// The FAT12 catalogue against mtools: the plain image the builder writes goes to mdir and
// mcopy, its FDI and Teledisk wrappings through our analysis and reader; names, sizes, bytes
// and free space must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "common/testing/as_text.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/files/files.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/fat12_disk.h"

namespace sectorscope::files {
namespace {

using common::testing::RunCommand;
using imagebuilder::Bytes;

struct Listing {
    std::map<std::string, std::uint64_t> sizes; // files only, by path
    std::uint64_t free = 0;
};

std::string Trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// mdir's long listing: "Directory for ::/PATH" heads each folder, then one line per entry
// with the name in 8 columns, the extension in 3 and the size or <DIR>.
Listing ParseMdir(const std::string& output) {
    Listing listing;
    std::string folder;
    for (const auto& line : common::testing::OutputLines(output)) {
        if (line.rfind("Directory for ::/", 0) == 0) {
            folder = line.substr(17);
            continue;
        }
        if (line.find("bytes free") != std::string::npos) {
            std::string digits;
            for (const char c : line)
                if (c >= '0' && c <= '9') digits += c;
            listing.free = std::stoull(digits);
            continue;
        }
        if (line.size() < 13 || line[0] == ' ' || line.rfind("Total files", 0) == 0) continue;
        const std::string name = Trimmed(line.substr(0, 8));
        const std::string extension = Trimmed(line.substr(9, 3));
        std::string size;
        std::istringstream(line.substr(12)) >> size;
        if (size == "<DIR>") continue;
        const std::string full = (folder.empty() ? "" : folder + "/") + name +
                                 (extension.empty() ? "" : "." + extension);
        listing.sizes[full] = std::stoull(size);
    }
    return listing;
}

using common::testing::AsText;

// The catalogue of an analysed image against mtools on the raw disk; the folder holds both.
void ExpectAgreement(const std::string& image, const std::string& raw, const Listing& peer) {
    sectorscope::testing::RecordingWindow window;
    window.sectorDataWanted = true;
    const auto result = FormDropFiles(window, {image});
    const auto volume = VolumeOf(result.Disk);
    const auto catalogue = ReadCatalogue(volume, {});
    ASSERT_EQ(catalogue.System, "FAT12");
    EXPECT_EQ(catalogue.FreeBytes, peer.free);
    std::map<std::string, std::uint64_t> ours;
    for (const auto& file : catalogue.Files) {
        if (file.Folder) continue;
        ours[file.Name] = file.Size;
        const auto copied = RunCommand("mcopy", {"-n", "-i", raw, "::" + file.Name, "-"});
        ASSERT_EQ(copied.status, 0) << file.Name << ": " << copied.err;
        EXPECT_EQ(AsText(common::files::FileBytes(volume, file)), copied.out) << file.Name;
    }
    EXPECT_EQ(ours, peer.sizes);
}

Listing Mdir(const std::string& raw) {
    const auto mdir = RunCommand("mdir", {"-i", raw, "-/", "-a", "::"});
    EXPECT_EQ(mdir.status, 0) << mdir.err;
    return ParseMdir(mdir.out);
}

TEST(Fat12Peer, CataloguesAgreeWithMtoolsOnEveryFormatAndWrapping) {
    REQUIRE_PEER_PROGRAMS("mtools", "mdir", "mcopy");
    // mtools would compare the parameter block with a drive's geometry.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    for (const int kilobytes : {360, 720, 1440}) {
        SCOPED_TRACE(kilobytes);
        const auto disk = imagebuilder::BuildFat12(imagebuilder::SampleFat12(kilobytes));
        common::testing::DiskFolder folder;
        const std::string raw = folder.File("disk.img");
        common::testing::WriteBytes(raw, AsText(disk.bytes));
        const Listing peer = Mdir(raw);
        ASSERT_EQ(peer.sizes.size(), 8u);
        const std::pair<const char*, Bytes> wrappings[] = {
            {"disk.fdi", imagebuilder::WrapFdi(disk, {})},
            {"disk.td0", imagebuilder::WrapTd0(disk, {})},
        };
        for (const auto& [name, bytes] : wrappings) {
            SCOPED_TRACE(name);
            common::testing::WriteBytes(folder.File(name), AsText(bytes));
            ExpectAgreement(folder.File(name), raw, peer);
        }
    }
}

// A disk Teledisk 1.05 made: its dump is the plain disk mtools reads.
TEST(Fat12Peer, ARealTelediskImageAgreesWithMtools) {
    const std::string sample = SHARED_FIXTURES "/teledisk-1.05-advanced.td0";
    REQUIRE_SAMPLE_FILE(sample);
    REQUIRE_PEER_PROGRAMS("mtools", "mdir", "mcopy");
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    common::testing::DiskFolder folder;
    const std::string image = folder.File("real.td0");
    common::testing::WriteBytes(image, common::testing::ReadBytes(sample));
    sectorscope::testing::RecordingWindow window;
    window.dumpWanted = true;
    FormDropFiles(window, {image});
    const Listing peer = Mdir(folder.File("real.xdi"));
    ASSERT_FALSE(peer.sizes.empty());
    ExpectAgreement(image, folder.File("real.xdi"), peer);
}

} // namespace
} // namespace sectorscope::files
