/*
 * Checks how the files of a disk image are given names on the host and written there.
 * SafeNameElement makes one path element harmless, ExtractionPaths builds a distinct path for each
 * catalogue entry, and ImageFolderNames keeps images apart within a run. ExtractFiles writes the
 * files below the output folder along with files.txt and files.json, whose verdicts come from a
 * Judge call made beforehand. The fixture at the end works with real folders and symbolic links
 * and compares all that lies outside the output folder before and after.
 */
#include "common/files/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "common/testing/temp_folder.h"
#include "small_disk.h"

namespace common::files {
namespace {

namespace fs = std::filesystem;
using common::testing::ReadBytes;
using testing::FileOf;
using testing::NamedFiles;
using testing::SmallDisk;

TEST(Extract, NameElementsAreSafeOnLinuxAndWindows) {
    // An element is held to 100 bytes and its extension survives the cut: 96 of the x are left
    // before the 4 bytes of ".TXT".
    const std::string longName = std::string(300, 'x') + ".TXT";
    // Windows reserves device names in either letter case and with an extension too, so the
    // underscore goes before the first dot: Com1.tar.gz becomes Com1_.tar.gz. COM10 and CONSOLE
    // are no devices and stay. Bytes outside printable ASCII are replaced one for one, as are dots
    // and spaces at the end, which Windows would drop; that also disarms "." and "..".
    const struct {
        std::string name, safe;
    } cases[] = {
        {"GAME.C", "GAME.C"},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"Com1.tar.gz", "Com1_.tar.gz"},
        {"LPT9", "LPT9_"},
        {"nul .x", "nul _.x"},
        {"CONOUT$", "CONOUT$_"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"a<b>c:d\"e|f?g*h\\i/j", "a_b_c_d_e_f_g_h_i_j"},
        {std::string("t\x01\x1f\x7f\xc3\xa9", 6), "t_____"},
        {"name. .", "name___"},
        {".", "_"},
        {"..", "__"},
        {"", "_"},
        {".profile", ".profile"},
        {longName, std::string(96, 'x') + ".TXT"},
        {std::string(300, 'y'), std::string(100, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeNameElement(c.name), c.safe) << c.name;
}

TEST(Extract, PathsKeepUsersDeletedEntriesAndFoldersApartAndNeverClimbOut) {
    Catalogue catalogue =
        NamedFiles({"README.TXT", "readme.txt", "readme~2.txt", "../x", "/etc/passwd", "a/b", "A/c",
                    "FILES.TXT", "USER3", "A.COM", "A.COM", "x.C", "", "SUB"});
    catalogue.Files[9].User = 0;
    catalogue.Files[10].User = 3;
    catalogue.Files[11].Deleted = true;
    catalogue.Files[13].Folder = true;
    // Names are compared without letter case. readme.txt becomes ~3 because another entry already
    // owns ~2, and A/c goes into the folder first spelt a. FILES.TXT gives way to the listing and
    // USER3 to the folder of user 3, while user 0 stays at the top. A leading slash is dropped,
    // and ".." becomes an ordinary name.
    const std::vector<std::string> expected = {
        "README.TXT",  "readme~3.txt", "readme~2.txt", "__/x",        "etc/passwd",  "a/b", "a/c",
        "FILES~2.TXT", "USER3~2",      "A.COM",        "user3/A.COM", "deleted/x.C", "_",   "SUB",
    };
    EXPECT_EQ(ExtractionPaths(catalogue), expected);
}

TEST(Extract, ManyFilesOfOneNameAllGetNamesOfTheirOwn) {
    Catalogue catalogue = NamedFiles(std::vector<std::string>(200, "DATA.BIN"));
    // Placed last on purpose: a name the disk itself holds wins over one made up for a duplicate,
    // even when the duplicates come first.
    catalogue.Files.push_back(FileOf("data~7.bin", {}));
    const auto paths = ExtractionPaths(catalogue);
    std::set<std::string> lower;
    for (auto path : paths) {
        // Lowered so that paths differing in letter case alone count as one, as on Windows. The
        // cast matters because tolower is undefined for negative values other than EOF.
        for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lower.insert(path);
    }
    EXPECT_EQ(lower.size(), paths.size());
    EXPECT_EQ(paths.front(), "DATA.BIN");
    EXPECT_EQ(paths.back(), "data~7.bin");
}

TEST(Extract, ImagesOfOneNameInOneRunGetFoldersOfTheirOwn) {
    // The object remembers what it has handed out, so the order of the calls matters. The name
    // without its extension is tried first, then the whole file name, then a number: the third
    // game.td0 finds both taken and becomes game~2.
    ImageFolderNames names;
    EXPECT_EQ(names.Take("a/game.td0"), "game");
    EXPECT_EQ(names.Take("b/GAME.fdi"), "GAME.fdi");
    EXPECT_EQ(names.Take("c/game.td0"), "game.td0");
    EXPECT_EQ(names.Take("d/game.td0"), "game~2");
    EXPECT_EQ(names.Take("CON.dsk"), "CON_");
    EXPECT_EQ(names.Take(".td0"), "_");
}

// Every file written, damaged and incomplete ones with zeros for what is missing, each
// listed in files.txt and files.json with its verdict.
TEST(Extract, WritesEveryFileWithWhatTheImageHoldsAndListsIt) {
    common::testing::TempFolder folder;
    SmallDisk disk;
    Catalogue catalogue;
    catalogue.System = "CP/M 2.2 (test)";
    auto good = FileOf("GOOD.TXT", {{0, 0, 128}});
    // Pieces are sector, offset and length. The second has no sector, and the third starts at 62
    // and gets two bytes before its sector ends; with the gap that makes 4 missing bytes of 8.
    auto bad = FileOf("BAD.TXT", {{4, 0, 2}, {NoSector, 0, 2}, {5, 62, 4}});
    bad.User = 2;
    catalogue.Files = {good, bad};
    Judge(disk.volume, catalogue);
    const auto out = folder.File("out");
    const auto extraction =
        ExtractFiles(disk.volume, catalogue, {out, "disk", "disk.dsk", 1000, {}});
    EXPECT_EQ(extraction.Folder, out + "/disk");
    EXPECT_EQ(extraction.Files, 2u);
    EXPECT_EQ(extraction.Bytes, 136u);
    EXPECT_EQ(ReadBytes(out + "/disk/GOOD.TXT"), std::string(128, '\x10'));
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // Missing bytes keep their place, so what follows a gap stays at its right offset.
    EXPECT_EQ(ReadBytes(out + "/disk/user2/BAD.TXT"), std::string("\x14\x14\0\0\x15\x15\0\0", 8));
    const auto listing = ReadBytes(out + "/disk/files.txt");
    EXPECT_EQ(listing.substr(0, 37), "Image: disk.dsk\nFile system: CP/M 2.2");
    EXPECT_NE(listing.find("user2/BAD.TXT  incomplete: 4 bytes not in the image"),
              std::string::npos)
        << listing;
    const auto json = nlohmann::json::parse(ReadBytes(out + "/disk/files.json"));
    EXPECT_EQ(json["image"], "disk.dsk");
    EXPECT_EQ(json["entries"][1]["saved"], "user2/BAD.TXT");
    EXPECT_EQ(json["entries"][1]["verdict"], "incomplete");
}

TEST(Extract, TheBoundLeavesOutDeletedEntriesFirst) {
    common::testing::TempFolder folder;
    SmallDisk disk;
    Catalogue catalogue;
    catalogue.System = "T";
    auto old = FileOf("OLD", {{1, 0, 128}});
    old.Deleted = true;
    // The three live files add up to 128 + 100 + 28 = 256, exactly the bound, which still fits.
    // The deleted entry comes first in the catalogue, so writing in plain catalogue order would
    // have used up half of it.
    catalogue.Files = {old, FileOf("A", {{0, 0, 128}}), FileOf("B", {{2, 0, 100}}),
                       FileOf("C", {{3, 0, 28}})};
    Judge(disk.volume, catalogue);
    const auto extraction =
        ExtractFiles(disk.volume, catalogue, {folder.File("out"), "x", "x", 256, {}});
    EXPECT_EQ(extraction.Files, 3u);
    EXPECT_EQ(extraction.Bytes, 256u);
    EXPECT_EQ(extraction.LeftOut, 1u);
    EXPECT_TRUE(extraction.Saved[0].Path.empty());
    EXPECT_NE(extraction.Saved[0].NotWritten.find("past the bound of 256 bytes"),
              std::string::npos);
    // The folder for deleted entries must not be made when nothing goes into it.
    EXPECT_EQ(Files().Kind(folder.File("out/x/deleted")), EntryKind::None);
}

TEST(Extract, AFileWhereAFolderGoesStopsTheExtraction) {
    common::testing::TempFolder folder;
    SmallDisk disk;
    common::testing::MakeFolder(folder.File("out/x"));
    // User 1's files need a folder of this name, so the extraction has to fail rather than replace
    // the file.
    common::testing::WriteBytes(folder.File("out/x/user1"), "mine");
    Catalogue catalogue = NamedFiles({"F"});
    catalogue.Files[0].User = 1;
    EXPECT_THROW(ExtractFiles(disk.volume, catalogue, {folder.File("out"), "x", "x", 99, {}}),
                 FileError);
    EXPECT_EQ(ReadBytes(folder.File("out/x/user1")), "mine");
}

// On the disk: links planted below DIR are refused, never followed, and nothing the
// extraction writes lies outside DIR.
class ExtractOnDisk : public ::testing::Test {
  protected:
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    common::testing::DiskFolder root;
    std::string dir = root.File("out");
    std::string victim = root.File("victim");
    SmallDisk disk;

    void SetUp() override {
        fs::create_directories(fs::path(dir));
        fs::create_directories(fs::path(victim));
        common::testing::WriteBytes(victim + "/passwd", "root");
    }

    // Every entry under the root but those under DIR, with the bytes of each file.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> seen;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(root.Path()))) {
            const auto path = entry.path().string();
            // The slash keeps a neighbour such as "out2" in the snapshot, which a bare prefix test
            // would leave out.
            if (path.starts_with(dir + "/") || path == dir) continue;
            // is_regular_file follows links, so links are ruled out separately; folders and links
            // are recorded with empty contents.
            seen[path] = entry.is_regular_file() && !entry.is_symlink() ? ReadBytes(path) : "";
        }
        return seen;
    }
};

TEST_F(ExtractOnDisk, CraftedNamesStayInsideDir) {
    Catalogue catalogue = NamedFiles({"../x", "../../victim/passwd", "/etc/passwd", "a/../../b",
                                      "CON", "nul.txt", std::string("c\x01\x7f", 3), "A/b", "a/B"});
    catalogue.Files[1].User = 1;
    Judge(disk.volume, catalogue);
    const auto before = Outside();
    const auto extraction = ExtractFiles(disk.volume, catalogue, {dir, "img", "img", 1 << 20, {}});
    // Hostile names are renamed, not skipped: the count shows that all nine were written.
    EXPECT_EQ(extraction.Files, catalogue.Files.size());
    EXPECT_EQ(Outside(), before);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(dir))) {
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
        if (entry.is_regular_file()) ++files;
    }
    EXPECT_EQ(files, catalogue.Files.size() + 2); // and files.txt, files.json
}

