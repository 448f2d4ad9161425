// Fresh folders for tests, removed afterwards, and helpers that reach their files through
// the file layer. A TempFolder is held in memory: the file layer works on memory while it
// lives. A DiskFolder is on the disk, for tests of the disk itself and for files that
// another program reads or writes.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "common/file_layer.h"
#include "common/memory_file_system.h"
#include "common/testing/as_text.h"

namespace common::testing {

class DiskFolder {
  public:
    DiskFolder() : use_(DiskFileSystem()) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("floppy-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~DiskFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    DiskFolder(const DiskFolder&) = delete;
    DiskFolder& operator=(const DiskFolder&) = delete;

    std::string Path() const { return FromPath(path_); }
    std::string File(const std::string& name) const { return FromPath(path_ / ToPath(name)); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const {
        auto names = DiskFileSystem().List(Path());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    UseFileSystem use_;
    std::filesystem::path path_;
};

class TempFolder {
  public:
    TempFolder() : use_(Memory()), path_("/memory/" + std::to_string(++Count())) {
        Memory().AddFolder(path_);
    }
    ~TempFolder() { Memory().RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Entries() const {
        auto names = Memory().List(path_);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The file was closed as one that waits for the medium.
    bool Synced(const std::string& name) const { return Memory().Synced(name); }

  private:
    // One for every folder of the test program, so that two folders can live at once.
    static MemoryFileSystem& Memory() {
        static MemoryFileSystem files;
        return files;
    }
    static int& Count() {
        static int count = 0;
        return count;
    }

    UseFileSystem use_;
    std::string path_;
};

// The disk in place of a TempFolder's memory for its lifetime, for files from outside the test.
class OnDisk {
  public:
    OnDisk() : use_(DiskFileSystem()) {}

  private:
    UseFileSystem use_;
};

inline void WriteBytes(const std::string& name, const std::string& bytes) {
    SafeOutFile out(name);
    out.Write(bytes);
    out.Commit();
}

inline std::string ReadBytes(const std::string& name) {
    InFile in(name);
    return AsText(in.ReadAll());
}

// As std::filesystem::remove: false when there was no such file.
inline bool RemoveFile(const std::string& name) {
    std::error_code error;
    Files().Remove(name, error);
    if (error == std::errc::no_such_file_or_directory) return false;
    if (error) throw std::system_error(error, name);
    return true;
}

inline void RenameFile(const std::string& from, const std::string& to) {
    std::error_code error;
    Files().Rename(from, to, error);
    if (error) throw std::system_error(error, from);
}

inline void MakeFolder(const std::string& name) {
    if (auto* memory = dynamic_cast<MemoryFileSystem*>(&Files()))
        memory->AddFolder(name);
    else
        std::filesystem::create_directories(ToPath(name));
}

} // namespace common::testing
