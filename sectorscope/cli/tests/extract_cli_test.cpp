// sectorscope-cli --files and --extract over generated disks: the listing, the files written
// with what the image holds, and crafted directories that extract nothing outside DIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/cpm.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "tools/imagebuilder/trdos_disk.h"

namespace sectorscope {
namespace {

namespace fs = std::filesystem;
using common::testing::OutputLines;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using imagebuilder::Bytes;
using imagebuilder::Damage;
using imagebuilder::DamageMark;
using imagebuilder::PlainDisk;
using TempFolder = common::testing::DiskFolder;

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every entry below `root` but those below `skip`, with a regular file's bytes; links and
// folders as markers, so that a link planted or a file written anywhere shows.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(root))) {
        const std::string path = entry.path().string();
        if (path == skip || path.starts_with(skip + "/")) continue;
        seen[path] = entry.is_symlink()        ? "link " + fs::read_symlink(entry.path()).string()
                     : entry.is_regular_file() ? ReadBytes(path)
                                               : "folder";
    }
    return seen;
}

// The regular files below `folder` by their paths there; fails on anything else but folders.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder))) {
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), fs::path(folder)).generic_string()] =
                ReadBytes(entry.path().string());
    }
    return files;
}

struct Hit {
    std::string file;
    Damage kind;
    std::uint32_t k; // the file's k-th sector
};

struct SystemCase {
    const char* what;
    PlainDisk disk;
    std::vector<Hit> hits;
    bool td0;
    // Catalogue name, the path the file is saved under, and the bytes the builder gave it.
    std::vector<std::tuple<std::string, std::string, Bytes>> files;
};

std::vector<SystemCase> SystemCases() {
    const auto trdos = imagebuilder::SampleTrdos(0x16);
    const auto fat = imagebuilder::SampleFat12(720);
    std::vector<std::tuple<std::string, std::string, Bytes>> trdosFiles, fatFiles;
    for (const auto& file : trdos.files) {
        const std::string name = file.name + "." + file.type;
        trdosFiles.emplace_back(file.deleted ? "?" + name.substr(1) : name,
                                file.deleted ? "deleted/_" + name.substr(1) : name,
                                imagebuilder::TrdosStored(file));
    }
    for (const auto& file : fat.files) fatFiles.emplace_back(file.path, file.path, file.data);
    return {
        {"TR-DOS in a packed Teledisk image",
         imagebuilder::BuildTrdos(trdos),
         {{"screen.C", Damage::Crc, 3}, {"game.C", Damage::Missing, 2}},
         true,
         trdosFiles},
        {"FAT12 in an FDI image",
         imagebuilder::BuildFat12(fat),
         {{"DOCS/NOTE.TXT", Damage::Deleted, 0}, {"FRAG.BIN", Damage::Missing, 5}},
         false,
         fatFiles},
    };
}

// Each file is written with the bytes the builder gave it, zeros where a sector is missing
// (damaged sectors keep their data in the image); files.txt, files.json and standard
// output name the same verdicts.
TEST(ExtractCli, EveryFileIsWrittenWithWhatTheImageHolds) {
    for (auto& c : SystemCases()) {
        TempFolder root;
        std::vector<DamageMark> marks;
        for (const auto& hit : c.hits)
            marks.push_back({c.disk.SectorsOf(hit.file)[hit.k], hit.kind});
        const std::string image = root.File(c.td0 ? "disk.td0" : "disk.fdi");
        imagebuilder::WriteFile(image, c.td0 ? imagebuilder::WrapTd0(c.disk, marks, true)
                                             : imagebuilder::WrapFdi(c.disk, marks));
        const auto run =
            RunCommand(SECTORSCOPE_CLI, {"--extract", "out", "-l", image}, root.Path());
        EXPECT_EQ(run.status, 0) << c.what << run.err;
        const auto written = FilesBelow(root.File("out/disk"));

        const auto json = nlohmann::json::parse(written.at("files.json"));
        std::map<std::string, std::string> verdicts;
        for (const auto& entry : json["entries"]) verdicts[entry["name"]] = entry["verdict"];
        const std::uint32_t size = c.disk.SectorSize();
        for (const auto& [name, path, bytes] : c.files) {
            std::string expected = Text(bytes);
            std::string verdict = "intact";
            for (const auto& hit : c.hits) {
                if (hit.file != name) continue;
                verdict = hit.kind == Damage::Missing ? "incomplete" : "damaged";
                if (hit.kind == Damage::Missing)
                    std::fill_n(expected.begin() + hit.k * size,
                                std::min<std::size_t>(size, expected.size() - hit.k * size), '\0');
            }
            ASSERT_TRUE(written.count(path)) << c.what << ": " << path;
            EXPECT_EQ(written.at(path), expected) << c.what << ": " << path;
            EXPECT_EQ(verdicts[name], verdict) << c.what << ": " << name;
        }
        // The listing on standard output is files.txt without its first line.
        const std::string listing = written.at("files.txt");
        EXPECT_EQ(listing.rfind("Image: " + fs::path(image).filename().string() + "\n", 0), 0u);
        EXPECT_EQ(run.out.substr(0, run.out.rfind("Extracted into")),
                  listing.substr(listing.find('\n') + 1))
            << c.what;
        // Each damaged sector is named with its line in the log: the line of that sector.
        const auto log = OutputLines(ReadBytes(root.File("disk.log")));
        for (const auto& entry : json["entries"])
            for (const auto& troubled : entry["troubled"]) {
                const std::string& line = log.at(troubled["line"].get<std::size_t>() - 1);
                char id[40];
                std::snprintf(id, sizeof id, "C-#%02X H-#%02X ", troubled["c"].get<unsigned>(),
                              troubled["h"].get<unsigned>());
                char r[8];
                std::snprintf(r, sizeof r, "-#%02X ", troubled["r"].get<unsigned>());
                EXPECT_EQ(line.rfind(id, 0), 0u) << c.what << ": " << line;
                EXPECT_NE(line.find(r), std::string::npos) << c.what << ": " << line;
            }
    }
}

