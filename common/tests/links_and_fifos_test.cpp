// Names on the disk that lead elsewhere: symbolic links are never read through by a backup
// and are replaced themselves, and a FIFO or device is never read, nor waited for.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_layer.h"
#include "temp_folder.h"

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

#endif
