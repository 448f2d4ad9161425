// File access shared by both programs. Names are UTF-8 everywhere; a read or
// write that must succeed throws FileError with the file's name and the reason.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "little_endian.h"

namespace common {

class FileError : public std::runtime_error {
  public:
    FileError(const std::string& fileName, const std::string& reason);
    const std::string& FileName() const { return fileName_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::string fileName_;
    std::string reason_;
};

std::filesystem::path ToPath(std::string_view utf8Name);
std::string FromPath(const std::filesystem::path& path);

// A regular file (or a link to one) of that name exists; folders do not count.
bool FileExists(std::string_view name);
// Size in bytes, or -1 when the file cannot be examined.
std::int64_t FileSize(std::string_view name);
// Both names refer to one existing file (case-insensitive volumes, links).
bool SameFile(std::string_view a, std::string_view b);

// Why a dropped name is passed over without a word: no such file, a folder, not a regular
// file (a FIFO, a device), or fewer than `minimumSize` bytes for `what` ("an image"). Empty
// when it is to be read. Judged on the name: OpenDropped judges what it opens.
std::string IgnoreReason(std::string_view name, std::int64_t minimumSize, std::string_view what);

// Extension handling works on the last path element only, so "a.b/c" has no extension.
std::string ExtractFileExt(std::string_view name);
std::string ExtractFileName(std::string_view name);
std::string ChangeFileExt(std::string_view name, std::string_view ext);

// Read-only file stream, closed when it goes out of scope. Bytes come from the file in
// large blocks (a file held in memory is read in place), so small reads cost a copy.
class InFile {
  public:
    // links: Links::Refuse fails on a name that is a symbolic link (a file another user
    // may have put where an input is expected).
    explicit InFile(std::string name, Links links = Links::Follow);
    // A file already opened under `name`.
    InFile(std::string name, std::unique_ptr<ReadableFile> file);
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    const std::string& Name() const { return name_; }
    // Plain read: delivers what is there, fewer bytes at the end of the file.
    std::size_t Read(void* buffer, std::size_t count) {
        if (!InBlock(count)) return ReadBeyondBlock(buffer, count);
        TakeFromBlock(buffer, count);
        return count;
    }
    // Plain read that fills the rest of the buffer with zeros.
    std::size_t ReadZeroFilled(void* buffer, std::size_t count);
    // Complete read: the end of the file is an error.
    void ReadExact(void* buffer, std::size_t count) {
        if (!InBlock(count)) return ReadExactBeyondBlock(buffer, count);
        TakeFromBlock(buffer, count);
    }
    std::uint8_t ReadByte() {
        std::uint8_t b[1];
        ReadExact(b, 1);
        return b[0];
    }
    std::uint16_t ReadU16() {
        std::uint8_t b[2];
        ReadExact(b, 2);
        return LeU16(b);
    }
    std::uint32_t ReadU32() {
        std::uint8_t b[4];
        ReadExact(b, 4);
        return LeU32(b);
    }
    void Seek(std::int64_t position);
    std::int64_t Position() const { return position_; }
    std::int64_t Size() const { return size_; }
    bool AtEnd() const { return position_ >= size_; }
    std::vector<std::uint8_t> ReadAll();

  private:
    // `count` bytes from the position on are in the block.
    bool InBlock(std::size_t count) const {
        const auto offset = static_cast<std::uint64_t>(position_ - blockStart_);
        return offset <= blockLength_ && count <= blockLength_ - offset;
    }
    void TakeFromBlock(void* buffer, std::size_t count) {
        if (count) std::memcpy(buffer, blockData_ + (position_ - blockStart_), count);
        position_ += static_cast<std::int64_t>(count);
    }
    std::size_t ReadBeyondBlock(void* buffer, std::size_t count);
    void ReadExactBeyondBlock(void* buffer, std::size_t count);
    // Loads the block around the position; false at the end of the file.
    bool Refill();
    void TakeOpened();

    std::string name_;
    std::unique_ptr<ReadableFile> file_;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
    const std::uint8_t* blockData_ = nullptr;
    std::int64_t blockStart_ = 0;
    std::uint64_t blockLength_ = 0;
    bool held_ = false; // the block is the whole file
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t bufferSize_ = 0;
};

// A dropped file opened to be read, or why it is passed over (as IgnoreReason words it).
struct DroppedFile {
    std::unique_ptr<InFile> File;
    std::string IgnoreReason;
};
// Opens a dropped name without waiting and judges the file opened, not the name: one
// replaced by a FIFO or a device after a look at it is passed over, never read. A file
// that is there but cannot be opened is a FileError, and so is a link when links are refused.
DroppedFile OpenDropped(std::string_view name, std::int64_t minimumSize, std::string_view what,
                        Links links = Links::Follow);

// Output that never destroys data: bytes go to a temporary file in the target's folder,
// which replaces the target only on Commit(). Without a commit the temporary is removed
// and an existing target stays as it was. The temporary is named after the target (a long
// name shortened by a hash) and the process writing it, and held by its writer; those of
// the target that nobody holds are abandoned and removed when the output is opened (each
// folder is looked through once per run). A replaced target's permission bits carry over,
// unless it is a link: the link is replaced, not the file it leads to. A target that is a
// device, a FIFO or a folder, or a link to one, is refused (FileError), never replaced.
// Commits of one folder take turns across processes (a lock on the folder), so two runs
// writing one target at once lose nothing: the later one compares with what the earlier
// one left.
// A Derived output replaces its target without waiting for the medium: a reader still never
// sees it half written, but after a crash the target may be left empty on some file
// systems, which is no loss for what can be made again. A regular file that already holds
// its bytes is left in place.
class SafeOutFile {
  public:
    // protect: files that must never be replaced by this output (the input being read).
    explicit SafeOutFile(std::string target, const std::vector<std::string>& protect = {},
                         Durability durability = Durability::Durable);
    ~SafeOutFile();
    SafeOutFile(const SafeOutFile&) = delete;
    SafeOutFile& operator=(const SafeOutFile&) = delete;

    const std::string& Name() const { return target_; }
    void Write(const void* data, std::size_t count);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void Write(const std::vector<std::uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteZeros(std::uint64_t count);
    std::uint64_t Written() const { return written_; }
    void Commit();
    // Commit that first keeps an existing target whose bytes differ from the new ones as
    // BackupName(target), replacing an older backup. The target is opened once, without
    // following a link, and compared and copied from that opening; a target that is a
    // symbolic link is never read: the backup is that link. True when a backup was kept.
    // When the backup cannot be written, that is the FileError and the target stays
    // untouched.
    bool CommitKeepingBackup();

  private:
    bool Finish(bool keepBackup, const std::string& permissionsFrom);
    void KeepBackup(InFile& previous);
    void KeepLinkAsBackup();
    void Discard() noexcept;

    std::string target_;
    std::vector<std::string> protect_;
    std::string tempName_;
    std::unique_ptr<WritableFile> file_;
    Durability durability_;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};

// "<target>.bak"
std::string BackupName(std::string_view target);
// The name of a temporary for `target`, beside it: ".<name>.<process id>-<serial>.tmp",
// where a name of over 200 bytes is cut and ends in "~" and 16 hex digits of its hash.
std::string TemporaryName(std::string_view target, std::uint64_t processId, std::uint64_t serial);

} // namespace common
