/*
 * Keeps the process-wide choice of file system and the read and write loops the disk
 * implementations share. Current() holds a pointer that starts at the disk; a UseFileSystem swaps
 * it and later puts the former one back, and Serial() counts both steps. Reads repeat ReadSome
 * until enough bytes have come, while small writes gather in a buffer that leaves through
 * WriteAll. A buffered file needs its Close() call, because destroying it does not flush the
 * buffer.
 */
#include "file_system.h"

#include <algorithm>
#include <cstring>

namespace common {

namespace {

FileSystem*& Current() {
    static FileSystem* current = &DiskFileSystem();
    return current;
}

std::uint64_t& Serial() {
    static std::uint64_t serial = 1;
    return serial;
}

constexpr std::size_t WriteBufferSize = 1 << 16;

class FileSystemCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "files"; }
    std::string message(int code) const override {
        return code == 2 ? "a symbolic link" : "not a regular file";
    }
};

const std::error_category& Category() {
    static const FileSystemCategory category;
    return category;
}

} // namespace

std::error_code NotRegularFile() {
    return std::error_code(1, Category());
}

std::error_code LinkRefused() {
    return std::error_code(2, Category());
}

void FileSystem::KeepLink(const std::string&, const std::string&, std::error_code& error) {
    error = std::make_error_code(std::errc::operation_not_supported);
}

FileSystem& Files() {
    return *Current();
}

std::uint64_t FilesInUseSerial() {
    return Serial();
}

// Keeps only the address, so `files` must outlive this object. Nested ones must end in reverse
// order, since each restores the pointer it found.
UseFileSystem::UseFileSystem(FileSystem& files) : previous_(Current()) {
    Current() = &files;
    ++Serial();
}

UseFileSystem::~UseFileSystem() {
    Current() = previous_;
    ++Serial();
}

std::size_t SystemReadableFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count,
                                       std::error_code& error) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got =
            ReadSome(offset + static_cast<std::int64_t>(done), bytes + done, count - done, error);
        if (error || got == 0) break;
        done += got;
    }
    return done;
}

void WritableFile::WriteZeros(std::uint64_t count, std::error_code& error) {
    static const std::uint8_t zeros[4096] = {};
    while (count && !error) {
        // 10000 zeros go out as 4096, 4096 and 1808.
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
        Write(zeros, chunk, error);
        count -= chunk;
    }
}

void BufferedWritableFile::Write(const void* data, std::size_t count, std::error_code& error) {
    // With 65000 bytes held, 1000 more would make 66000, over 65536, so the held bytes go out
    // first and the order in the file is kept.
    if (buffer_.size() + count > WriteBufferSize) {
        Flush(error);
        if (error) return;
    }
    // The buffer is empty here: any held byte plus such a count would have passed the limit above
    // and been flushed.
    if (count >= WriteBufferSize) {
        WriteAll(data, count, error);
        return;
    }
    if (buffer_.capacity() < WriteBufferSize) buffer_.reserve(WriteBufferSize);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void BufferedWritableFile::Flush(std::error_code& error) {
    if (buffer_.empty()) return;
    WriteAll(buffer_.data(), buffer_.size(), error);
    buffer_.clear();
}

void BufferedWritableFile::Close(Durability durability, std::error_code& error) {
    Flush(error);
    // A separate code lets the file be closed even after a failed flush, and the earlier error is
    // the one reported.
    std::error_code closing;
    CloseFile(durability, closing);
    if (!error) error = closing;
}

} // namespace common