// CP/M files keep their whole records and go into userN/ beside user 0's; read by the disk's
// own layout (Amstrad data in a DSK image) or by a diskdef the user names for a disk that
// shows none. A sector left out zeroes the file's bytes it held, a CRC error keeps them.
TEST(ExtractCli, CpmFilesKeepWholeRecordsAndUsersTheirFolders) {
    const struct {
        const char* what;
        std::map<std::string, std::string> params;
        std::vector<std::string> options;
        std::string system;
        std::uint32_t seclen;
    } cases[] = {
        {"Amstrad data in a DSK image",
         {{"format", "cpcdata"}, {"container", "dsk"}},
         {},
         "CP/M 2.2 (Amstrad data)",
         512},
        {"a diskdef named",
         {{"format", "cpcibm"},
          {"container", "fdi"},
          {"cylinders", "80"},
          {"sectors", "10"},
          {"boottracks", "2"},
          {"blocksize", "2048"}},
         {"--diskdef", "mine", "--diskdefs", "diskdefs"},
         "CP/M 2.2 (diskdef mine)",
         512},
    };
    for (const auto& c : cases) {
        TempFolder root;
        auto params = c.params;
        params["files"] = "A.TXT:300,B.COM:5000:3:r,A.TXT:70:3";
        params["damage"] = "A.TXT:missing:0,B.COM:crc:5";
        const std::string image = root.File("disk.img");
        imagebuilder::WriteFile(image, imagebuilder::BuildCpm(imagebuilder::Params(params)));
        common::testing::WriteBytes(root.File("diskdefs"),
                                    "diskdef mine\n  seclen 512\n  tracks 80\n  sectrk 10\n"
                                    "  blocksize 2048\n  maxdir 128\n  skew 1\n  boottrk 2\n"
                                    "  os 2.2\nend\n");
        std::vector<std::string> arguments = c.options;
        for (const char* a : {"--extract", "out", "disk.img"}) arguments.push_back(a);
        const auto run = RunCommand(SECTORSCOPE_CLI, arguments, root.Path());
        EXPECT_EQ(run.status, 0) << c.what << run.err;
        EXPECT_NE(run.out.find("File system: " + c.system + "\n"), std::string::npos)
            << c.what << run.out;
        const auto written = FilesBelow(root.File("out/disk"));
        std::string a = Text(imagebuilder::CpmFileRecords("A.TXT", 300));
        EXPECT_EQ(a.size(), 384u);
        std::fill_n(a.begin(), c.seclen < a.size() ? c.seclen : a.size(), '\0');
        const std::map<std::string, std::string> expected = {
            {"A.TXT", a},
            {"user3/A.TXT", Text(imagebuilder::CpmFileRecords("A.TXT", 70))},
            {"user3/B.COM", Text(imagebuilder::CpmFileRecords("B.COM", 5000))},
        };
        for (const auto& [path, bytes] : expected) {
            ASSERT_TRUE(written.count(path)) << c.what << ": " << path;
            EXPECT_EQ(written.at(path), bytes) << c.what << ": " << path;
        }
        const auto json = nlohmann::json::parse(written.at("files.json"));
        std::map<std::string, std::string> verdicts;
        for (const auto& entry : json["entries"])
            verdicts[entry["saved"].get<std::string>()] = entry["verdict"];
        EXPECT_EQ(verdicts["A.TXT"], "incomplete") << c.what;
        EXPECT_EQ(verdicts["user3/A.TXT"], "intact") << c.what;
        EXPECT_EQ(verdicts["user3/B.COM"], "damaged") << c.what;
    }
}

