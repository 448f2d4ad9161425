// Fuzz inputs become files, as the tools only read files: files held in memory, in one
// folder, so that an execution makes no system call for them and leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_layer.h"
#include "common/memory_file_system.h"

namespace fuzzing {

inline common::MemoryFileSystem& Memory() {
    static common::MemoryFileSystem files;
    static const bool folderMade = (files.AddFolder("/fuzz"), true);
    static const common::UseFileSystem inUse(files);
    (void)folderMade;
    return files;
}

inline std::string PathOf(const std::string& name) {
    Memory();
    return "/fuzz/" + name;
}

inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = PathOf(name);
    Memory().Put(path, std::string_view(reinterpret_cast<const char*>(data), size));
    return path;
}

// One per execution: the files it made are gone when it ends, so an execution frees all
// it allocated (libFuzzer checks every unbalanced one for leaks, at great cost).
struct Run {
    Run() { Memory().RemoveFiles(); }
    ~Run() { Memory().RemoveFiles(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

inline void Remove(const std::string& name) {
    std::error_code ignored;
    Memory().Remove(PathOf(name), ignored);
}

} // namespace fuzzing
