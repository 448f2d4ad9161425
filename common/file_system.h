// The few file-system calls the file layer is built on, so that the same code runs on
// the disk (POSIX, or Win32 with wide-character names) or on files held in memory
// (fuzz targets and the tests that do not test the disk itself). Names are UTF-8.
// Failures come back as error codes; the file layer words them as FileError.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace common {

enum class EntryKind { None, File, Folder, Other };

// Whether a file's bytes must be on the medium before it replaces another. What can always be
// made again from its source (a drawing of an image) need not wait for the medium.
enum class Durability { Durable, Derived };

// Whether opening a name that is itself a symbolic link (on Windows a reparse point) reads
// what it leads to, or is refused with LinkRefused().
enum class Links { Follow, Refuse };

// Held while one process replaces files of a folder; let go when destroyed.
class FolderLock {
  public:
    virtual ~FolderLock() = default;
};

class ReadableFile {
  public:
    virtual ~ReadableFile() = default;
    // Size when the file was opened.
    virtual std::int64_t Size() const = 0;
    // The whole file when it is already in memory, to be read in place; empty otherwise.
    virtual std::span<const std::uint8_t> Held() const { return {}; }
    // Up to `count` bytes from `offset`; fewer only at the end of the file.
    virtual std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count,
                               std::error_code& error) = 0;
};

class WritableFile {
  public:
    // Closes without a word; Close() is the way that reports.
    virtual ~WritableFile() = default;
    virtual void Write(const void* data, std::size_t count, std::error_code& error) = 0;
    // `count` zero bytes: dumps pad absent sectors with megabytes of them.
    virtual void WriteZeros(std::uint64_t count, std::error_code& error);
    // Writes out every byte and closes the file; a durable one waits until they are on the
    // medium.
    virtual void Close(Durability durability, std::error_code& error) = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Follows links, as opening would.
    virtual EntryKind Kind(const std::string& name) = 0;
    // Bytes of a regular file, -1 otherwise.
    virtual std::int64_t Size(const std::string& name) = 0;
    // Both names reach one existing file (links, case-insensitive volumes).
    virtual bool SameFile(const std::string& a, const std::string& b) = 0;
    // Names of the entries of a folder, without "." and ".."; empty when it cannot be listed.
    virtual std::vector<std::string> List(const std::string& folder) = 0;

    // Opens without waiting (a FIFO without a writer would block the run) and takes only a
    // regular file, judged on what was opened: a folder is std::errc::is_a_directory,
    // anything else (a FIFO, a device) NotRegularFile().
    virtual std::unique_ptr<ReadableFile> OpenRead(const std::string& name, std::error_code& error,
                                                   Links links = Links::Follow) = 0;
    // A file that must not exist yet: std::errc::file_exists when it does. While it is open
    // its writer holds it, so that RemoveAbandoned leaves it alone, whichever process (or
    // PID namespace, or machine sharing the folder) asks.
    virtual std::unique_ptr<WritableFile> CreateNew(const std::string& name,
                                                    std::error_code& error) = 0;
    // Removes the regular file `name` unless a writer holds it (above); true when it is gone.
    // Links and anything else are left alone.
    virtual bool RemoveAbandoned(const std::string& name) = 0;
    // Waits until no other process holds the folder's lock and takes it; null when it cannot
    // be had (a folder that cannot be opened, a file system without locks).
    virtual std::unique_ptr<FolderLock> LockFolder(const std::string& folder) {
        (void)folder;
        return nullptr;
    }
    // Replaces an existing `to` in one step.
    virtual void Rename(const std::string& from, const std::string& to, std::error_code& error) = 0;
    virtual void Remove(const std::string& name, std::error_code& error) = 0;
    // Makes one folder in an existing one. Whatever is at `name` already, a link included,
    // is std::errc::file_exists: a link there is never followed.
    virtual void CreateFolder(const std::string& name, std::error_code& error) = 0;
    // The name itself is a symbolic link (on Windows a reparse point), which Kind, Size and
    // opening look through.
    virtual bool IsLink(const std::string& name) {
        (void)name;
        return false;
    }
    // Makes `to`, which must not exist, the link that `link` is, without reading through
    // it. Where links cannot be made anew (Windows), `link` itself moves to `to`.
    virtual void KeepLink(const std::string& link, const std::string& to, std::error_code& error);
    // Gives `to` the permission bits of `from`.
    virtual void CopyPermissions(const std::string& from, const std::string& to,
                                 std::error_code& error) = 0;

    // Temporaries are named after the process that writes them, so that two processes
    // never choose the same name.
    virtual std::uint64_t ProcessId() = 0;
    // A temporary being written, which an interrupted console tool removes on its way out.
    virtual void WatchTemporary(const std::string& name, bool watched) {
        (void)name;
        (void)watched;
    }
};

// OpenRead's error for what is neither a regular file nor a folder.
std::error_code NotRegularFile();
// OpenRead's error for a name that is a symbolic link when links are refused.
std::error_code LinkRefused();

// The file system of the machine.
FileSystem& DiskFileSystem();
// The one every file-layer call uses: the disk, unless a UseFileSystem is in place.
FileSystem& Files();

// Changes whenever another file system is put in place, so that what was learnt of the
// files before can be let go.
std::uint64_t FilesInUseSerial();

// Puts another file system in place for its lifetime (tests, fuzz targets).
class UseFileSystem {
  public:
    explicit UseFileSystem(FileSystem& files);
    ~UseFileSystem();
    UseFileSystem(const UseFileSystem&) = delete;
    UseFileSystem& operator=(const UseFileSystem&) = delete;

  private:
    FileSystem* previous_;
};

// Reads of the disk implementations: ReadAt as a loop over the system's reads.
class SystemReadableFile : public ReadableFile {
  public:
    explicit SystemReadableFile(std::int64_t size) : size_(size) {}
    std::int64_t Size() const final { return size_; }
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count,
                       std::error_code& error) final;

  protected:
    // Some of the bytes from `offset`; 0 at the end of the file.
    virtual std::size_t ReadSome(std::int64_t offset, void* buffer, std::size_t count,
                                 std::error_code& error) = 0;

  private:
    std::int64_t size_;
};

// Collects small writes into large ones for the disk implementations.
class BufferedWritableFile : public WritableFile {
  public:
    void Write(const void* data, std::size_t count, std::error_code& error) final;
    void Close(Durability durability, std::error_code& error) final;

  protected:
    // Writes all of `count` bytes, or fails.
    virtual void WriteAll(const void* data, std::size_t count, std::error_code& error) = 0;
    // Closes, a durable file after putting its bytes on the medium; called once.
    virtual void CloseFile(Durability durability, std::error_code& error) = 0;

  private:
    void Flush(std::error_code& error);

    std::vector<std::uint8_t> buffer_;
};

} // namespace common
