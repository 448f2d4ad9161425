/*
 * Checks the splitting of file names, reading through InFile and whole-file replacement through
 * SafeOutFile. The typed tests run once on a DiskFolder and once on a TempFolder: they set up
 * files with WriteBytes, act, then compare contents through ReadBytes and leftover names through
 * Entries. An output is constructed, written, then committed with Commit or CommitKeepingBackup;
 * destroyed before that, it must leave the old target and no temporary. Loops that check Entries
 * make a new folder each round, since leftovers would change the listing. The tests outside the
 * typed suite that write files need real process limits and links, so they use the disk alone.
 */
#include "common/file_layer.h"

#include <gtest/gtest.h>

#include <utility>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "common/testing/temp_folder.h"

using namespace common;

using common::testing::DiskFolder;
using common::testing::MakeFolder;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

namespace {

// Both kinds of output, named for the trace: each replaces its target whole.
constexpr std::pair<Durability, const char*> OutputKinds[] = {{Durability::Durable, "durable"},
                                                              {Durability::Derived, "derived"}};

} // namespace

TEST(FileNames, ExtensionIsTakenFromTheLastPathElementOnly) {
    struct Case {
        const char* name;
        // Includes the dot, and is empty when the last path element has none.
        const char* ext;
        const char* asLog;
        const char* bare;
    };
    // A dot in a folder's name does not count: "/d.dir/disk" has no extension, so ".log" is
    // appended instead of replacing "dir/disk". Of several dots the last one counts, and a
    // trailing dot is itself the extension, so "disk." becomes "disk.log" and not "disk..log". A
    // backslash separates elements too.
    const Case cases[] = {
        {"/d/disk.fdi", ".fdi", "/d/disk.log", "disk.fdi"},
        {"/d/disk", "", "/d/disk.log", "disk"},
        {"/d.dir/disk", "", "/d.dir/disk.log", "disk"},
        {"/d.dir/disk.tar.td0", ".td0", "/d.dir/disk.tar.log", "disk.tar.td0"},
        {"disk.", ".", "disk.log", "disk."},
        {"C:\\x.y\\image", "", "C:\\x.y\\image.log", "image"},
        {"/d/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.LOG", ".LOG",
         "/d/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.log", "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ChangeFileExt(c.name, ".log"), c.asLog);
        EXPECT_EQ(ExtractFileName(c.name), c.bare);
    }
}

// Every behaviour below holds on the disk and in memory alike: most tests rely on the
// memory standing in for the disk.
template <typename Folder> class FileLayer : public ::testing::Test {
  protected:
    // Made anew for each test. The base class depends on a template parameter, so tests must reach
    // it as this->folder.
    Folder folder;
};
using Folders = ::testing::Types<DiskFolder, TempFolder>;
class FolderNames {
  public:
    // GoogleTest calls this for each type in the list to name its run. Whatever is not DiskFolder
    // is called "Memory", so a third folder type would need a branch of its own.
    template <typename T> static std::string GetName(int) {
        return std::is_same_v<T, DiskFolder> ? "Disk" : "Memory";
    }
};
TYPED_TEST_SUITE(FileLayer, Folders, FolderNames);

TYPED_TEST(FileLayer, PlainReadsStopAtTheEndAndCompleteReadsFailWithTheName) {
    // A name outside ASCII, which the error below must hand back unchanged.
    const auto name = this->folder.File("\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.img");
    WriteBytes(name, "ABC");
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(FileSize(name), 3);

    InFile in(name);
    // Filled with 'x' so that the zeros found afterwards can only have been put there by the read.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The result counts the bytes that came from the file, 3 of the 5 asked for; the other 2 are
    // zeros.
    EXPECT_EQ(in.ReadZeroFilled(buffer, 5), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("ABC\0\0", 5));
    in.Seek(1);
    // The low byte comes first: 0x42 and 0x43 give 0x4342. This leaves the position at 3, the end,
    // where the next read must fail.
    EXPECT_EQ(in.ReadU16(), 'B' | ('C' << 8));
    try {
        in.ReadByte();
        FAIL() << "reading past the end must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error.FileName(), name);
        EXPECT_EQ(error.Reason(), "unexpected end of file: 1 byte needed at offset 3");
    }
    // One byte is still left here, yet the message gives the full 4 bytes wanted and the offset
    // where the read began.
    in.Seek(2);
    try {
        in.ReadU32();
        FAIL() << "reading past the end must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Reason(), "unexpected end of file: 4 bytes needed at offset 2");
    }
    EXPECT_EQ(IgnoreReason(name, 34, "an image"),
              "too small for an image (3 bytes, at least 34 needed)");
    // Shortens the file to check the singular "1 byte"; IgnoreReason must look at the name afresh,
    // not repeat the 3 bytes reported above.
    WriteBytes(name, "A");
    EXPECT_EQ(IgnoreReason(name, 32, "a header"),
              "too small for a header (1 byte, at least 32 needed)");
    EXPECT_EQ(IgnoreReason(this->folder.Path(), 32, "a header"), "is a folder");
    EXPECT_THROW(in.Seek(-1), FileError);
}

// A file of several blocks, read in the ways the analysers read: small reads, steps
// back and forth over block edges, reads larger than a block, reads past the end.
TYPED_TEST(FileLayer, ReadsAcrossBlocksDeliverTheFileByteForByte) {
    std::string content(700'001, '\0');
    // i * 7 alone repeats every 256 bytes, so data taken from a wrong offset could still match.
    // The XOR with i >> 9 changes the pattern from one 512-byte stretch to the next.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7) ^ (i >> 9));
    const auto name = this->folder.File("large.img");
    WriteBytes(name, content);

    InFile in(name);
    EXPECT_EQ(in.Size(), std::int64_t(content.size()));
    struct Step {
        std::int64_t at;
        std::size_t count;
    };
    // The steps share one InFile, so bytes kept from an earlier step must not turn up in a later
    // one. Reads at 262'140 and 262'143 straddle offset 262'144, the one at 699'990 ends exactly
    // at the end of the file, and the last asks for 700'000 bytes where 699'981 remain.
    const Step steps[] = {{0, 12},      {262'140, 8},       {100, 5},           {262'143, 2},
                          {65'535, 1},  {300'000, 300'000}, {131'071, 200'000}, {699'990, 11},
                          {20, 700'000}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        in.Seek(step.at);
        std::string got(step.count, '?');
        // A plain read past the end is cut short, not refused: from offset 20 it delivers 700'001
        // - 20 = 699'981 bytes.
        const std::size_t expected =
            std::min<std::size_t>(step.count, content.size() - static_cast<std::size_t>(step.at));
        EXPECT_EQ(in.Read(got.data(), got.size()), expected);
        EXPECT_EQ(got.substr(0, expected),
                  content.substr(static_cast<std::size_t>(step.at), expected));
        EXPECT_EQ(in.Position(), step.at + std::int64_t(expected));
    }
    in.Seek(262'143);
    // Each char goes through uint8_t first, because a negative one would be sign-extended and
    // spoil the higher bits. The top byte is widened to 32 bits unsigned before its shift, to keep
    // it out of an int's sign bit.
    EXPECT_EQ(in.ReadU32(), std::uint8_t(content[262'143]) | std::uint8_t(content[262'144]) << 8 |
                                std::uint8_t(content[262'145]) << 16 |
                                std::uint32_t(std::uint8_t(content[262'146])) << 24);
    // Seeking past the end is allowed, unlike seeking below zero; a plain read there delivers
    // nothing and does not throw.
    in.Seek(800'000);
    char byte;
    EXPECT_EQ(in.Read(&byte, 1), 0u);
    EXPECT_TRUE(in.AtEnd());
    in.Seek(699'999);
    try {
        in.ReadU32();
        FAIL() << "a complete read past the end must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Reason(), "unexpected end of file: 4 bytes needed at offset 699999");
    }
    EXPECT_EQ(ReadBytes(name), content);
}

TYPED_TEST(FileLayer, MissingFilesAndFoldersAreErrorsNotFiles) {
    const auto& folder = this->folder;
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_FALSE(FileExists(folder.File("none")));
    // A missing name and a folder both give -1; IgnoreReason is what tells the two apart.
    EXPECT_EQ(FileSize(folder.File("none")), -1);
    EXPECT_EQ(FileSize(folder.Path()), -1);
    EXPECT_EQ(IgnoreReason(folder.Path(), 1, "an image"), "is a folder");
    EXPECT_EQ(IgnoreReason(folder.File("none"), 1, "an image"), "no such file");
    EXPECT_THROW(InFile(folder.File("none")), FileError);
    EXPECT_THROW(InFile(folder.Path()), FileError);
}

// A derived output (a map) skips only the wait for the medium: it replaces its target as
// whole as a durable one does.
TYPED_TEST(FileLayer, ReplacesTheTargetOnlyWhenCommitted) {
    for (const auto& [durability, kind] : OutputKinds) {
        SCOPED_TRACE(kind);
        TypeParam folder;
        const auto target = folder.File("out.xdi");
        WriteBytes(target, "old");
        {
            // This scope ends without a commit, so the destructor has to drop the temporary and
            // leave "old" in place.
            SafeOutFile out(target, {}, durability);
            out.Write("new data");
            EXPECT_EQ(ReadBytes(target), "old");
            EXPECT_EQ(folder.Entries().size(), 2u) << "the temporary beside the target";
        }
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.xdi"});

        SafeOutFile out(target, {}, durability);
        out.Write("new");
        out.WriteZeros(2);
        out.Commit();
        EXPECT_EQ(ReadBytes(target), std::string("new\0\0", 5));
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.xdi"});
        // A commit ends the output: a later write must throw, not be lost silently or reach the
        // finished file.
        EXPECT_THROW(out.Write("more"), FileError);
        if constexpr (std::is_same_v<TypeParam, TempFolder>) {
            // The memory folder can tell whether a file was synced, so the one difference between
            // the two kinds is checked there.
            EXPECT_EQ(folder.Synced(target), durability == Durability::Durable);
        }
    }
}

// Runs of zeros between and after data, as a dump pads sectors: in memory the zeros a
// file ends with are only counted, so reads across that edge must still see them.
TYPED_TEST(FileLayer, ZerosWrittenBetweenAndAfterDataReadBackInPlace) {
    const auto target = this->folder.File("padded.xdi");
    {
        SafeOutFile out(target);
        out.Write("ab");
        out.WriteZeros(5000);
        out.Write("cd");
        out.WriteZeros(300'000);
        // 2 + 5000 + 2 + 300'000: runs of zeros count as written bytes just as data does.
        EXPECT_EQ(out.Written(), 305'004u);
        out.Commit();
    }
    std::string expected = "ab" + std::string(5000, '\0') + "cd" + std::string(300'000, '\0');
    EXPECT_EQ(FileSize(target), std::int64_t(expected.size()));
    EXPECT_EQ(ReadBytes(target), expected);
    InFile in(target);
    // Offset 5001 holds the last zero of the first run; "cd" follows at 5002, and the closing run
    // starts at 5004. The six bytes therefore cross from zeros to data and into the trailing
    // zeros.
    in.Seek(5001);
    char got[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(in.Read(got, 6), 6u);
    EXPECT_EQ(std::string(got, 6), std::string("\0cd\0\0\0", 6));
    // Two bytes before the end of 305'004, inside the trailing zeros: the count must stop at the
    // file's length even though the padding looks the same.
    in.Seek(305'002);
    EXPECT_EQ(in.ReadZeroFilled(got, 6), 2u);
}

TYPED_TEST(FileLayer, AFailureMidwayLeavesThePreviousFileAndNoTemporary) {
    for (const auto& [durability, kind] : OutputKinds) {
        SCOPED_TRACE(kind);
        TypeParam folder;
        const auto target = folder.File("disk.log");
        WriteBytes(target, "previous report");
        try {
            SafeOutFile out(target, {}, durability);
            out.Write("half");
            // Thrown while the output is open, so unwinding destroys it uncommitted.
            throw std::runtime_error("analysis failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ReadBytes(target), "previous report");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"disk.log"});
    }
}

TYPED_TEST(FileLayer, RefusesToReplaceTheFileBeingRead) {
    const auto& folder = this->folder;
    const auto image = folder.File("disk.xdi");
    WriteBytes(image, "image bytes");
    // The second argument lists the files being read. A target among them is refused in the
    // constructor, before a byte is written, as are the folder and the missing path below.
    EXPECT_THROW(SafeOutFile(image, {image}), FileError);
    EXPECT_EQ(ReadBytes(image), "image bytes");
    EXPECT_THROW(SafeOutFile(folder.Path()), FileError);
    EXPECT_THROW(SafeOutFile(folder.File("no/such/folder/x.log")), FileError);
}

TYPED_TEST(FileLayer, ACommitKeepsADifferingPreviousFileAsBackup) {
    struct Case {
        const char* name;
        const char* previous; // nullptr: no target yet
        const char* olderBackup;
        const char* written;
        // What CommitKeepingBackup must return: true when the previous file was moved or copied to
        // the backup name.
        bool kept;
    };
    // Equal bytes make no backup and leave an older one alone; otherwise a needless rebuild would
    // push out the last differing version. When the bytes differ, the previous file takes the
    // older backup's place.
    const Case cases[] = {
        {"no previous file", nullptr, nullptr, "new", false},
        {"equal bytes", "same", nullptr, "same", false},
        {"equal bytes, old backup stays", "same", "older", "same", false},
        {"differing bytes", "old image", nullptr, "new image", true},
        {"differing length", "old", nullptr, "old and more", true},
        {"older backup replaced", "old", "older", "new", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam folder;
        const auto target = folder.File("x.fdi");
        if (c.previous) WriteBytes(target, c.previous);
        if (c.olderBackup) WriteBytes(target + ".bak", c.olderBackup);
        SafeOutFile out(target);
        out.Write(c.written);
        EXPECT_EQ(out.CommitKeepingBackup(), c.kept);
        EXPECT_EQ(ReadBytes(target), c.written);
        EXPECT_EQ(BackupName(target), target + ".bak");
        // The contents expected under ".bak": the previous file if it was kept, otherwise whatever
        // was there before, which may be nothing. With equal bytes and an older backup that is
        // "older", and the folder holds two entries.
        const char* backup = c.kept ? c.previous : c.olderBackup;
        if (backup)
            EXPECT_EQ(ReadBytes(target + ".bak"), backup);
        else
            EXPECT_FALSE(FileExists(target + ".bak"));
        EXPECT_EQ(folder.Entries().size(), backup ? 2u : 1u) << "no temporary left";
    }
}

TYPED_TEST(FileLayer, ABackupThatCannotBeWrittenLeavesTheTargetUntouched) {
    const auto& folder = this->folder;
    const auto target = folder.File("x.dsk");
    WriteBytes(target, "original");
    // A folder at the backup's name makes the backup step fail. The error must name that path, not
    // the target, and the target must not have been replaced by then.
    MakeFolder(target + ".bak");
    try {
        SafeOutFile out(target);
        out.Write("rebuilt");
        out.CommitKeepingBackup();
        FAIL() << "the backup cannot be a folder";
    } catch (const FileError& error) {
        EXPECT_EQ(error.FileName(), target + ".bak");
    }
    EXPECT_EQ(ReadBytes(target), "original");
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"x.dsk", "x.dsk.bak"}));
}

#ifndef _WIN32
namespace {

// Writes of this process fail past `bytes` (EFBIG) while it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error, so it
        // must be set before the limit is lowered.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Lowers the soft limit alone; with the hard limit untouched, an unprivileged process can
        // raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so that no write meets the low limit with
        // the default action in force.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, signal_);
    }
    // A copy would restore the limit a second time, possibly while another instance still relies
    // on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*signal_)(int);
};

} // namespace

// Small writes wait in a buffer until the commit: the failure to write them out must
// surface there, whether the output waits for the medium or not.
TEST(DiskFileLayer, AWriteFailingAtTheCommitThrowsAndLeavesThePreviousFile) {
    for (const auto& [durability, kind] : OutputKinds) {
        SCOPED_TRACE(kind);
        DiskFolder folder;
        const auto target = folder.File("disk.svg");
        WriteBytes(target, "previous map");
        try {
            SafeOutFile out(target, {}, durability);
            // Written before the limit exists and larger than its 4096 bytes, so the failure can
            // arise no earlier than the commit.
            out.Write(std::string(10'000, 'x'));
            // Declared after the output, so it is destroyed first: the limit is already lifted
            // when the output cleans up and when the checks below read files.
            const FileSizeLimit limit(4096);
            out.Commit();
            FAIL() << "the write past the limit must fail";
        } catch (const FileError& error) {
            EXPECT_EQ(error.FileName(), target);
            // rfind from position 0 tests for a prefix; the system's own wording after the
            // parenthesis is left open.
            EXPECT_EQ(error.Reason().rfind("write failed (", 0), 0u) << error.Reason();
        }
        EXPECT_EQ(ReadBytes(target), "previous map");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"disk.svg"});
    }
}

// A derived output that a file already holds byte for byte leaves that file in place (a
// hard link to it still reaches it); any other commit puts a new file there.
TEST(DiskFileLayer, AnEqualDerivedOutputLeavesTheFileInPlace) {
    struct Case {
        const char* name;
        Durability durability;
        const char* previous;
        bool symbolicLink; // the target leads to a file holding `previous`
        bool leftInPlace;
    };
    // "pam" has the length of "map", so comparing sizes is not enough to leave a file in place. A
    // symbolic link is replaced even when the file it leads to holds equal bytes.
    const Case cases[] = {
        {"derived, equal bytes", Durability::Derived, "map", false, true},
        {"derived, other bytes", Durability::Derived, "old map", false, false},
        {"derived, equal length", Durability::Derived, "pam", false, false},
        {"derived, a link to equal bytes", Durability::Derived, "map", true, false},
        {"durable, equal bytes", Durability::Durable, "map", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder folder;
        const auto target = folder.File("disk.svg");
        const auto other = folder.File("other");
        WriteBytes(other, c.previous);
        // The link's text is relative and resolves from the link's own folder, so it leads to the
        // file written above. The hard link instead makes both names one file.
        if (c.symbolicLink)
            std::filesystem::create_symlink("other", ToPath(target));
        else
            std::filesystem::create_hard_link(ToPath(other), ToPath(target));
        SafeOutFile out(target, {}, c.durability);
        out.Write("map");
        out.Commit();
        EXPECT_EQ(ReadBytes(target), "map");
        // A replaced target is a new file, so the other name keeps the earlier bytes, such as "old
        // map"; writing into the shared file would show up here.
        EXPECT_EQ(ReadBytes(other), c.leftInPlace ? "map" : c.previous);
        // For the durable case both names hold "map" either way, so the bytes cannot show a
        // replacement; the identity of the files does.
        EXPECT_EQ(SameFile(target, other), c.leftInPlace);
        EXPECT_FALSE(std::filesystem::is_symlink(ToPath(target)));
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"disk.svg", "other"}));
    }
}
#endif
