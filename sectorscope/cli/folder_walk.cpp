#include "folder_walk.h"

#include <algorithm>
#include <filesystem>

#include "common/file_layer.h"
#include "html_page.h"

namespace sectorscope::cli {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
    return folder + "/" + name;
}

void Walk(const std::string& folder, FilesFound& found) {
    struct Entry {
        std::string Name;
        bool Folder;
    };
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(common::ToPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = common::FromPath(it->path().filename());
        if (name.starts_with('.')) continue;
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        if (type == fs::file_type::directory || type == fs::file_type::regular)
            entries.push_back({name, type == fs::file_type::directory});
    }
    if (error)
        found.Files.push_back({folder, "cannot read the folder (" + error.message() + ")", {}});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
    for (const auto& entry : entries) {
        const std::string path = Join(folder, entry.Name);
        if (entry.Folder)
            Walk(path, found);
        else if (IsToolOutput(entry.Name) || IsOwnPage(path))
            ++found.OutputsPassedOver;
        else
            found.Files.push_back({path, {}, {}});
    }
}

} // namespace

bool IsToolOutput(const std::string& name) {
    std::string ext = common::ExtractFileExt(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return ext == ".log" || ext == ".xdi" || ext == ".bak" || ext == ".svg";
}

FilesFound FilesToHandle(const std::vector<std::string>& names, bool recursive) {
    FilesFound found;
    for (const auto& name : names) {
        std::error_code error;
        if (!fs::is_directory(common::ToPath(name), error)) {
            found.Files.push_back({name, {}, {}});
        } else if (!recursive) {
            found.Files.push_back({name, {}, "is a folder (use -r to walk it)"});
        } else {
            const std::size_t files = found.Files.size();
            const std::size_t outputs = found.OutputsPassedOver;
            Walk(name, found);
            if (found.Files.size() == files)
                found.EmptyWalks.push_back({name, found.OutputsPassedOver - outputs});
        }
    }
    return found;
}

} // namespace sectorscope::cli
