// Temporaries on the disk: who owns them, what happens to them when a process is
// interrupted or gone, and the permissions a replaced file keeps.
#ifndef _WIN32

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_layer.h"
#include "common/interrupt_cleanup.h"
#include "common/testing/temp_folder.h"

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

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead & 0xC0) == 0x80 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The temporaries in `folder` of the target named `leaf`.
std::vector<std::string> TemporariesOf(const DiskFolder& folder, const std::string& leaf) {
    std::vector<std::string> found;
    for (const auto& entry : folder.Entries())
        if (entry.starts_with("." + leaf + ".") && entry.ends_with(".tmp"))
            found.push_back(folder.File(entry));
    return found;
}

// Targets whose names reach the system's limit of 255 bytes get temporaries all the same,
// named by the start of the name and a hash of it, and find those left behind.
TEST(Temporaries, NamesUpToTheLimitGetTemporariesOfTheirOwn) {
    const std::string cyrillic = "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA"; // four letters, 8 bytes
    for (const std::string& stem :
         {std::string(196, 'n'), std::string(197, 'n'), std::string(236, 'n'),
          std::string(251, 'n'), std::string(182, 'n') + cyrillic + std::string(61, 'c')}) {
        const std::string leaf = stem + ".log";
        SCOPED_TRACE(leaf.size());
        // Fresh: a run looks through a folder once.
        DiskFolder folder;
        const auto target = folder.File(leaf);
        const auto temporary = TemporaryName(target, 123, 0x1f);
        const auto temporaryLeaf = temporary.substr(folder.Path().size() + 1);
        EXPECT_LE(temporaryLeaf.size(), 255u);
        EXPECT_TRUE(ValidUtf8(temporaryLeaf)) << "cut within a letter: " << temporaryLeaf;
        // Another name of the same start does not share its temporaries.
        EXPECT_NE(temporary, TemporaryName(folder.File(stem + ".LOG"), 123, 0x1f));

        Plant(temporary, "left behind");
        SafeOutFile out(target);
        out.Write("report");
        out.Commit();
        EXPECT_EQ(ReadBytes(target), "report");
        EXPECT_FALSE(FileExists(temporary));
    }
}

// Whether a temporary is being written is told by the lock its writer holds, wherever the
// writer runs, never by its process id: those of two PID namespaces mean different
// processes.
TEST(Temporaries, ThoseNobodyHoldsAreRemovedWhenTheTargetIsWrittenAgain) {
    DiskFolder folder;
    const auto target = folder.File("disk.xdi");
    Child writer([&] {
        auto* out = new SafeOutFile(target);
        out->Write("being written");
    });
    ASSERT_TRUE(writer.Ready());
    const auto beingWritten = TemporariesOf(folder, "disk.xdi");
    ASSERT_EQ(beingWritten.size(), 1u);

    // Ids of live processes, this one's and the writer's, make no temporary held.
    const std::vector<std::string> abandoned = {
        TemporaryName(target, static_cast<std::uint64_t>(writer.Pid()), 0x77),
        TemporaryName(target, static_cast<std::uint64_t>(getpid()), 0x78),
        TemporaryName(target, 99999999, 5)};
    const auto ofAnotherTarget = TemporaryName(folder.File("disk.xdi.bak"), 99999999, 1);
    const std::vector<std::string> kept = {
        beingWritten[0], ofAnotherTarget, folder.File(".disk.xdi.1-x.tmp"),
        folder.File(".disk.xdi.tmp"), folder.File("disk.xdi.99999999-1.tmp")};
    for (const auto& name : kept)
        if (name != beingWritten[0]) Plant(name, "kept");
    for (const auto& name : abandoned) Plant(name, "left behind");

    SafeOutFile out(target);
    out.Write("new");
    out.Commit();
    for (const auto& name : abandoned) EXPECT_FALSE(FileExists(name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(FileExists(name)) << name;
    EXPECT_EQ(ReadBytes(target), "new");

    // The folder was looked through once: what it held for the other target is known.
    WriteBytes(folder.File("disk.xdi.bak"), "backup");
    EXPECT_FALSE(FileExists(ofAnotherTarget));
    // Held no more once its writer is gone: the next output of the target removes it.
    kill(writer.Pid(), SIGKILL);
    writer.Wait();
    WriteBytes(target, "newer");
    EXPECT_FALSE(FileExists(beingWritten[0]));
}

namespace {

// Runs `body` as the first process of a PID namespace of its own (made by unshare, in a user
// namespace where this user may not make one otherwise). Its exit status: 0 when `body`
// returned, 77 when no namespace could be made.
template <typename Body> int RunInNewPidNamespace(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWPID) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(77);
            const auto put = [](const char* file, const std::string& text) {
                std::ofstream out(file);
                out << text;
                return static_cast<bool>(out.flush());
            };
            if (!put("/proc/self/setgroups", "deny") ||
                !put("/proc/self/uid_map",
                     std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                _exit(77);
        }
        const pid_t first = fork();
        if (first == 0) {
            if (getpid() != 1) _exit(78);
            try {
                body();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        if (first < 0 || waitpid(first, &status, 0) != first) _exit(77);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// A container and its host writing into one folder: the run in the container cannot see
// the host's writer, whose temporary it must leave alone all the same.
TEST(Temporaries, AWriterInAnotherPidNamespaceKeepsItsTemporary) {
    DiskFolder folder;
    const auto target = folder.File("disk.log");
    Child writer([&] {
        auto* out = new SafeOutFile(target);
        out->Write("half a report");
    });
    ASSERT_TRUE(writer.Ready());
    const auto beingWritten = TemporariesOf(folder, "disk.log");
    ASSERT_EQ(beingWritten.size(), 1u);
    const int status = RunInNewPidNamespace([&] {
        // The writer's id names no process in there.
        if (kill(writer.Pid(), 0) == 0) _exit(5);
        WriteBytes(target, "the other run's report");
    });
    if (status == 77) GTEST_SKIP() << "no PID namespace can be made on this machine (unshare)";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(target), "the other run's report");
    EXPECT_TRUE(FileExists(beingWritten[0]));
}

// Two runs that write one target with backups at the same time (two rebuilds of one log)
// take turns: the backup holds what was there before both, never the other run's file.
TEST(Temporaries, TwoWritersOfOneTargetAtOnceLoseNothing) {
    const std::string previous(1 << 20, 'o');
    const std::string made(1 << 20, 'n');
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        DiskFolder folder;
        const auto target = folder.File("x.fdi");
        WriteBytes(target, previous);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t writers[2];
        for (auto& writer : writers) {
            writer = fork();
            if (writer == 0) {
                close(start[1]);
                char byte;
                // Both begin when the pipe closes.
                if (read(start[0], &byte, 1) != 0) _exit(3);
                try {
                    SafeOutFile out(target);
                    out.Write(made);
                    _exit(out.CommitKeepingBackup() ? 10 : 11);
                } catch (...) {
                    _exit(4);
                }
            }
        }
        close(start[0]);
        close(start[1]);
        std::vector<int> statuses;
        for (const auto writer : writers) {
            int status = 0;
            waitpid(writer, &status, 0);
            statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        std::sort(statuses.begin(), statuses.end());
        EXPECT_EQ(statuses, (std::vector<int>{10, 11})) << "exactly one keeps a backup";
        EXPECT_TRUE(ReadBytes(BackupName(target)) == previous);
        EXPECT_TRUE(ReadBytes(target) == made);
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"x.fdi", "x.fdi.bak"}));
    }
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
