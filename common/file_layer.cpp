#include "file_layer.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "count_text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

#ifdef _WIN32
// A new file that must not exist yet, by its wide name ("x" in a mode is not known to every
// Windows C runtime).
std::FILE* CreateNewFile(const fs::path& path) {
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
}
#endif

std::FILE* OpenForReading(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

bool Seek64(std::FILE* file, std::int64_t position) {
#ifdef _WIN32
    return _fseeki64(file, position, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

} // namespace

FileError::FileError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(fileName + ": " + reason), fileName_(fileName), reason_(reason) {}

fs::path ToPath(std::string_view utf8Name) {
    return fs::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

std::string FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool FileExists(std::string_view name) {
    std::error_code error;
    return !name.empty() && fs::is_regular_file(ToPath(name), error);
}

std::int64_t FileSize(std::string_view name) {
    std::error_code error;
    const auto size = fs::file_size(ToPath(name), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

bool SameFile(std::string_view a, std::string_view b) {
    std::error_code error;
    const bool same = fs::equivalent(ToPath(a), ToPath(b), error);
    return !error && same;
}

std::string IgnoreReason(std::string_view name, std::int64_t minimumSize, std::string_view what) {
    if (!FileExists(name)) {
        std::error_code error;
        return fs::is_directory(ToPath(name), error) ? "is a folder" : "no such file";
    }
    const auto size = FileSize(name);
    if (size >= minimumSize) return {};
    return "too small for " + std::string(what) + " (" + Bytes(size) + ", at least " +
           std::to_string(minimumSize) + " needed)";
}

namespace {
std::size_t LastElementStart(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}
} // namespace

std::string ExtractFileExt(std::string_view name) {
    const auto start = LastElementStart(name);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < start) return {};
    return std::string(name.substr(dot));
}

std::string ExtractFileName(std::string_view name) {
    return std::string(name.substr(LastElementStart(name)));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
    const auto start = LastElementStart(name);
    const auto dot = name.rfind('.');
    const auto stem = (dot == std::string_view::npos || dot < start) ? name : name.substr(0, dot);
    return std::string(stem) + std::string(ext);
}

// ---- InFile ----

InFile::InFile(std::string name) : name_(std::move(name)) {
    const fs::path path = ToPath(name_);
    std::error_code error;
    if (fs::is_directory(path, error)) throw FileError(name_, "cannot open: it is a folder");
    file_ = OpenForReading(path);
    if (!file_) throw FileError(name_, "cannot open for reading (" + ErrnoText(errno) + ")");
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    const auto size = fs::file_size(path, error);
    size_ = error ? 0 : static_cast<std::int64_t>(size);
}

InFile::~InFile() {
    if (file_) std::fclose(file_);
}

std::size_t InFile::Read(void* buffer, std::size_t count) {
    if (count == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, count, file_);
    if (got < count && std::ferror(file_))
        throw FileError(name_, "read failed (" + ErrnoText(errno) + ")");
    position_ += static_cast<std::int64_t>(got);
    return got;
}

std::size_t InFile::ReadZeroFilled(void* buffer, std::size_t count) {
    const std::size_t got = Read(buffer, count);
    if (got < count) std::memset(static_cast<char*>(buffer) + got, 0, count - got);
    return got;
}

void InFile::ReadExact(void* buffer, std::size_t count) {
    const auto at = position_;
    if (Read(buffer, count) != count)
        throw FileError(name_,
                        "unexpected end of file: " + Bytes(static_cast<std::int64_t>(count)) +
                            " needed at offset " + std::to_string(at));
}

std::uint8_t InFile::ReadByte() {
    std::uint8_t value;
    ReadExact(&value, 1);
    return value;
}

std::uint16_t InFile::ReadU16() {
    std::uint8_t b[2];
    ReadExact(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t InFile::ReadU32() {
    std::uint8_t b[4];
    ReadExact(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void InFile::Seek(std::int64_t position) {
    if (position < 0) throw FileError(name_, "seek before the start of the file");
    if (!Seek64(file_, position)) throw FileError(name_, "seek failed (" + ErrnoText(errno) + ")");
    position_ = position;
}

std::vector<std::uint8_t> InFile::ReadAll() {
    Seek(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

// ---- SafeOutFile ----

SafeOutFile::SafeOutFile(std::string target, const std::vector<std::string>& protect)
    : target_(std::move(target)) {
    for (const auto& input : protect)
        if (input == target_ || SameFile(input, target_))
            throw FileError(target_, "cannot create: it is the file being read");
    const fs::path path = ToPath(target_);
    std::error_code error;
    if (fs::is_directory(path, error)) throw FileError(target_, "cannot create: it is a folder");

    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string base = FromPath(path.filename());
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        tempPath_ = folder / ToPath("." + base + "." + std::to_string(random()) + ".tmp");
        file_ = CreateNewFile(tempPath_);
    }
    if (!file_) throw FileError(target_, "cannot create (" + ErrnoText(errno) + ")");
#else
    std::string pattern = FromPath(folder / ToPath("." + base + ".XXXXXX"));
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw FileError(target_, "cannot create (" + ErrnoText(errno) + ")");
    tempPath_ = ToPath(pattern);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int saved = errno;
        ::close(fd);
        fs::remove(tempPath_, error);
        throw FileError(target_, "cannot create (" + ErrnoText(saved) + ")");
    }
#endif
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

SafeOutFile::~SafeOutFile() {
    if (!committed_) Discard();
}

void SafeOutFile::Discard() noexcept {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code error;
    if (!tempPath_.empty()) fs::remove(tempPath_, error);
}

void SafeOutFile::Write(const void* data, std::size_t count) {
    if (committed_) throw FileError(target_, "write after the file was completed");
    if (count && std::fwrite(data, 1, count, file_) != count)
        throw FileError(target_, "write failed (" + ErrnoText(errno) + ")");
    written_ += count;
}

void SafeOutFile::WriteU16(std::uint16_t value) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                               static_cast<std::uint8_t>(value >> 8)};
    Write(b, 2);
}

void SafeOutFile::WriteU32(std::uint32_t value) {
    const std::uint8_t b[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Write(b, 4);
}

void SafeOutFile::WriteZeros(std::uint64_t count) {
    static const std::uint8_t zeros[4096] = {};
    while (count) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
        Write(zeros, chunk);
        count -= chunk;
    }
}

void SafeOutFile::Commit() {
    if (committed_) return;
    const bool flushed = std::fflush(file_) == 0;
    const int saved = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) throw FileError(target_, "write failed (" + ErrnoText(saved) + ")");
    std::error_code error;
    fs::rename(tempPath_, ToPath(target_), error);
    if (error) throw FileError(target_, "cannot replace the file (" + error.message() + ")");
    committed_ = true;
}

} // namespace common