// Extracted into a folder the walk goes through, the files are not met by the next run: a
// disk's own files (a .DSK on a PC disk) would otherwise be analysed as images.
TEST(ExtractCli, TheNextWalkPassesOverWhatWasExtracted) {
    TempFolder root;
    fs::create_directories(fs::path(root.File("tree")));
    imagebuilder::WriteFile(
        root.File("tree/pc.fdi"),
        imagebuilder::WrapFdi(imagebuilder::BuildFat12(imagebuilder::SampleFat12()), {}));
    const std::vector<std::string> run = {"-r", "--summary", "--extract", "tree/out", "tree"};
    const auto first = RunCommand(SECTORSCOPE_CLI, run, root.Path());
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(fs::exists(fs::path(root.File("tree/out/pc/PROGRAM.EXE"))));
    const auto second = RunCommand(SECTORSCOPE_CLI, run, root.Path());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(OutputLines(second.out).size(), 3u) << second.out;
    EXPECT_NE(second.out.find("outputs passed over 10"), std::string::npos) << second.out;
}

// --files and --convert in one run: each file's block lists its files, then its conversion;
// the JSON line, the summary and the exit status carry both; the next walk passes over the
// files extracted and the image converted.
TEST(ExtractCli, FilesAndConversionGoTogether) {
    TempFolder root;
    fs::create_directories(fs::path(root.File("tree")));
    const auto fat = imagebuilder::BuildFat12(imagebuilder::SampleFat12());
    imagebuilder::WriteFile(
        root.File("tree/pc.fdi"),
        imagebuilder::WrapFdi(fat, {{fat.SectorsOf("DOCS/NOTE.TXT")[0], Damage::Deleted}}));

    const auto shown = RunCommand(
        SECTORSCOPE_CLI, {"--extract", "x", "--convert", "img", "tree/pc.fdi"}, root.Path());
    EXPECT_EQ(shown.status, 3) << shown.err; // the raw image loses the deleted data mark
    const std::string listing = ReadBytes(root.File("x/pc/files.txt"));
    const std::string catalogue = listing.substr(listing.find('\n') + 1);
    ASSERT_EQ(shown.out.rfind(catalogue, 0), 0u) << shown.out;
    const auto rest = shown.out.substr(catalogue.size());
    EXPECT_EQ(rest.rfind("Extracted into", 0), 0u) << rest;
    EXPECT_NE(rest.find("\nConverted to raw image: tree/pc.img\nLost: "), std::string::npos)
        << rest;

    const auto json = nlohmann::json::parse(
        RunCommand(SECTORSCOPE_CLI, {"--json", "--files", "--convert", "img", "tree/pc.fdi"},
                   root.Path())
            .out);
    EXPECT_EQ(json["status"], 3);
    EXPECT_EQ(json["converted"]["target"], "img");
    EXPECT_FALSE(json["lost"].empty());
    EXPECT_EQ(json["files"]["system"], "FAT12");
    EXPECT_FALSE(json["files"]["entries"].empty());

    const auto table = OutputLines(
        RunCommand(SECTORSCOPE_CLI, {"--summary", "--files", "--convert", "img", "tree/pc.fdi"},
                   root.Path())
            .out);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_NE(table[0].find("  files  damaged  lost      note"), std::string::npos) << table[0];
    EXPECT_NE(table[2].find("; files " + std::to_string(imagebuilder::SampleFat12().files.size()) +
                            ", damaged 1; converted 1 (with losses 1)"),
              std::string::npos)
        << table[2];

    const std::vector<std::string> walk = {"-r",        "--summary", "--extract", "tree/out",
                                           "--convert", "img",       "tree"};
    ASSERT_EQ(RunCommand(SECTORSCOPE_CLI, walk, root.Path()).status, 3);
    const auto again = RunCommand(SECTORSCOPE_CLI, walk, root.Path());
    EXPECT_EQ(again.status, 3) << again.err;
    EXPECT_EQ(OutputLines(again.out).size(), 3u) << again.out;
    EXPECT_NE(again.out.find("outputs passed over 11"), std::string::npos) << again.out;
}

