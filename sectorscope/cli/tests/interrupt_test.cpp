// A console tool stopped by a signal while it writes its log leaves no temporary.
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/td0.h"

namespace {

namespace td0 = imagebuilder::td0;

// A small Teledisk image with a long report: 4000 sector lines, some 200 KB, far more
// than a pipe holds. Each 16 KB sector is stored as one repeated pair of bytes
// (numbered below 0x65, which marks a sector of its own kind).
imagebuilder::Bytes LongReportImage() {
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

// The report goes to a pipe that is not read: the tool writes its first block there
// only after the log's first block went to the log's temporary, and it cannot finish
// the report, so the log is never saved. The first byte on the pipe is the moment to
// signal, whatever the scheduling.
TEST(SectorscopeCli, ASignalWhileTheLogIsWrittenLeavesNoTemporary) {
    common::testing::DiskFolder folder;
    const auto image = folder.File("large.td0");
    imagebuilder::WriteFile(image, LongReportImage());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(report[1], STDOUT_FILENO);
        close(report[0]);
        close(report[1]);
        signal(SIGTERM, SIG_DFL);
        execl(SECTORSCOPE_CLI, SECTORSCOPE_CLI, "--log", image.c_str(), nullptr);
        _exit(127);
    }
    close(report[1]);
    char first = 0;
    const bool printing = read(report[0], &first, 1) == 1;
    const bool temporary = HasTemporary(folder);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(report[0]);

    ASSERT_TRUE(printing) << "the report never began";
    EXPECT_TRUE(temporary) << "the log's temporary is there while the report is written";
    ASSERT_TRUE(WIFSIGNALED(status)) << "ends as the signal ends a process";
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"large.td0"});
}
