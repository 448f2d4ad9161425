// A fresh folder per test, removed afterwards.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "common/file_layer.h"

namespace common::testing {

class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        // Two random numbers keep tests apart, because create_directories accepts a folder that
        // already exists without an error.
        path_ = std::filesystem::temp_directory_path() /
                ("floppy-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        // The error_code overload reports a failed removal instead of throwing it; an exception
        // leaving a destructor would end the test program.
        std::filesystem::remove_all(path_, error);
    }
    // The destructor of a copy would remove the folder while the original still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return FromPath(path_); }
    std::string File(const std::string& name) const { return FromPath(path_ / ToPath(name)); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(FromPath(entry.path().filename()));
        // directory_iterator promises no order, so tests can compare with a literal list only
        // after this.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& name, const std::string& bytes) {
    // The target changes only at Commit; until then the bytes are in a temporary beside it.
    SafeOutFile out(name);
    out.Write(bytes);
    out.Commit();
}

inline std::string ReadBytes(const std::string& name) {
    InFile in(name);
    const auto bytes = in.ReadAll();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace common::testing
