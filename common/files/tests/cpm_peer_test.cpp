// cpmtools reads the plain images the builder writes with a diskdef of the test's own:
// the same names, sizes and bytes as our reader gives. (The Amstrad data format, whose
// first sector is a directory sector, is compared on DSK images in sectorscope's tests:
// on a plain image libdsk takes its first entry for a +3 disk specification and fails.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "common/files/cpm.h"
#include "common/files/diskdefs.h"
#include "common/testing/run_command.h"
#include "tools/imagebuilder/cpm.h"

namespace common::files {
namespace {

using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;

// One format told three ways: params for the builder, the geometry for RawVolume, and the diskdef
// body for both readers. They must agree, so change them together. A sizeCode of n means sectors
// of 128 << n bytes: 3 goes with seclen 1024.
struct PeerCase {
    const char* what;
    std::map<std::string, std::string> params;
    std::uint32_t cylinders, heads, sectors;
    std::uint8_t sizeCode, firstId;
    std::string diskdef;
};

// Our names are lowered to compare with those cpmls prints. The cast to unsigned char is needed
// because tolower is undefined for negative values, which a plain char above 0x7F may have.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// cpmls's plain listing: "U:" before each user's names.
std::set<std::string> ListedFiles(const std::string& listing) {
    std::set<std::string> files;
    // A name listed before any user heading gets "?", which matches no user number of ours, so an
    // unexpected listing fails the comparison.
    std::string user = "?";
    for (const auto& line : common::testing::OutputLines(listing)) {
        if (line.empty()) continue;
        if (line.back() == ':' && std::all_of(line.begin(), line.end() - 1, ::isdigit))
            user = line.substr(0, line.size() - 1);
        else
            files.insert(user + ":" + line);
    }
    return files;
}

TEST(CpmPeers, CpmtoolsReadsTheSameFilesFromPlainImages) {
    REQUIRE_PEER_PROGRAMS("Debian package cpmtools", "cpmls", "cpmcp");
    // Sizes sit on the edges of the format: no bytes at all, one byte past a 128-byte record
    // (129), exactly one full extent of 16 KB (16384), and more than one extent (17000 and 40000).
    const std::string files = "A.TXT:300,BIG.BIN:40000:3:rs,EMPTY.DAT:0,MID.COM:17000:15:a,"
                              "EXACT.DAT:16384,NOEXT:129";
    // The diskdef counts tracks over both sides, so 80 cylinders of 2 heads are 160 tracks. The
    // skew table is the skew of 3 written out for 10 sectors: 0, 3, 6, 9, then 12 wraps to 2, and
    // so on.
    const std::vector<PeerCase> cases = {
        {"Korvet",
         {{"format", "korvet"}},
         80,
         2,
         5,
         3,
         1,
         "seclen 1024\ntracks 160\nsectrk 5\nblocksize 2048\nmaxdir 128\nboottrk 2\nos 2.2\n"},
        {"Amstrad system",
         {{"format", "cpcsys"}},
         40,
         1,
         9,
         2,
         0x41,
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 2\nos 2.2\n"},
        {"Amstrad IBM",
         {{"format", "cpcibm"}},
         40,
         1,
         8,
         2,
         1,
         "seclen 512\ntracks 40\nsectrk 8\nblocksize 1024\nmaxdir 64\nboottrk 1\nos 2.2\n"},
        {"+3",
         {{"format", "plus3"}},
         40,
         1,
         9,
         2,
         1,
         "seclen 512\ntracks 40\nsectrk 9\nblocksize 1024\nmaxdir 64\nboottrk 1\nos 3\n"},
        {"PCW, two sides, 16-bit block numbers",
         {{"format", "pcw"}},
         80,
         2,
         9,
         2,
         1,
         "seclen 512\ntracks 160\nsectrk 9\nblocksize 2048\nmaxdir 256\nboottrk 1\nos 3\n"},
        {"a sector skew of 3",
         {{"format", "cpcibm"}, {"skew", "3"}},
         40,
         1,
         8,
         2,
         1,
         "seclen 512\ntracks 40\nsectrk 8\nblocksize 1024\nmaxdir 64\nboottrk 1\nskew 3\n"
         "os 2.2\n"},
        {"a sector skew table and 256-byte sectors",
         {{"format", "cpcibm"}, {"seclen", "256"}, {"sectors", "10"}, {"skew", "3"}},
         40,
         1,
         10,
         1,
         1,
         "seclen 256\ntracks 40\nsectrk 10\nblocksize 1024\nmaxdir 64\nboottrk 1\n"
         "skewtab 0,3,6,9,2,5,8,1,4,7\nos 2.2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        common::testing::DiskFolder folder;
        auto params = c.params;
        params["files"] = files;
        const auto image = imagebuilder::BuildCpm(imagebuilder::Params(params));
        WriteBytes(folder.File("disk.img"), std::string(image.begin(), image.end()));
        // The same text goes to cpmtools as a file and to ParseDiskdefs below, so a difference in
        // the results comes from the reading and not from the parameters.
        const std::string diskdefs = "diskdef peer\n" + c.diskdef + "end\n";
        WriteBytes(folder.File("diskdefs"), diskdefs);

        const Volume volume =
            RawVolume(image, c.cylinders, c.heads, c.sectors, c.sizeCode, c.firstId);
        const auto layout = LayoutOf(ParseDiskdefs(diskdefs, "diskdefs").at(0));
        const Catalogue catalogue = ReadCpm(volume, layout, "CP/M");
        ASSERT_EQ(catalogue.Files.size(), 6u);

        const auto listing = RunCommand("cpmls", {"-f", "peer", "disk.img"}, folder.Path());
        ASSERT_EQ(listing.status, 0) << listing.err;
        // Both sides are sets of "user:name", so the order of the listing does not matter.
        std::set<std::string> ours;
        for (const auto& file : catalogue.Files)
            ours.insert(std::to_string(file.User) + ":" + Lower(file.Name));
        EXPECT_EQ(ListedFiles(listing.out), ours);

        for (const auto& file : catalogue.Files) {
            const std::string name = std::to_string(file.User) + ":" + Lower(file.Name);
            // No text mode is asked for, so the copy has whole records: the 300 bytes of A.TXT
            // come out as 384 on both sides.
            const auto copy =
                RunCommand("cpmcp", {"-f", "peer", "disk.img", name, "out"}, folder.Path());
            // This must stop the test: every copy goes to the same "out", and after a failed one
            // the previous file's bytes would be compared.
            ASSERT_EQ(copy.status, 0) << name << ": " << copy.err;
            const auto bytes = FileBytes(volume, file);
            EXPECT_EQ(ReadBytes(folder.File("out")), std::string(bytes.begin(), bytes.end()))
                << name;
        }
    }
}

} // namespace
} // namespace common::files
