// Names on the disk that lead elsewhere: symbolic links are never read through by a backup
// and are replaced themselves, and a FIFO or device is never read, nor waited for.
#ifndef _WIN32

#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_layer.h"
#include "common/testing/temp_folder.h"

using namespace common;
using common::testing::DiskFolder;
using common::testing::ReadBytes;
using common::testing::WriteBytes;

namespace {

std::string LinkText(const std::string& name) {
    char text[4096];
    const ssize_t length = readlink(name.c_str(), text, sizeof text);
    return length < 0 ? std::string("(not a link)") : std::string(text, text + length);
}

mode_t Mode(const std::string& name) {
    struct stat info {};
    stat(name.c_str(), &info);
    return info.st_mode & 07777;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void Fifo(const std::string& name) {
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0) << name;
}

void Link(const std::string& text, const std::string& name) {
    ASSERT_EQ(symlink(text.c_str(), name.c_str()), 0) << name;
}

// A character device of the test's own, numbered as the system's null device; false where
// this user may not make devices.
bool NullDevice(const std::string& name) {
    return mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// A child process killed however the test ends.
struct EndedWithTheTest {
    pid_t pid;
    ~EndedWithTheTest() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// The kind of the entry itself, links not followed.
mode_t EntryType(const std::string& name) {
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) return 0;
    return info.st_mode & S_IFMT;
}

} // namespace

// What a drop opens is judged on the open file; a name is passed over as the ignored
// drops always were. A FIFO without a writer would block a plain open for ever.
TEST(OpenDropped, TakesOnlyRegularFilesOfTheSizeNeeded) {
    DiskFolder folder;
    WriteBytes(folder.File("image"), std::string(40, 'i'));
    WriteBytes(folder.File("small"), std::string(33, 's'));
    Fifo(folder.File("fifo"));
    Link("image", folder.File("to-image"));
    Link("fifo", folder.File("to-fifo"));
    Link("missing", folder.File("dangling"));
    const struct {
        const char* name;
        const char* reason; // empty: opened
    } cases[] = {
        {"image", ""},
        {"to-image", ""}, // a link named is followed
        {"small", "too small for an image (33 bytes, at least 34 needed)"},
        {"fifo", "not a regular file"},
        {"to-fifo", "not a regular file"},
        {"dangling", "no such file"},
        {"none", "no such file"},
        {".", "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name == std::string(".") ? folder.Path() : folder.File(c.name);
        EXPECT_EQ(IgnoreReason(name, 34, "an image"), c.reason);
        const auto dropped = OpenDropped(name, 34, "an image");
        EXPECT_EQ(dropped.IgnoreReason, c.reason);
        ASSERT_EQ(dropped.File != nullptr, *c.reason == '\0');
        if (dropped.File) {
            EXPECT_EQ(dropped.File->ReadAll(), std::vector<std::uint8_t>(40, 'i'));
        }
    }
    EXPECT_EQ(OpenDropped("/dev/null", 0, "an image").IgnoreReason, "not a regular file");
}

// A name that was a file when looked at and a FIFO when opened: the check on what was
// opened refuses it, and no read waits for a writer.
TEST(OpenDropped, AFifoReachedPastTheLookAtTheNameIsRefusedOnItsHandle) {
    DiskFolder folder;
    const auto fifo = folder.File("swapped.fdi");
    Fifo(fifo);
    std::error_code error;
    EXPECT_EQ(DiskFileSystem().OpenRead(fifo, error), nullptr);
    EXPECT_EQ(error, NotRegularFile());
    try {
        InFile in(fifo);
        ADD_FAILURE() << "a FIFO was opened";
    } catch (const FileError& failure) {
        EXPECT_EQ(failure.Reason(), "cannot open: it is not a regular file");
    }
}

// A rebuild's target that is a link: the linked file is neither read nor changed, the
// backup is the link itself, and the new image takes the place of the link with the
// permissions of a new file, not those of the file the link leads to.
TEST(LinkTargets, TheBackupIsTheLinkAndTheNewFileReplacesIt) {
    DiskFolder folder;
    DiskFolder elsewhere;
    const auto secret = elsewhere.File("secret");
    WriteBytes(secret, "SECRET");
    chmod(secret.c_str(), 0640);
    const std::string texts[] = {secret, "../no-such-file"};
    for (const bool olderBackup : {false, true}) {
        for (const auto& text : texts) {
            SCOPED_TRACE(text + (olderBackup ? ", an older backup" : ""));
            const auto target = folder.File("x.fdi");
            const auto backup = BackupName(target);
            std::remove(target.c_str());
            std::remove(backup.c_str());
            if (olderBackup) WriteBytes(backup, "OLDER");
            Link(text, target);

            SafeOutFile out(target);
            out.Write("NEW");
            EXPECT_TRUE(out.CommitKeepingBackup());
            EXPECT_EQ(LinkText(backup), text);
            EXPECT_FALSE(Files().IsLink(target));
            EXPECT_EQ(ReadBytes(target), "NEW");
            EXPECT_EQ(Mode(target), NewFileMode());
            EXPECT_EQ(ReadBytes(secret), "SECRET");
            EXPECT_EQ(Mode(secret), 0640u);
            EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"x.fdi", "x.fdi.bak"}));
        }
    }
}

