// Files and folders held in memory, for fuzz targets and for tests that do not test the
// disk: no system call per file, nothing left behind. Names are compared after lexical
// normalisation ("./a" is "a"); the root "/" and the current folder "." always exist.
// A file being written is not to be read at the same time.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace common {

// A file's bytes, then as many zeros as `zeros` says: the zeros a dump ends with are
// counted, not held.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::uint64_t zeros = 0;

    std::uint64_t Size() const { return bytes.size() + zeros; }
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
    // Processes that count as running besides this one (id 1).
    std::set<std::uint64_t> otherProcesses;

    EntryKind Kind(const std::string& name) override;
    std::int64_t Size(const std::string& name) override;
    bool SameFile(const std::string& a, const std::string& b) override;
    std::vector<std::string> List(const std::string& folder) override;
    std::unique_ptr<ReadableFile> OpenRead(const std::string& name,
                                           std::error_code& error) override;
    std::unique_ptr<WritableFile> CreateNew(const std::string& name,
                                            std::error_code& error) override;
    void Rename(const std::string& from, const std::string& to, std::error_code& error) override;
    void Remove(const std::string& name, std::error_code& error) override;
    void CopyPermissions(const std::string& from, const std::string& to,
                         std::error_code& error) override;
    std::uint64_t ProcessId() override { return 1; }
    bool ProcessAlive(std::uint64_t id) override;

  private:
    using Bytes = std::shared_ptr<MemoryFile>;

    // Error for a new entry `name`: its folder must exist and the name must be free of folders.
    std::error_code CheckPlace(const std::string& name) const;

    std::map<std::string, Bytes> files_;
    std::set<std::string> folders_;
};

} // namespace common
