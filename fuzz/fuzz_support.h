// Fuzz inputs become files in one private folder, as the tools only read files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/file_layer.h"

namespace fuzzing {

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline std::string PathOf(const std::string& name) {
    return common::FromPath(Folder() / name);
}

inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = PathOf(name);
    common::SafeOutFile out(path);
    out.Write(data, size);
    out.Commit();
    return path;
}

inline void Remove(const std::string& name) {
    std::error_code error;
    std::filesystem::remove(Folder() / name, error);
}

} // namespace fuzzing