// Outputs without a backup (dump, log) replace a link the same way.
TEST(LinkTargets, AnOutputReplacesTheLinkNotTheFileItLeadsTo) {
    DiskFolder folder;
    const auto secret = folder.File("secret");
    WriteBytes(secret, "SECRET");
    chmod(secret.c_str(), 0600);
    const auto target = folder.File("x.xdi");
    Link("secret", target);
    SafeOutFile out(target);
    out.Write("DUMP");
    out.Commit();
    EXPECT_FALSE(Files().IsLink(target));
    EXPECT_EQ(ReadBytes(target), "DUMP");
    EXPECT_EQ(Mode(target), NewFileMode());
    EXPECT_EQ(ReadBytes(secret), "SECRET");
}

// A device, a FIFO or a folder at an output's name, or reached by a link there, is refused
// with its name and stays as it is: a page written over a null device made it a plain file.
TEST(OutputTargets, ThatAreNotRegularFilesAreRefusedAndLeftAsTheyAre) {
    DiskFolder folder;
    const bool devices = NullDevice(folder.File("null"));
    Fifo(folder.File("fifo"));
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
    Link("fifo", folder.File("to-fifo"));
    Link("null", folder.File("to-null"));
    Link("sub", folder.File("to-sub"));
    const struct {
        const char* name;
        mode_t type;
        const char* reason;
    } cases[] = {
        {"fifo", S_IFIFO, "cannot replace: it is not a regular file"},
        {"null", S_IFCHR, "cannot replace: it is not a regular file"},
        {"sub", S_IFDIR, "cannot create: it is a folder"},
        {"to-fifo", S_IFLNK, "cannot replace: it is a link to something not a regular file"},
        {"to-null", S_IFLNK, "cannot replace: it is a link to something not a regular file"},
        {"to-sub", S_IFLNK, "cannot replace: it is a link to a folder"},
    };
    const auto entries = folder.Entries();
    for (const auto& c : cases) {
        if (!devices && std::string(c.name).ends_with("null")) continue;
        for (const auto& [durability, kind] : {std::pair{Durability::Durable, "durable"},
                                               std::pair{Durability::Derived, "derived"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind);
            const auto target = folder.File(c.name);
            try {
                SafeOutFile out(target, {}, durability);
                ADD_FAILURE() << "opened as an output";
            } catch (const FileError& error) {
                EXPECT_EQ(error.FileName(), target);
                EXPECT_EQ(error.Reason(), c.reason);
            }
            EXPECT_EQ(EntryType(target), c.type);
        }
    }
    EXPECT_EQ(folder.Entries(), entries);
    if (!devices) GTEST_SKIP() << "devices not tried: this user may not make one (mknod)";
}

// A FIFO put at the name while the output was written: the commit refuses it too.
TEST(OutputTargets, ANodeThatTakesTheNameBeforeTheCommitIsNotReplaced) {
    DiskFolder folder;
    const auto target = folder.File("x.log");
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with a backup" : "without a backup");
        {
            SafeOutFile out(target);
            out.Write("report");
            Fifo(target);
            EXPECT_THROW(backup ? out.CommitKeepingBackup() : (out.Commit(), false), FileError);
        }
        EXPECT_EQ(EntryType(target), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"x.log"});
        std::remove(target.c_str());
    }
}

