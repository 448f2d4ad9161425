// Temporaries on the disk: who owns them, what happens to them when a process is
// interrupted or gone, and the permissions a replaced file keeps.
#ifndef _WIN32

#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_layer.h"
#include "common/interrupt_cleanup.h"
#include "temp_folder.h"

using namespace common;
using common::testing::DiskFolder;
using common::testing::ReadBytes;
using common::testing::WriteBytes;

namespace {

// A child process that runs `body` and then waits for signals; it tells the parent it
// is ready through a pipe.
class Child {
  public:
    template <typename Body> explicit Child(Body body) {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            try {
                body();
            } catch (...) {
                _exit(3);
            }
            if (write(ready[1], "r", 1) != 1) _exit(4);
            for (;;) pause();
        }
        close(ready[1]);
        char byte;
        ready_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~Child() {
        if (!waited_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }
    // The signal that ended the child, or -1 when it exited. A child still there after
    // ten seconds is killed.
    int Wait() {
        int status = 0;
        for (int tries = 0; waitpid(pid_, &status, WNOHANG) == 0; ++tries) {
            if (tries == 1000) kill(pid_, SIGKILL);
            usleep(10'000);
        }
        waited_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
    bool waited_ = false;
};

// An id above the system's limit for process ids: no process can have it, now or
// while the test runs.
pid_t ImpossibleProcessId() {
    long limit = 0;
    if (!(std::ifstream("/proc/sys/kernel/pid_max") >> limit) || limit <= 0)
        limit = 4'194'304; // the highest limit Linux allows
    return static_cast<pid_t>(limit + 1);
}

// A file put in place as another program would, without the file layer: writing through
// it would have the folder looked through before the test is ready.
void Plant(const std::string& name, const std::string& bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

mode_t Mode(const std::string& name) {
    struct stat info {};
    stat(name.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(Temporaries, AreNamedAfterTheirTargetAndTheWritingProcess) {
    DiskFolder folder;
    const auto target = folder.File("disk.xdi");
    SafeOutFile out(target);
    const auto entries = folder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string prefix = ".disk.xdi." + std::to_string(getpid()) + "-";
    EXPECT_EQ(entries[0].rfind(prefix, 0), 0u) << entries[0];
    EXPECT_TRUE(entries[0].ends_with(".tmp")) << entries[0];
}

TEST(Temporaries, ThoseOfAGoneProcessAreRemovedWhenTheTargetIsWrittenAgain) {
    DiskFolder folder;
    const auto target = folder.File("disk.xdi");
    Child live([] {});
    ASSERT_TRUE(live.Ready());
    const auto gone = static_cast<std::uint64_t>(ImpossibleProcessId());

    const auto abandoned = TemporaryName(target, gone, 5);
    const auto beingWritten = TemporaryName(target, static_cast<std::uint64_t>(live.Pid()), 7);
    const auto ofAnotherTarget = TemporaryName(folder.File("disk.xdi.bak"), gone, 1);
    const std::vector<std::string> kept = {
        beingWritten, ofAnotherTarget, folder.File(".disk.xdi.1-x.tmp"),
        folder.File(".disk.xdi.tmp"), folder.File("disk.xdi." + std::to_string(gone) + "-1.tmp")};
    for (const auto& name : kept) Plant(name, "kept");
    Plant(abandoned, "left behind");

    SafeOutFile out(target);
    out.Write("new");
    out.Commit();
    EXPECT_FALSE(FileExists(abandoned));
    for (const auto& name : kept) EXPECT_TRUE(FileExists(name)) << name;
    EXPECT_EQ(ReadBytes(target), "new");

    // The folder was looked through once: what it held for the other target is known.
    WriteBytes(folder.File("disk.xdi.bak"), "backup");
    EXPECT_FALSE(FileExists(ofAnotherTarget));
    EXPECT_TRUE(FileExists(beingWritten));
}

TEST(Temporaries, AnInterruptedConsoleToolRemovesThemAndEndsByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        DiskFolder folder;
        const auto target = folder.File("disk.log");
        WriteBytes(target, "previous");
        Child child([&] {
            std::signal(signal, SIG_DFL); // as a shell starts a command
            RemoveTemporariesOnInterrupt();
            // Open when the signal comes.
            auto* dump = new SafeOutFile(folder.File("disk.xdi"));
            auto* log = new SafeOutFile(target);
            dump->Write(std::string(100'000, 'd'));
            log->Write("half a report");
        });
        ASSERT_TRUE(child.Ready());
        EXPECT_EQ(folder.Entries().size(), 3u);
        kill(child.Pid(), signal);
        EXPECT_EQ(child.Wait(), signal);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"disk.log"});
        EXPECT_EQ(ReadBytes(target), "previous");
    }
}

TEST(Temporaries, AnIgnoredHangupStaysIgnored) {
    DiskFolder folder;
    Child child([&] {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
        RemoveTemporariesOnInterrupt();
        new SafeOutFile(folder.File("disk.xdi"));
    });
    ASSERT_TRUE(child.Ready());
    kill(child.Pid(), SIGHUP);
    kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(), SIGTERM);
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(Permissions, AReplacedFileKeepsItsModeAndItsBackupTakesTheOldOne) {
    const mode_t mask = umask(0);
    umask(mask);
    for (const mode_t mode : {0600, 0640, 0751, 0444}) {
        SCOPED_TRACE(mode);
        DiskFolder folder;
        const auto target = folder.File("disk.dsk");
        WriteBytes(target, "old");
        EXPECT_EQ(Mode(target), 0666 & ~mask) << "a new file";
        chmod(target.c_str(), mode);

        SafeOutFile out(target);
        out.Write("new");
        EXPECT_TRUE(out.CommitKeepingBackup());
        EXPECT_EQ(Mode(target), mode);
        EXPECT_EQ(Mode(BackupName(target)), mode);
        EXPECT_EQ(ReadBytes(BackupName(target)), "old");
    }
}

#endif
