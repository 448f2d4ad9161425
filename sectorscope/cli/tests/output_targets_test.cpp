// Where the console tool's outputs may go: never over a device, a FIFO or a folder, and a
// page never over one of the run's own files or a file that is not a page.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/fdi.h"

using common::testing::DiskFolder;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;

namespace {

namespace fs = std::filesystem;

std::string GoodFdi() {
    const auto bytes = imagebuilder::BuildFdiFromParams(
        imagebuilder::Params({{"cylinders", "2"}, {"heads", "1"}, {"sectors", "3"}}));
    return std::string(bytes.begin(), bytes.end());
}

// Every entry under `folder`, links not followed: a file by its bytes, anything else by
// its kind (and a link by where it leads).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto type = entry.symlink_status().type();
        std::string& seen = entries[entry.path().string()];
        if (type == fs::file_type::regular)
            seen = ReadBytes(entry.path().string());
        else if (type == fs::file_type::symlink)
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else
            seen = "kind " + std::to_string(static_cast<int>(type));
    }
    return entries;
}

bool NullDevice(const std::string& name) {
    return mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

} // namespace

// A page that would take the place of one of the run's files, or of what is not a page this
// tool wrote, is refused before any file is read: nothing is printed or changed. A shell's
// "--html *.fdi" made the first image the page and replaced it.
TEST(PageTarget, WhereItWouldReplaceAnotherFileItIsRefused) {
    DiskFolder folder;
    const auto a = folder.File("a.fdi");
    const auto b = folder.File("b.fdi");
    const auto walked = folder.File("imgs");
    WriteBytes(a, GoodFdi());
    WriteBytes(b, GoodFdi());
    fs::create_directory(walked);
    WriteBytes(walked + "/c.fdi", GoodFdi());
    WriteBytes(folder.File("notes.txt"), "my notes");
    WriteBytes(folder.File("a.log"), "OLD LOG");
    ASSERT_EQ(mkfifo(folder.File("fifo.html").c_str(), 0600), 0);
    fs::create_symlink("notes.txt", folder.File("link.html"));
    const auto r = folder.File("r.log");
    const struct {
        std::string page;
        std::vector<std::string> others;
        std::string reason;
    } cases[] = {
        {a, {a, b}, "it is one of the files to handle"},
        {walked + "/c.fdi", {"-r", walked}, "it is one of the files to handle"},
        {folder.File("a.log"), {"-l", a}, "it is the log of " + a},
        {folder.File("a.xdi"), {"-d", a}, "it is the dump of " + a},
        {folder.File("a.svg"), {"--map", a}, "it is the map of " + a},
        {folder.File("r.fdi"), {r}, "it is the image rebuilt from " + r},
        {folder.File("r.xdi"), {r}, "it is the data file read with " + r},
        {folder.File("a.img"), {"--convert", "img", a}, "it is the conversion of " + a},
        {walked + "/c.dsk.bak",
         {"--convert", "edsk", "-r", walked},
         "it is the backup of the conversion of " + walked + "/c.fdi"},
        {folder.File("notes.txt"), {a}, "it is a file that is not a page of this tool"},
        {folder.File("fifo.html"), {a}, "it is not a regular file"},
        {folder.File("link.html"), {a}, "it is a symbolic link"},
        {walked, {a}, "it is a folder"},
    };
    const auto before = Snapshot(folder.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        std::vector<std::string> arguments = {"--html", c.page};
        arguments.insert(arguments.end(), c.others.begin(), c.others.end());
        const auto run = RunCommand(SECTORSCOPE_CLI, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "sectorscope-cli: " + c.page +
                               ": cannot write the page there: " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Snapshot(folder.Path()), before);
    }
    // A page of this tool is written again, and a name that is not there yet is taken.
    for (const auto& page : {folder.File("page.html"), folder.File("page.html")}) {
        const auto run = RunCommand(SECTORSCOPE_CLI, {"--summary", "--html", page, a});
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// A page name that is missing, or an option standing in its place, is a usage error: the
// page is not written under the option's name.
TEST(PageTarget, AnOptionInPlaceOfItsNameIsAUsageError) {
    DiskFolder folder;
    WriteBytes(folder.File("a.fdi"), GoodFdi());
    for (const auto& arguments : {std::vector<std::string>{"--html", "-l", "a.fdi"},
                                  {"--html", "--summary", "a.fdi"},
                                  {"a.fdi", "--html"}}) {
        SCOPED_TRACE(arguments[1]);
        const auto run = RunCommand(SECTORSCOPE_CLI, arguments, folder.Path());
        EXPECT_EQ(run.status, 64);
        EXPECT_NE(run.err.find("--html needs the name of the page to write"), std::string::npos);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.fdi"});
    }
}

// A log, dump or map whose name is taken by a device, a FIFO or a link to one: an error for
// the file, and the node stays as it was.
TEST(OutputTargets, ANodeAtAnOutputsNameIsAnErrorAndStays) {
    DiskFolder folder;
    const auto image = folder.File("a.fdi");
    WriteBytes(image, GoodFdi());
    const bool devices = NullDevice(folder.File("null"));
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    const struct {
        const char* option;
        const char* output;
        const char* node; // a link to it stands at the output's name
    } cases[] = {
        {"-l", "a.log", "fifo"},
        {"-d", "a.xdi", "null"},
        {"--map", "a.svg", "fifo"},
        {"-l", "a.log", "null"},
    };
    for (const auto& c : cases) {
        if (!devices && std::string(c.node) == "null") continue;
        SCOPED_TRACE(std::string(c.option) + " over a link to " + c.node);
        const auto output = folder.File(c.output);
        fs::create_symlink(c.node, output);
        const auto before = Snapshot(folder.Path());
        const auto run = RunCommand(SECTORSCOPE_CLI, {c.option, image});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("link to something not a regular file"), std::string::npos)
            << run.err;
        EXPECT_EQ(Snapshot(folder.Path()), before);
        fs::remove(output);
    }
    // The node itself at the name.
    fs::rename(folder.File("fifo"), folder.File("a.log"));
    const auto run = RunCommand(SECTORSCOPE_CLI, {"-l", image});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("a.log: cannot replace: it is not a regular file"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_fifo(folder.File("a.log")));
    if (!devices) GTEST_SKIP() << "devices not tried: this user may not make one (mknod)";
}

// An image whose name takes all the bytes a name may have gets its log, dump and map: only
// their temporaries' names are shortened.
TEST(OutputTargets, NamesAtTheLimitGetTheirOutputs) {
    DiskFolder folder;
    const std::string stem(251, 'n');
    WriteBytes(folder.File(stem + ".fdi"), GoodFdi());
    const auto run =
        RunCommand(SECTORSCOPE_CLI, {"-l", "-d", "--map", stem + ".fdi"}, folder.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{stem + ".fdi", stem + ".log",
                                                          stem + ".svg", stem + ".xdi"}));
}

#endif