// Where links are refused (what a rebuild reads), a name that is one is an error that names
// it, even when it leads to a regular file or nowhere; links further up the path count not.
TEST(LinkInputs, AreRefusedWithTheirNameWhereLinksAreRefused) {
    DiskFolder folder;
    WriteBytes(folder.File("data"), std::string(40, 'd'));
    Link("data", folder.File("to-data"));
    Link("missing", folder.File("dangling"));
    Link(".", folder.File("here"));
    for (const char* name : {"to-data", "dangling"}) {
        SCOPED_TRACE(name);
        const auto path = folder.File(name);
        for (const auto& open :
             {std::function<void()>([&] { InFile in(path, Links::Refuse); }),
              std::function<void()>([&] { OpenDropped(path, 34, "an image", Links::Refuse); })}) {
            try {
                open();
                ADD_FAILURE() << "read through the link";
            } catch (const FileError& error) {
                EXPECT_EQ(error.FileName(), path);
                EXPECT_EQ(error.Reason(), "cannot open: it is a symbolic link");
            }
        }
    }
    EXPECT_EQ(InFile(folder.File("data"), Links::Refuse).Size(), 40);
    EXPECT_EQ(InFile(folder.File("here/data"), Links::Refuse).Size(), 40);
    EXPECT_NE(OpenDropped(folder.File("here/data"), 34, "an image", Links::Refuse).File, nullptr);
    // Followed where links are taken.
    EXPECT_EQ(InFile(folder.File("to-data")).Size(), 40);
}

// The target swapped between a file and a link to another user's file while backups are
// taken: what is compared and copied is what was opened, without following the link, so the
// backup is the file's bytes or the link itself, never the file it leads to.
TEST(LinkTargets, ATargetSwappedWithALinkNeverLeaksThroughTheBackup) {
    DiskFolder folder;
    DiskFolder elsewhere;
    const auto secret = elsewhere.File("secret");
    WriteBytes(secret, "SECRET");
    const auto target = folder.File("x.fdi");
    const auto backup = BackupName(target);
    const pid_t swapper = fork();
    if (swapper == 0) {
        const auto file = folder.File("swap-file");
        const auto link = folder.File("swap-link");
        // Each made while the other stands at the name: both stand there about as long.
        if (symlink(secret.c_str(), link.c_str()) != 0) _exit(3);
        for (;;) {
            if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
                std::fputs("PLAIN", out);
                std::fclose(out);
            }
            std::rename(link.c_str(), target.c_str());
            if (symlink(secret.c_str(), link.c_str()) != 0) _exit(3);
            std::rename(file.c_str(), target.c_str());
        }
    }
    ASSERT_GT(swapper, 0);
    const EndedWithTheTest ended{swapper};
    int links = 0, files = 0;
    for (int attempt = 0; attempt < 300; ++attempt) {
        try {
            SafeOutFile out(target);
            out.Write("NEW");
            out.CommitKeepingBackup();
        } catch (const FileError&) {
            // Swapped within a step (a link read as it became a file): nothing kept.
        }
        if (EntryType(backup) == S_IFLNK) {
            ++links;
            EXPECT_EQ(LinkText(backup), secret);
        } else if (EntryType(backup) == S_IFREG) {
            ++files;
            const auto kept = ReadBytes(backup);
            ASSERT_NE(kept, "SECRET") << "the linked file was read into the backup";
            EXPECT_EQ(kept, "PLAIN");
        }
    }
    EXPECT_EQ(ReadBytes(secret), "SECRET");
    RecordProperty("backups_as_links", links);
    RecordProperty("backups_as_files", files);
}

#endif