TEST_F(ExtractOnDisk, ALinkPlantedBelowDirIsRefused) {
    const struct {
        const char* what;
        std::string link;
        int user;
    } cases[] = {
        {"the image's folder", "img", 0},
        {"a user's folder", "img/user5", 5},
        {"a file's name", "img/F", 0},
        {"files.txt", "img/files.txt", 0},
    };
    for (const auto& c : cases) {
        // Takes away the link of the case before, and not what it points to.
        fs::remove_all(fs::path(dir));
        fs::create_directories(fs::path(dir));
        // A link inside img needs its parent first, but img must not exist yet when it is to be
        // the link itself.
        if (c.link != "img") fs::create_directories(fs::path(dir) / "img");
        const bool folderLink = c.link == "img" || c.link == "img/user5";
        // Each link leads to something an extraction that followed it would change: the folder
        // would gain files, and passwd would be overwritten.
        fs::create_symlink(folderLink ? fs::path(victim) : fs::path(victim) / "passwd",
                           fs::path(dir) / c.link);
        Catalogue catalogue = NamedFiles({"F"});
        catalogue.Files[0].User = c.user;
        Judge(disk.volume, catalogue);
        const auto before = Outside();
        try {
            ExtractFiles(disk.volume, catalogue, {dir, "img", "img", 1 << 20, {}});
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find("is a symbolic link"), std::string::npos)
                << c.what << ": " << error.what();
        }
        EXPECT_EQ(Outside(), before) << c.what;
        EXPECT_EQ(ReadBytes(victim + "/passwd"), "root") << c.what;
    }
}

} // namespace
} // namespace common::files
