/*
 * Checks the CP/M readers from image to file bytes. The image builder writes a disk with known
 * files, Analysed passes it through the same analysis as a dropped file and makes a volume of the
 * result, and the catalogue read from it is compared with what was built. Further tests damage
 * chosen records, compare names and bytes with cpmtools, name a diskdef by hand and feed
 * Plus3Layout single specifications. Most of them share the file list in Files, so a change to it
 * reaches the counts and names they expect.
 */
#include "sectorscope/files/cpm_disks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "common/file_layer.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/files/files.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/cpm.h"
#include "tools/imagebuilder/dsk.h"
#include "tools/imagebuilder/fdi.h"
#include "tools/imagebuilder/korvet.h"

namespace sectorscope::files {
namespace {

using common::files::Catalogue;
using common::files::CatalogueFile;
using common::files::Verdict;
using Params = std::map<std::string, std::string>;

// An image analysed as the console tool does with --files: its model keeps the sectors'
// bytes, and the catalogue is read over them.
struct Analysed {
    testing::RecordingWindow window;
    DropResult result;
    // Points into result.Disk, so it can be used only while this object lives.
    common::files::Volume volume;

    Analysed(const std::string& folder, const std::string& name, const imagebuilder::Bytes& image) {
        const std::string path = folder + "/" + name;
        common::testing::WriteBytes(path, std::string(image.begin(), image.end()));
        // Has to be set before FormDropFiles: the analysis keeps the sectors' bytes in the model
        // only for a window that wants them, and without bytes no file system is recognised.
        window.sectorDataWanted = true;
        result = FormDropFiles(window, {path});
        volume = VolumeOf(result.Disk);
    }
    Catalogue Read(const FileOptions& options = {}) const { return ReadCatalogue(volume, options); }
};

// The kind must be one the builder knows, as the generator found is used without a check.
imagebuilder::Bytes Build(const std::string& kind, Params params) {
    return imagebuilder::FindGenerator(kind)->build(imagebuilder::Params(std::move(params)));
}

// Each item is a name and a size, then optionally a user number and attribute letters. The sizes
// sit on the edges of CP/M's 128-byte records and 16 KB extents: 0 has no data at all, 129 is one
// byte into a second record, 16384 fills exactly one extent, and 17000 and 40000 need more than
// one.
const std::string Files = "A.TXT:300,BIG.BIN:40000:3:rs,EMPTY.DAT:0,MID.COM:17000:15:a,"
                          "EXACT.DAT:16384,NOEXT:129";

// Compares the name alone, not the user number, and returns the first match. The pointer leads
// into the catalogue, which must outlive it. The callers below dereference it at once, so they
// first assert the number of files.
const CatalogueFile* Named(const Catalogue& catalogue, const std::string& name) {
    for (const auto& file : catalogue.Files)
        if (file.Name == name) return &file;
    return nullptr;
}

TEST(CpmDisks, RecognisedFromTheirOwnBytes) {
    struct Case {
        const char* what;
        const char* file;
        std::string kind;
        Params params;
        std::string system; // empty: none
    };
    // Rows with an empty system must stay unrecognised. The last one takes the Amstrad IBM format,
    // which has eight sectors a track, to nine: sector ids from 1 are not enough for a match when
    // no disk specification backs them.
    const Case cases[] = {
        {"Korvet in FDI",
         "k.fdi",
         "cpm",
         {{"format", "korvet"}, {"container", "fdi"}},
         "CP/M 2.2 (Korvet)"},
        {"Amstrad data",
         "d.dsk",
         "cpm",
         {{"format", "cpcdata"}, {"container", "dsk"}},
         "CP/M 2.2 (Amstrad data)"},
        {"Amstrad data, interleaved",
         "d.dsk",
         "cpm",
         {{"format", "cpcdata"}, {"container", "edsk"}, {"interleave", "2"}},
         "CP/M 2.2 (Amstrad data)"},
        {"Amstrad system",
         "s.dsk",
         "cpm",
         {{"format", "cpcsys"}, {"container", "edsk"}},
         "CP/M 2.2 (Amstrad system)"},
        {"Amstrad IBM",
         "i.dsk",
         "cpm",
         {{"format", "cpcibm"}, {"container", "dsk"}},
         "CP/M 2.2 (Amstrad IBM)"},
        {"+3", "p.dsk", "cpm", {{"format", "plus3"}, {"container", "edsk"}}, "CP/M 2.2 (+3/PCW)"},
        {"PCW, in FDI",
         "w.fdi",
         "cpm",
         {{"format", "pcw"}, {"container", "fdi"}},
         "CP/M 2.2 (+3/PCW)"},
        {"a plain CPC image of pattern bytes", "x.dsk", "dsk", {}, ""},
        {"an FDI image of pattern bytes", "x.fdi", "fdi", {{"cylinders", "40"}}, ""},
        {"a Korvet header with a wrong checksum",
         "k.fdi",
         "korvet-fdi",
         {{"checksum", "wrong"}, {"files", "A.TXT"}},
         ""},
        {"nine sectors from id 1 and no disk specification",
         "n.dsk",
         "cpm",
         {{"format", "cpcibm"}, {"container", "dsk"}, {"sectors", "9"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        common::testing::TempFolder folder;
        Params params = c.params;
        // Only the "cpm" generator gets the common list; the Korvet row with the wrong checksum
        // brings its own, and the pattern images have no files.
        if (c.kind == "cpm") params["files"] = Files;
        const Analysed disk(folder.Path(), c.file, Build(c.kind, params));
        // Without this check the rows that expect no system would also pass when the analysis had
        // kept no bytes at all.
        ASSERT_TRUE(disk.result.Disk.HasData()) << disk.result.Disk.DataMissingReason();
        const Catalogue catalogue = disk.Read();
        EXPECT_EQ(catalogue.System, c.system);
        if (c.system.empty()) continue;
        EXPECT_EQ(catalogue.Warnings, std::vector<std::string>{});
        EXPECT_FALSE(catalogue.DirectorySectors.empty());
        const auto expected = imagebuilder::ParseCpmFiles(Files);
        ASSERT_EQ(catalogue.Files.size(), expected.size());
        // Files are matched by position, so the catalogue must keep the order in which the builder
        // was given them, whatever their user numbers.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const CatalogueFile& file = catalogue.Files[i];
            EXPECT_EQ(file.Name, expected[i].name);
            EXPECT_EQ(file.User, expected[i].user);
            EXPECT_EQ(file.Judgement, Verdict::Intact) << file.Name;
            // The expected bytes are whole records, not the size asked for, because a CP/M 2.2
            // directory counts a file in records of 128 bytes: the 300 bytes of A.TXT take three
            // records, 384 bytes.
            EXPECT_TRUE(common::files::FileBytes(disk.volume, file) ==
                        imagebuilder::CpmFileRecords(expected[i].name, expected[i].size))
                << file.Name;
        }
    }
}

// The Korvet disks the builder has always written, plain data areas in FDI images.
TEST(CpmDisks, TheOldKorvetFdiImagesAreRead) {
    common::testing::TempFolder folder;
    const Analysed disk(folder.Path(), "k.fdi",
                        Build("korvet-fdi", {{"files", "README.TXT,HELLO.COM"}}));
    const Catalogue catalogue = disk.Read();
    EXPECT_EQ(catalogue.System, "CP/M 2.2 (Korvet)");
    ASSERT_EQ(catalogue.Files.size(), 2u);
    const auto bytes = common::files::FileBytes(disk.volume, catalogue.Files[1]);
    // The sentence is 37 characters long; whatever fills the file after it is not compared.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 37),
              "File HELLO.COM on a Korvet CP/M disk.");
}

// Each damage under a named file's record makes that file damaged or incomplete, naming
// the sector and its report line; the other files stay intact.
TEST(CpmDisks, DamageUnderNamedFilesIsJudged) {
    for (const char* container : {"fdi", "dsk", "edsk"}) {
        for (const char* format : {"korvet", "cpcdata", "pcw"}) {
            SCOPED_TRACE(std::string(format) + " in " + container);
            common::testing::TempFolder folder;
            // Record 130 of BIG.BIN starts at byte 130 * 128 = 16640, past the 16384 bytes of the
            // first extent, so finding its sector takes more than the file's first extent. A.TXT
            // loses a sector altogether instead of having it marked.
            const Analysed disk(
                folder.Path(), std::string("x.") + container,
                Build("cpm", {{"format", format},
                              {"container", container},
                              {"files", Files},
                              {"damage", "BIG.BIN:crc:130,MID.COM:deleted:3,A.TXT:missing"}}));
            const Catalogue catalogue = disk.Read();
            ASSERT_EQ(catalogue.Files.size(), 6u) << catalogue.System;
            const auto& big = *Named(catalogue, "BIG.BIN");
            EXPECT_EQ(big.Judgement, Verdict::Damaged);
            ASSERT_EQ(big.Troubled.size(), 1u);
            // Troubled holds sector indexes of the volume, so the sector's flags, report line and
            // bytes can all be looked up from it.
            const auto& crc = disk.volume.Sector(big.Troubled[0]);
            EXPECT_EQ(crc.Trouble, common::files::TroubleCrc);
            EXPECT_NE(crc.Line, common::files::NoReportLine);
            // The sector holds record 130 of the file: its bytes there.
            const auto want = imagebuilder::CpmFileRecords("BIG.BIN", 40000);
            // The sector is searched because its size depends on the format. Record 130 is the
            // third one in its sector for 512 bytes (130 % 4 = 2) and for 1024 bytes (130 % 8 =
            // 2), but the test need not rely on that.
            const auto record = std::search(crc.Data.begin(), crc.Data.end(),
                                            want.begin() + 130 * 128, want.begin() + 131 * 128);
            EXPECT_NE(record, crc.Data.end());

            const auto& mid = *Named(catalogue, "MID.COM");
            EXPECT_EQ(mid.Judgement, Verdict::Damaged);
            ASSERT_EQ(mid.Troubled.size(), 1u);
            EXPECT_EQ(disk.volume.Sector(mid.Troubled[0]).Trouble, common::files::TroubleDeleted);

            // A sector that is not there gives Incomplete, not Damaged. The exact number of
            // missing bytes is left open, as the sector size differs between the formats.
            const auto& a = *Named(catalogue, "A.TXT");
            EXPECT_EQ(a.Judgement, Verdict::Incomplete);
            EXPECT_GT(a.MissingBytes, 0u);
            for (const char* name : {"EMPTY.DAT", "EXACT.DAT", "NOEXT"})
                EXPECT_EQ(Named(catalogue, name)->Judgement, Verdict::Intact) << name;
        }
    }
}

// The cast matters: tolower is undefined for a negative value, which a plain char can hold.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// cpmls's plain listing: "U:" before each user's names.
std::set<std::string> Listed(const std::string& listing) {
    std::set<std::string> files;
    // A name printed before any user heading is filed under "?", which matches no user of ours and
    // so fails the comparison.
    std::string user = "?";
    for (const auto& line : common::testing::OutputLines(listing)) {
        if (line.empty()) continue;
        // The lines "0:", "a.txt", "3:", "big.bin" give "0:a.txt" and "3:big.bin". The empty-line
        // check above has to come first, since back() needs at least one character.
        if (line.back() == ':' && std::all_of(line.begin(), line.end() - 1, ::isdigit))
            user = line.substr(0, line.size() - 1);
        else
            files.insert(user + ":" + line);
    }
    return files;
}

// cpmtools reads DSK and EDSK images through libdsk (-T), and plain images itself; it gets
// the same names, sizes and bytes as our reader with a diskdef the test writes.
TEST(CpmDisks, CpmtoolsReadsTheSameFiles) {
    REQUIRE_PEER_PROGRAMS("Debian package cpmtools", "cpmls", "cpmcp");
    struct Case {
        const char* what;
        Params params;
        std::string diskdef;
        // Read by the diskdef, not recognised: no signature tells its block size.
        bool byDiskdef = false;
    };
    // The part shared by the nine-sector, 40-track formats; each row adds its block size, reserved
    // tracks and system version.
    const std::string amstrad = "seclen 512\ntracks 40\nsectrk 9\nmaxdir 64\n";
    // A diskdef counts every side as a track of its own, so the PCW's 80 cylinders with two sides
    // are 160 tracks here.
    const Case cases[] = {
        {"Korvet: cpmtools on the plain image, ours on the FDI image",
         {{"format", "korvet"}, {"container", "fdi"}},
         "seclen 1024\ntracks 160\nsectrk 5\nblocksize 2048\nmaxdir 128\nboottrk 2\nos 2.2\n"},
        {"Amstrad data",
         {{"format", "cpcdata"}, {"container", "dsk"}},
         amstrad + "blocksize 1024\nboottrk 0\nos 2.2\n"},
        {"Amstrad data, 2 KB blocks",
         {{"format", "cpcdata"}, {"container", "edsk"}, {"blocksize", "2048"}},
         amstrad + "blocksize 2048\nboottrk 0\nos 2.2\n",
         true},
        {"Amstrad system",
         {{"format", "cpcsys"}, {"container", "edsk"}, {"interleave", "2"}},
         amstrad + "blocksize 1024\nboottrk 2\nos 2.2\n"},
        {"Amstrad IBM",
         {{"format", "cpcibm"}, {"container", "dsk"}},
         "seclen 512\ntracks 40\nsectrk 8\nmaxdir 64\nblocksize 1024\nboottrk 1\nos 2.2\n"},
        {"+3",
         {{"format", "plus3"}, {"container", "dsk"}},
         amstrad + "blocksize 1024\nboottrk 1\nos 3\n"},
        {"PCW",
         {{"format", "pcw"}, {"container", "edsk"}},
         "seclen 512\ntracks 160\nsectrk 9\nblocksize 2048\nmaxdir 256\nboottrk 1\nos 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        common::testing::DiskFolder folder;
        Params params = c.params;
        params["files"] = Files;
        const std::string container = params["container"];
        const Analysed disk(folder.Path(), "ours." + container, Build("cpm", params));
        // What cpmtools reads: the same disk, plain where libdsk has no driver.
        const bool plain = container == "fdi";
        // Changed only after our own image is built, so both images come from the same format and
        // files and differ in the container alone.
        params["container"] = plain ? "raw" : container;
        const std::string image = plain ? "disk.img" : "disk." + container;
        const auto peerImage = Build("cpm", params);
        common::testing::WriteBytes(folder.File(image),
                                    std::string(peerImage.begin(), peerImage.end()));
        // Written into the folder the commands run in, where cpmtools looks for a file of this
        // name. The row read by diskdef gives our reader the very same file.
        common::testing::WriteBytes(folder.File("diskdefs"),
                                    "diskdef peer\n" + c.diskdef + "end\n");
        std::vector<std::string> format = {"-f", "peer"};
        // The container names "dsk" and "edsk" are also libdsk's names for these drivers, so they
        // are passed on as they are.
        if (!plain) format.insert(format.end(), {"-T", container});

        const Catalogue catalogue =
            c.byDiskdef ? disk.Read({folder.File("diskdefs"), "peer"}) : disk.Read();
        ASSERT_EQ(catalogue.Files.size(), 6u) << catalogue.System;
        auto arguments = format;
        arguments.push_back(image);
        const auto listing = common::testing::RunCommand("cpmls", arguments, folder.Path());
        ASSERT_EQ(listing.status, 0) << listing.err;
        // A set, because the order in which cpmls lists files does not matter. The user number is
        // part of each entry, so a file under the wrong user is noticed too.
        std::set<std::string> ours;
        for (const auto& file : catalogue.Files)
            ours.insert(std::to_string(file.User) + ":" + Lower(file.Name));
        EXPECT_EQ(Listed(listing.out), ours);
        for (const auto& file : catalogue.Files) {
            const std::string name = std::to_string(file.User) + ":" + Lower(file.Name);
            auto copy = format;
            // Every copy goes to the same "out", so it is read back before the next one replaces
            // it.
            copy.insert(copy.end(), {image, name, "out"});
            const auto result = common::testing::RunCommand("cpmcp", copy, folder.Path());
            ASSERT_EQ(result.status, 0) << name << ": " << result.err;
            // cpmcp converts text only when asked to with -t, so its copy can be compared byte for
            // byte.
            const auto bytes = common::files::FileBytes(disk.volume, file);
            EXPECT_EQ(common::testing::ReadBytes(folder.File("out")),
                      std::string(bytes.begin(), bytes.end()))
                << name;
        }
    }
}

TEST(CpmDisks, ADiskdefNamedByTheUserOverrides) {
    common::testing::TempFolder folder;
    common::testing::WriteBytes(folder.File("diskdefs"),
                                "diskdef mine\n  seclen 1024\n  tracks 160\n  sectrk 5\n"
                                "  blocksize 2048\n  maxdir 128\n  boottrk 2\nend\n");
    // This disk would be recognised as Korvet by itself, so the system name checked below proves
    // that the diskdef was used.
    const Analysed disk(
        folder.Path(), "k.fdi",
        Build("cpm", {{"format", "korvet"}, {"container", "fdi"}, {"files", Files}}));
    const Catalogue catalogue = disk.Read({folder.File("diskdefs"), "mine"});
    EXPECT_EQ(catalogue.System, "CP/M 2.2 (diskdef mine)");
    EXPECT_EQ(catalogue.Files.size(), 6u);

    // Gives the message of the exception, or an empty string when nothing was thrown, which then
    // fails both checks below.
    const auto error = [&](const FileOptions& options) -> std::string {
        try {
            disk.Read(options);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(error({folder.File("diskdefs"), "theirs"}),
              folder.File("diskdefs") + ": no diskdef theirs");
    EXPECT_NE(error({folder.File("none"), "mine"}).find(folder.File("none")), std::string::npos);
}

TEST(CpmDisks, Plus3Specifications) {
    using Spec = std::vector<std::uint8_t>;
    const Spec plus3 = {0, 0, 40, 9, 2, 1, 3, 2, 0x2A, 0x52, 0, 0, 0, 0, 0, 0};
    const Spec pcw = {3, 0x81, 80, 9, 2, 1, 4, 4, 0x2A, 0x52, 0, 0, 0, 0, 0, 0};
    const auto three = Plus3Layout(plus3);
    ASSERT_TRUE(three);
    // 40 tracks less one reserved leave 39 * 9 * 512 = 179712 bytes, or 175 whole blocks of 1024;
    // Dsm is the last block's number, 174. The two directory blocks hold 2048 / 32 = 64 entries,
    // so Drm is 63, and they set the top two bits of Al0.
    EXPECT_EQ(three->Dsm, 174u);
    EXPECT_EQ(three->Drm, 63u);
    EXPECT_EQ(three->Off, 1u);
    EXPECT_EQ(three->Al0, 0xC0);
    EXPECT_EQ(three->Heads, 1u);
    const auto pcwLayout = Plus3Layout(pcw);
    ASSERT_TRUE(pcwLayout);
    // Two sides make 160 tracks; less one, 159 * 9 * 512 bytes hold 357 whole blocks of 2048, so
    // the last is 356.
    EXPECT_EQ(pcwLayout->Dsm, 356u);
    EXPECT_EQ(pcwLayout->Drm, 255u);
    // With more than 256 blocks an entry holds eight two-byte block numbers. Eight blocks of 2048
    // bytes are 16 KB, a single extent, hence an extent mask of 0.
    EXPECT_EQ(pcwLayout->Exm, 0);
    EXPECT_EQ(pcwLayout->Heads, 2u);
    EXPECT_EQ(pcwLayout->Al0, 0xF0);

    struct Change {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Each row spoils one byte of the valid +3 specification, so a refusal can come only from that
    // byte. "All reserved" sets 40 reserved tracks on a disk of 40.
    const Change broken[] = {
        {"no such type", 0, 4}, {"sidedness bits", 1, 0x04}, {"no tracks", 2, 0},
        {"no sectors", 3, 0},   {"huge sectors", 4, 7},      {"all reserved", 5, 40},
        {"block shift", 6, 9},  {"no directory", 7, 0},      {"reserved bytes", 12, 1},
    };
    for (const Change& c : broken) {
        Spec spec = plus3;
        spec[c.at] = c.value;
        EXPECT_FALSE(Plus3Layout(spec)) << c.what;
    }
    EXPECT_FALSE(Plus3Layout(Spec(15, 0))) << "too short";
}

} // namespace
} // namespace sectorscope::files