// A path element Windows would refuse, turn into a device or change.
bool UnsafeOnWindows(const std::string& element) {
    if (element.empty() || element.back() == '.' || element.back() == ' ') return true;
    for (const char c : element)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>:\"\\|?*").find(c) != std::string_view::npos)
            return true;
    std::string stem = element.substr(0, element.find('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (stem == device) return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           std::isdigit(static_cast<unsigned char>(stem[3]));
}

struct CraftedCase {
    const char* what;
    PlainDisk disk;
    // A link planted at DIR/disk before the run.
    bool plantLink = false;
};

std::vector<CraftedCase> CraftedCases() {
    imagebuilder::TrdosDisk trdos;
    for (const char* name : {"../x", "..", ".", "/etc/pa", "a/b", "CON", "con", "nul",
                             "\x01\x1b[2J", "x. ", "files", "FILES"})
        trdos.files.emplace_back(name, name == std::string("files") ? 't' : 'C', 0,
                                 Bytes(300, static_cast<std::uint8_t>(name[0])));
    trdos.files.emplace_back("files", 'T', 0, Bytes(10, 1));
    imagebuilder::FatDisk fat;
    fat.kilobytes = 1440;
    fat.folders = {"CON", "AUX"};
    for (int i = 0; i < 200; ++i) fat.files.emplace_back("DATA.BIN", Bytes(1, std::uint8_t(i)));
    for (const char* name :
         {"read.me", "READ.ME", "CON.TXT", "FILES.TXT", "AUX", "Aux", "CON/LPT1.TXT", "AUX/A"})
        fat.files.emplace_back(name, Bytes(20, 'f'));
    return {
        {"TR-DOS names that climb, name devices, hold controls or trailing dots",
         imagebuilder::BuildTrdos(trdos)},
        {"FAT12: 200 files of one name, letter case, devices, the listing's own name",
         imagebuilder::BuildFat12(fat)},
        {"a link planted where the image's folder goes", imagebuilder::BuildTrdos(trdos), true},
    };
}

// Whatever a directory holds, every file lands below DIR under a name Linux and Windows
// take, no two alike but for letter case, none through a link; DIR's surroundings stay as
// they were.
TEST(ExtractCli, CraftedDirectoriesExtractNothingOutsideDir) {
    for (const auto& c : CraftedCases()) {
        TempFolder root;
        const std::string image = root.File("disk.fdi");
        imagebuilder::WriteFile(image, imagebuilder::WrapFdi(c.disk, {}));
        fs::create_directories(fs::path(root.File("victim")));
        common::testing::WriteBytes(root.File("victim/passwd"), "root");
        fs::create_directories(fs::path(root.File("out")));
        if (c.plantLink) fs::create_symlink(root.File("victim"), root.File("out/disk"));
        const auto before = Snapshot(root.Path(), root.File("out"));

        const auto run = RunCommand(SECTORSCOPE_CLI, {"--extract", "out", image}, root.Path());
        EXPECT_EQ(Snapshot(root.Path(), root.File("out")), before) << c.what;
        if (c.plantLink) {
            EXPECT_EQ(run.status, 2) << c.what;
            EXPECT_NE(run.err.find("out/disk: is a symbolic link"), std::string::npos) << run.err;
            EXPECT_TRUE(fs::is_symlink(fs::path(root.File("out/disk"))));
            continue;
        }
        EXPECT_EQ(run.status, 0) << c.what << run.err;
        const auto written = FilesBelow(root.File("out/disk"));
        const auto json = nlohmann::json::parse(written.at("files.json"));
        std::size_t files = 0;
        for (const auto& entry : json["entries"]) files += entry["folder"] ? 0 : 1;
        EXPECT_EQ(written.size(), files + 2) << c.what;
        std::set<std::string> folded;
        for (const auto& [path, bytes] : written) {
            std::string lower = path;
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(folded.insert(lower).second) << c.what << ": " << path;
            for (const auto& element : fs::path(path))
                EXPECT_FALSE(UnsafeOnWindows(element.string())) << c.what << ": " << path;
        }
        EXPECT_EQ(written.at("files.txt").rfind("Image: disk.fdi\n", 0), 0u);
    }
}

} // namespace
} // namespace sectorscope
