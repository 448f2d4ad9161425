// Files and folders held in memory, for fuzz targets and for tests that do not test the
// disk: no system call per file, nothing left behind. Names are compared after lexical
// normalisation ("./a" is "a"); the root "/" and the current folder "." always exist.
// A file being written is not to be read at the same time.
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace common {

// A file as its written bytes and where they lie; the rest are zeros. The zeros with which
// a dump pads its sectors (megabytes for a few bytes of image) are never held.
class MemoryFile {
  public:
    MemoryFile() = default;
    explicit MemoryFile(std::string_view bytes);

    std::uint64_t Size() const { return size_; }
    // The whole file when it holds no run of zeros, empty otherwise.
    std::span<const std::uint8_t> Whole() const;
    void Append(const std::uint8_t* data, std::size_t count);
    void AppendZeros(std::uint64_t count) { size_ += count; }
    // Up to `count` bytes from `at`.
    std::size_t Read(std::uint64_t at, std::uint8_t* out, std::size_t count) const;
    // Closed as a durable file, whose bytes the disk would have been made to keep.
    bool Synced() const { return synced_; }
    void MarkSynced() { synced_ = true; }
    // A writer has it open: it is held.
    bool Writing() const { return writing_; }
    void SetWriting(bool writing) { writing_ = writing; }

  private:
    // Bytes from `from` in bytes_ are the file's from `at` on, up to the next run's start.
    struct Run {
        std::uint64_t at;
        std::size_t from;
    };
    std::size_t RunLength(std::size_t index) const;

    std::vector<std::uint8_t> bytes_;
    std::vector<Run> runs_;
    std::uint64_t size_ = 0;
    bool synced_ = false;
    bool writing_ = false;
};

class MemoryFileSystem : public FileSystem {
  public:
    MemoryFileSystem();

    // Creates the folder and those above it.
    void AddFolder(const std::string& name);
    // Writes a whole file at once, in an existing folder.
    void Put(const std::string& name, std::string_view bytes);
    // Removes every file; folders stay.
    void RemoveFiles() { files_.clear(); }
    // Removes the folder with all it holds.
    void RemoveTree(const std::string& folder);
    // The file was written and closed as durable (files put in place whole never are), so
    // that tests can tell which outputs would wait for the medium.
    bool Synced(const std::string& name) const;

    EntryKind Kind(const std::string& name) override;
    std::int64_t Size(const std::string& name) override;
    bool SameFile(const std::string& a, const std::string& b) override;
    std::vector<std::string> List(const std::string& folder) override;
    // Holds no links: `links` changes nothing.
    std::unique_ptr<ReadableFile> OpenRead(const std::string& name, std::error_code& error,
                                           Links links) override;
    std::unique_ptr<WritableFile> CreateNew(const std::string& name,
                                            std::error_code& error) override;
    bool RemoveAbandoned(const std::string& name) override;
    void Rename(const std::string& from, const std::string& to, std::error_code& error) override;
    void Remove(const std::string& name, std::error_code& error) override;
    void CreateFolder(const std::string& name, std::error_code& error) override;
    void CopyPermissions(const std::string& from, const std::string& to,
                         std::error_code& error) override;
    std::uint64_t ProcessId() override { return 1; }

  private:
    using Bytes = std::shared_ptr<MemoryFile>;

    // Error for a new entry `name`: its folder must exist and the name must be free of folders.
    std::error_code CheckPlace(const std::string& name) const;

    std::map<std::string, Bytes> files_;
    std::set<std::string> folders_;
};

} // namespace common
