// A folder tree deeper than the system's limit on paths: the walk goes all the way down by
// the folders' handles, and names as errors the files it cannot open by their names.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/fdi.h"

using common::testing::DiskFolder;
using common::testing::RunCommand;

namespace {

// Creates or overwrites `name` relative to the open folder handle, so the length of the folder's
// full path never matters. A failed ASSERT returns from this helper only, not from the test that
// called it.
void PutAt(int folder, const char* name, const std::vector<std::uint8_t>& bytes) {
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Removes `name` in the folder open as `parent` with all it holds, by handles: a path to its
// depths is too long to be given.
void RemoveByHandles(int parent, const std::string& name) {
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_DIRECTORY makes the open fail on a plain file and O_NOFOLLOW on a symbolic link, so such
    // entries are unlinked themselves and a link's target is never entered.
    if (fd < 0) {
        unlinkat(parent, name.c_str(), 0);
        return;
    }
    // The names are gathered before anything is removed, so the folder does not change while it is
    // being read.
    std::vector<std::string> entries;
    // closedir closes the descriptor given to fdopendir; the duplicate keeps `fd` open for the
    // recursion below.
    if (DIR* dir = fdopendir(dup(fd))) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                entries.push_back(entry->d_name);
        closedir(dir);
    }
    for (const auto& entry : entries) RemoveByHandles(fd, entry);
    close(fd);
    // AT_REMOVEDIR removes only an empty folder, so this has to follow the removal of the entries.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

} // namespace

TEST(FolderWalk, FilesBeyondThePathLimitAreNamedNotLeftOut) {
    DiskFolder folder;
    const auto bytes = imagebuilder::BuildFdiFromParams(
        imagebuilder::Params({{"cylinders", "1"}, {"heads", "1"}, {"sectors", "2"}}));
    const std::string root = folder.File("tree");
    // Each level adds 201 bytes to the path, the slash included, while a single name stays within
    // the usual limit of 255.
    const std::string level(200, 'd');
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string path = root;
    std::vector<std::string> reached, beyond;
    for (int depth = 0; depth <= 30; ++depth) {
        // With R the length of `root`, the file at depth 15 has a path of R + 3015 + 6 bytes and
        // the one at depth 25 has R + 5025 + 6, on either side of a PATH_MAX of 4096.
        if (depth == 0 || depth == 10 || depth == 15 || depth == 25 || depth == 30) {
            PutAt(fd, "x.fdi", bytes);
            // Clear of the limit either way.
            (path.size() + 6 < 3500 ? reached : beyond).push_back(path + "/x.fdi");
        }
        ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
        const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Only the handle of the deepest folder is kept; `path` is text for the expectations and
        // is never opened here.
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        path += "/" + level;
    }
    close(fd);
    ASSERT_EQ(reached.size(), 3u);
    ASSERT_EQ(beyond.size(), 2u);
    // Paths are added in order of depth, so the first is the shortest and the check covers the
    // other too.
    ASSERT_GT(beyond.front().size(), static_cast<std::size_t>(PATH_MAX));

    const auto run = RunCommand(SECTORSCOPE_CLI, {"-r", "--json", root});
    // The unreachable files decide the exit status, although three others were analysed.
    EXPECT_EQ(run.status, 2);
    const auto lines = common::testing::OutputLines(run.out);
    ASSERT_EQ(lines.size(), reached.size() + beyond.size());
    std::map<std::string, std::string> outcomes;
    for (const auto& line : lines) {
        const auto record = nlohmann::json::parse(line);
        outcomes[record.at("file")] = record.at("outcome");
    }
    // A file without a record yields an empty string from operator[], which fails the comparison.
    for (const auto& file : reached) EXPECT_EQ(outcomes[file], "ok");
    for (const auto& file : beyond) {
        EXPECT_EQ(outcomes[file], "error");
        EXPECT_NE(run.err.find("sectorscope-cli: " + file +
                               ": error: cannot be reached: its path "
                               "is longer than the system allows (" +
                               std::to_string(file.size()) + " bytes)\n"),
                  std::string::npos);
    }
    const int base = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveByHandles(base, "tree");
    close(base);
}

#endif
