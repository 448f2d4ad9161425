// File access shared by both programs. Names are UTF-8 everywhere; a read or
// write that must succeed throws FileError with the file's name and the reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Why a dropped name is passed over without a word: no such file, a folder, or
// fewer than `minimumSize` bytes for `what` ("an image"). Empty when it is to be read.
std::string IgnoreReason(std::string_view name, std::int64_t minimumSize, std::string_view what);

// Extension handling works on the last path element only, so "a.b/c" has no extension.
std::string ExtractFileExt(std::string_view name);
std::string ExtractFileName(std::string_view name);
std::string ChangeFileExt(std::string_view name, std::string_view ext);

// Read-only file stream, closed when it goes out of scope.
class InFile {
  public:
    explicit InFile(std::string name);
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    const std::string& Name() const { return name_; }
    // Plain read: delivers what is there, fewer bytes at the end of the file.
    std::size_t Read(void* buffer, std::size_t count);
    // Plain read that fills the rest of the buffer with zeros.
    std::size_t ReadZeroFilled(void* buffer, std::size_t count);
    // Complete read: the end of the file is an error.
    void ReadExact(void* buffer, std::size_t count);
    std::uint8_t ReadByte();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    void Seek(std::int64_t position);
    std::int64_t Position() const { return position_; }
    std::int64_t Size() const { return size_; }
    bool AtEnd() const { return position_ >= size_; }
    std::vector<std::uint8_t> ReadAll();

  private:
    std::string name_;
    std::FILE* file_ = nullptr;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

// Output that never destroys data: bytes go to a temporary file in the target's
// folder, which replaces the target only on Commit(). Without a commit the
// temporary is removed and an existing target stays as it was.
class SafeOutFile {
  public:
    // protect: files that must never be replaced by this output (the input being read).
    explicit SafeOutFile(std::string target, const std::vector<std::string>& protect = {});
    ~SafeOutFile();
    SafeOutFile(const SafeOutFile&) = delete;
    SafeOutFile& operator=(const SafeOutFile&) = delete;

    const std::string& Name() const { return target_; }
    void Write(const void* data, std::size_t count);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void Write(const std::vector<std::uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteByte(std::uint8_t value) { Write(&value, 1); }
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteZeros(std::uint64_t count);
    std::uint64_t Written() const { return written_; }
    void Commit();

  private:
    void Discard() noexcept;

    std::string target_;
    std::filesystem::path tempPath_;
    std::FILE* file_ = nullptr;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};

} // namespace common
