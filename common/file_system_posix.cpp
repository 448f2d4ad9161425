// The disk on POSIX systems.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"
#include "interrupt_cleanup.h"

namespace common {

namespace {

// Must be called straight after the call that failed, before another one, such as close, can
// overwrite errno.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// Owns the descriptor from construction on; OpenRead hands it over only after its checks have
// passed.
class PosixReadableFile : public SystemReadableFile {
  public:
    PosixReadableFile(int fd, std::int64_t size) : SystemReadableFile(size), fd_(fd) {}
    ~PosixReadableFile() override { ::close(fd_); }

  protected:
    std::size_t ReadSome(std::int64_t offset, void* buffer, std::size_t count,
                         std::error_code& error) override {
        for (;;) {
            // pread takes the offset with the call and leaves the descriptor's own position alone,
            // so reads at different offsets do not depend on each other. A short count is fine, as
            // ReadAt asks again for the rest.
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
    // CloseFile leaves -1 behind, so a file already closed is not closed again here; by then the
    // number could belong to another open file. A file dropped without Close() loses whatever is
    // still in the buffer.
    ~PosixWritableFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

  protected:
    void WriteAll(const void* data, std::size_t count, std::error_code& error) override {
        const auto* bytes = static_cast<const char*>(data);
        while (count) {
            // write may take only part of the bytes: if 40000 of 65536 are put, the loop goes on
            // with the remaining 25536. An interrupted call that wrote nothing is simply repeated.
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

    // EINVAL and EROFS from fdatasync mean that the descriptor does not support syncing, and are
    // not counted as failures. The descriptor is closed even when the sync failed, and the sync's
    // error is then kept over that of close.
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

// Inode numbers are unique only within one device, so both fields have to agree.
bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The opened file is still the one the name gives: nobody removed or replaced it meanwhile.
bool StillNamed(int fd, const std::string& name) {
    struct stat opened, named;
    // lstat looks at the name itself, so a symbolic link put in the file's place does not match,
    // even one that leads to the opened file.
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           SameEntry(opened, named);
}

// The flock belongs to the open descriptor, so this object has to live as long as the folder is to
// stay locked.
class PosixFolderLock : public FolderLock {
  public:
    explicit PosixFolderLock(int fd) : fd_(fd) {}
    ~PosixFolderLock() override { ::close(fd_); } // lets the lock go

  private:
    int fd_;
};

class PosixFileSystem : public FileSystem {
  public:
    EntryKind Kind(const std::string& name) override {
        struct stat info;
        // Any failure of stat gives None: a missing name, a link that leads nowhere, or a folder
        // on the path that may not be searched.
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
        // An empty name stands for the current folder, which opendir would not accept as an empty
        // string.
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        return names;
    }

    std::unique_ptr<ReadableFile> OpenRead(const std::string& name, std::error_code& error,
                                           Links links) override {
        // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer, and O_NOCTTY keeps a
        // terminal from becoming the controlling one. What was opened is judged only afterwards,
        // through the descriptor.
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                                (links == Links::Refuse ? O_NOFOLLOW : 0));
        if (fd < 0) {
            // ELOOP may also come from links further up the path.
            error = errno == ELOOP && links == Links::Refuse && IsLink(name) ? LinkRefused()
                                                                             : LastError();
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
        // `error` has to be clear on entry: it is set only on failure, so an old value left in it
        // would close a good file here.
        if (error) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixReadableFile>(fd, static_cast<std::int64_t>(info.st_size));
    }

    std::unique_ptr<WritableFile> CreateNew(const std::string& name,
                                            std::error_code& error) override {
        // O_EXCL makes the check and the creation one step, and also fails on a symbolic link,
        // whether or not it leads anywhere. The process umask takes its bits from 0666.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = LastError();
            return nullptr;
        }
        // The lock, not a process id, tells another run that the file is being written: ids
        // mean nothing across PID namespaces. It comes just after the creation, so a run that
        // took the file for abandoned in between holds it or has removed it: this name is
        // then given up for another.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Another run may have locked, unlinked and closed the file before the lock above was
            // taken. The lock then succeeds on a file without a name, and all that is written to
            // it would vanish at close.
            if (!StillNamed(fd, name)) {
                ::close(fd);
                error = std::make_error_code(std::errc::file_exists);
                return nullptr;
            }
        } else if (errno == EWOULDBLOCK) {
            ::close(fd);
            error = std::make_error_code(std::errc::file_exists);
            return nullptr;
        }
        // Any other failure: a file system without locks, where no run can lock the file to
        // remove it either.
        return std::make_unique<PosixWritableFile>(fd);
    }

    bool RemoveAbandoned(const std::string& name) override {
        // Open for writing where it may be: NFS locks a file only so.
        constexpr int Flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
        int fd = ::open(name.c_str(), O_RDWR | Flags);
        // A file without write permission can still be opened for reading, which is enough for
        // flock on local file systems.
        if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_RDONLY | Flags);
        // errno comes from the last open tried. A name that is already gone counts as success; a
        // link refused by O_NOFOLLOW does not.
        if (fd < 0) return errno == ENOENT;
        struct stat info;
        bool removed = false;
        // The order matters: the name is compared only once the lock is held, or a file newly
        // created under the same name could be unlinked in place of the one that was locked. The
        // descriptor stays open until after the unlink, so the lock covers it.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, name))
            removed = ::unlink(name.c_str()) == 0;
        ::close(fd);
        return removed;
    }

    std::unique_ptr<FolderLock> LockFolder(const std::string& folder) override {
        const int fd =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        // Without LOCK_NB this waits for the holder. A signal only interrupts the wait, so it
        // starts again; other failures end in null.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixFolderLock>(fd);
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
        // readlink cuts a long target without notice and adds no terminator, so a result that
        // fills the buffer may be incomplete. A target of 256 bytes fills the first buffer, is
        // read again into 512, and is then trimmed to 256.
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
        // The target is copied as text, so a relative one is resolved from the folder of `to`.
        // symlink fails when `to` already exists.
        if (::symlink(text.c_str(), to.c_str()) != 0) error = LastError();
    }

    void CopyPermissions(const std::string& from, const std::string& to,
                         std::error_code& error) override {
        struct stat info;
        // The mask passes on read, write and execute bits only; set-user-ID, set-group-ID and
        // sticky bits are left behind.
        if (::stat(from.c_str(), &info) != 0 || ::chmod(to.c_str(), info.st_mode & 0777) != 0)
            error = LastError();
    }

    std::uint64_t ProcessId() override { return static_cast<std::uint64_t>(::getpid()); }

    void WatchTemporary(const std::string& name, bool watched) override {
        WatchTemporaryPath(name, watched);
    }
};

} // namespace

FileSystem& DiskFileSystem() {
    // Built on the first call, so static objects in other files may use it while they are being
    // constructed.
    static PosixFileSystem disk;
    return disk;
}

} // namespace common
