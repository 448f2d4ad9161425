// A console tool stopped by a signal while it writes a large dump leaves no temporary.
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/tests/temp_folder.h"
#include "tools/imagebuilder/td0.h"

namespace {

namespace td0 = imagebuilder::td0;

// A small Teledisk image whose dump is close to the 64 MiB a dump may reach: 4000
// sectors of 16 KB, each stored as one repeated pair of bytes (numbered below 0x65,
// which marks a sector of its own kind).
imagebuilder::Bytes LargeDumpImage() {
    const imagebuilder::Bytes data(16384, 0xE5);
    td0::Sector sector;
    sector.N = 7;
    sector.Crc = static_cast<std::uint8_t>(td0::Crc16(data));
    sector.block = td0::RepeatBlock(8192, 0xE5, 0xE5);
    td0::Image image;
    for (std::uint8_t cylinder = 0; cylinder < 40; ++cylinder) {
        td0::Track track;
        track.Cyl = cylinder;
        for (int r = 1; r <= 100; ++r) {
            sector.C = cylinder;
            sector.R = static_cast<std::uint8_t>(r);
            track.sectors.push_back(sector);
        }
        image.tracks.push_back(track);
    }
    return td0::Build(image);
}

bool HasTemporary(const common::testing::DiskFolder& folder) {
    for (const auto& name : folder.Entries())
        if (name.ends_with(".tmp")) return true;
    return false;
}

} // namespace

// The signal must come while the dump is being written: the test watches for its
// temporary. A run that ends before the watch sees it does not count, and is repeated.
TEST(SectorscopeCli, ASignalDuringALargeDumpLeavesNoTemporary) {
    common::testing::DiskFolder folder;
    const auto image = folder.File("large.td0");
    imagebuilder::WriteFile(image, LargeDumpImage());
    bool interrupted = false;
    for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
        common::testing::RemoveFile(folder.File("large.xdi"));
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            signal(SIGTERM, SIG_DFL);
            execl(SECTORSCOPE_CLI, SECTORSCOPE_CLI, "--dump", image.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (HasTemporary(folder)) {
                kill(child, SIGTERM);
                waitpid(child, &status, 0);
                interrupted = true;
                break;
            }
            usleep(500);
        }
        if (!interrupted) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an uninterrupted run";
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "ends as the signal ends a process";
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"large.td0"});
    }
    EXPECT_TRUE(interrupted) << "no run was caught while writing its dump";
}
