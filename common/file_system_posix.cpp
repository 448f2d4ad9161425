// The disk on POSIX systems.
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"
#include "interrupt_cleanup.h"

namespace common {

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

class PosixReadableFile : public SystemReadableFile {
  public:
    PosixReadableFile(int fd, std::int64_t size) : SystemReadableFile(size), fd_(fd) {}
    ~PosixReadableFile() override { ::close(fd_); }

  protected:
    std::size_t ReadSome(std::int64_t offset, void* buffer, std::size_t count,
                         std::error_code& error) override {
        for (;;) {
            const ssize_t got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) {
                error = LastError();
                return 0;
            }
        }
    }

  private:
    int fd_;
};

class PosixWritableFile : public BufferedWritableFile {
  public:
    explicit PosixWritableFile(int fd) : fd_(fd) {}
    ~PosixWritableFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

  protected:
    void WriteAll(const void* data, std::size_t count, std::error_code& error) override {
        const auto* bytes = static_cast<const char*>(data);
        while (count) {
            const ssize_t put = ::write(fd_, bytes, count);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                error = LastError();
                return;
            }
            bytes += put;
            count -= static_cast<std::size_t>(put);
        }
    }

    void CloseFile(Durability durability, std::error_code& error) override {
        // Durable before it replaces anything, so a crash leaves the old file or the new one.
        if (durability == Durability::Durable && ::fdatasync(fd_) != 0 && errno != EINVAL &&
            errno != EROFS)
            error = LastError();
        if (::close(fd_) != 0 && !error) error = LastError();
        fd_ = -1;
    }

  private:
    int fd_;
};

class PosixFileSystem : public FileSystem {
  public:
    EntryKind Kind(const std::string& name) override {
        struct stat info;
        if (::stat(name.c_str(), &info) != 0) return EntryKind::None;
        if (S_ISREG(info.st_mode)) return EntryKind::File;
        if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
        return EntryKind::Other;
    }

    std::int64_t Size(const std::string& name) override {
        struct stat info;
        if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
        return static_cast<std::int64_t>(info.st_size);
    }

    bool SameFile(const std::string& a, const std::string& b) override {
        struct stat first, second;
        return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
               first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }

    std::vector<std::string> List(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        return names;
    }

    std::unique_ptr<ReadableFile> OpenRead(const std::string& name,
                                           std::error_code& error) override {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            error = LastError();
            return nullptr;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0)
            error = LastError();
        else if (S_ISDIR(info.st_mode))
            error = std::make_error_code(std::errc::is_a_directory);
        else if (!S_ISREG(info.st_mode))
            error = NotRegularFile();
        // Reads of a regular file never wait; the flag goes all the same.
        else if (const int flags = ::fcntl(fd, F_GETFL);
                 flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = LastError();
        if (error) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixReadableFile>(fd, static_cast<std::int64_t>(info.st_size));
    }

    std::unique_ptr<WritableFile> CreateNew(const std::string& name,
                                            std::error_code& error) override {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = LastError();
            return nullptr;
        }
        return std::make_unique<PosixWritableFile>(fd);
    }

    void Rename(const std::string& from, const std::string& to, std::error_code& error) override {
        if (::rename(from.c_str(), to.c_str()) != 0) error = LastError();
    }

    void Remove(const std::string& name, std::error_code& error) override {
        if (::unlink(name.c_str()) != 0) error = LastError();
    }

    void CreateFolder(const std::string& name, std::error_code& error) override {
        if (::mkdir(name.c_str(), 0777) != 0) error = LastError();
    }

    bool IsLink(const std::string& name) override {
        struct stat info;
        return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    void KeepLink(const std::string& link, const std::string& to, std::error_code& error) override {
        std::string text(256, '\0');
        for (;;) {
            const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
            if (length < 0) {
                error = LastError();
                return;
            }
            if (static_cast<std::size_t>(length) < text.size()) {
                text.resize(static_cast<std::size_t>(length));
                break;
            }
            text.resize(text.size() * 2);
        }
        if (::symlink(text.c_str(), to.c_str()) != 0) error = LastError();
    }

    void CopyPermissions(const std::string& from, const std::string& to,
                         std::error_code& error) override {
        struct stat info;
        if (::stat(from.c_str(), &info) != 0 || ::chmod(to.c_str(), info.st_mode & 0777) != 0)
            error = LastError();
    }

    std::uint64_t ProcessId() override { return static_cast<std::uint64_t>(::getpid()); }

    bool ProcessAlive(std::uint64_t id) override {
        const auto pid = static_cast<pid_t>(id);
        if (pid <= 0 || static_cast<std::uint64_t>(pid) != id) return false;
        // A process of another user answers EPERM: it exists all the same.
        return ::kill(pid, 0) == 0 || errno == EPERM;
    }

    void WatchTemporary(const std::string& name, bool watched) override {
        WatchTemporaryPath(name, watched);
    }
};

} // namespace

FileSystem& DiskFileSystem() {
    static PosixFileSystem disk;
    return disk;
}

} // namespace common
