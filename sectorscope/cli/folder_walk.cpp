/*
 * Turns the names given into the ordered list of files to handle. FilesToHandle keeps names that
 * are not folders as they are and hands folders to WalkNamed, which has one version for Windows
 * and one for other systems. Both versions gather a folder's entries, sort them, then pass files
 * to Take and go down into subfolders. Everything is appended to one FilesFound, so a folder that
 * cannot be read becomes an entry in the list and the walk goes on.
 */
#include "folder_walk.h"

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#endif

#include "common/file_layer.h"
#include "html_page.h"

namespace sectorscope::cli {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
    return folder + "/" + name;
}

struct Entry {
    std::string Name;
    bool Folder;
};

void SortEntries(std::vector<Entry>& entries) {
    // A directory lists its entries in no set order; sorting makes the list repeatable. Bytes are
    // compared, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
}

// A file of the walk, or one of the tool's outputs passed over.
void Take(const std::string& path, const Entry& entry, FilesFound& found) {
    // The name is tested first because IsOwnPage has to open the file and read its start.
    if (IsToolOutput(entry.Name) || IsOwnPage(path)) {
        ++found.OutputsPassedOver;
        return;
    }
    FileToHandle file{path, {}, {}};
#ifndef _WIN32
    // Found by the folders' handles, it cannot be opened by its name.
    if (path.size() >= PATH_MAX)
        file.FolderError = "cannot be reached: its path is longer than the system allows (" +
                           std::to_string(path.size()) + " bytes)";
#endif
    found.Files.push_back(std::move(file));
}

#ifndef _WIN32

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Walks the folder open as `fd` (which it closes) by handles: a tree deeper than the
// system's path limit is followed all the way down, and what lies past the limit is named.
void Walk(int fd, const std::string& folder, FilesFound& found) {
    std::vector<Entry> entries;
    // closedir also closes the handle its stream was made from, so the stream gets a duplicate and
    // `fd` stays usable for fstatat and openat.
    const int listed = ::dup(fd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        found.Files.push_back({folder, "cannot read the folder (" + Reason(errno) + ")", {}});
        // A failed fdopendir does not take over the handle, so it is closed here.
        if (listed >= 0) ::close(listed);
        ::close(fd);
        return;
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call. After a failure the entries already read are still
        // walked.
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (!item) {
            if (errno != 0)
                found.Files.push_back(
                    {folder, "cannot read the folder (" + Reason(errno) + ")", {}});
            break;
        }
        const std::string name = item->d_name;
        // This also drops "." and "..", which would otherwise send the walk round in circles.
        if (name.starts_with('.')) continue;
        unsigned char type = item->d_type;
        // Some file systems do not give the type with the entry. The link itself is examined, not
        // what it points to, so it stays DT_UNKNOWN and is left out below.
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                found.Files.push_back(
                    {Join(folder, name), "cannot be examined (" + Reason(errno) + ")", {}});
                continue;
            }
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR || type == DT_REG) entries.push_back({name, type == DT_DIR});
    }
    ::closedir(dir);
    // The listing is closed by now, so each level being walked holds one open handle, not two.
    SortEntries(entries);
    for (const auto& entry : entries) {
        const std::string path = Join(folder, entry.Name);
        if (!entry.Folder) {
            Take(path, entry, found);
            continue;
        }
        // Opening by the bare name relative to `fd` keeps the length of the whole path out of it.
        // With O_NOFOLLOW, a folder replaced by a link since the listing fails to open and is
        // named.
        const int sub =
            ::openat(fd, entry.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            found.Files.push_back({path, "cannot read the folder (" + Reason(errno) + ")", {}});
        else
            Walk(sub, path, found);
    }
    ::close(fd);
}

void WalkNamed(const std::string& folder, FilesFound& found) {
    // A name given that is a link to a folder is followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        found.Files.push_back({folder, "cannot read the folder (" + Reason(errno) + ")", {}});
    else
        Walk(fd, folder, found);
}

#else

void WalkNamed(const std::string& folder, FilesFound& found) {
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(common::ToPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = common::FromPath(it->path().filename());
        if (name.starts_with('.')) continue;
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        // What cannot be examined is named, never left out in silence.
        if (typeError)
            found.Files.push_back(
                {Join(folder, name), "cannot be examined (" + typeError.message() + ")", {}});
        else if (type == fs::file_type::directory || type == fs::file_type::regular)
            entries.push_back({name, type == fs::file_type::directory});
    }
    // The entries read before the failure are still sorted and walked.
    if (error)
        found.Files.push_back({folder, "cannot read the folder (" + error.message() + ")", {}});
    SortEntries(entries);
    for (const auto& entry : entries) {
        const std::string path = Join(folder, entry.Name);
        if (entry.Folder)
            WalkNamed(path, found);
        else
            Take(path, entry, found);
    }
}

#endif

} // namespace

bool IsToolOutput(const std::string& name) {
    std::string ext = common::ExtractFileExt(name);
    // Only A to Z are folded, whatever the locale: ".LOG" becomes ".log".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return ext == ".log" || ext == ".xdi" || ext == ".bak" || ext == ".svg";
}

FilesFound FilesToHandle(const std::vector<std::string>& names, bool recursive) {
    FilesFound found;
    // Names are not compared with each other: a folder named twice has its files listed twice.
    for (const auto& name : names) {
        std::error_code error;
        // A name that does not exist or cannot be examined gives false too, so it stays in the
        // list as a file.
        if (!fs::is_directory(common::ToPath(name), error)) {
            found.Files.push_back({name, {}, {}});
        } else if (!recursive) {
            found.Files.push_back({name, {}, "is a folder (use -r to walk it)"});
        } else {
            const std::size_t files = found.Files.size();
            const std::size_t outputs = found.OutputsPassedOver;
            WalkNamed(name, found);
            // Marks only what this walk added: with 3 entries before and 5 after, those at 3 and
            // 4. A position is kept, not an iterator, since growing the vector may move its
            // elements.
            for (auto file = found.Files.begin() + static_cast<std::ptrdiff_t>(files);
                 file != found.Files.end(); ++file)
                file->Walked = name;
            // Entries with a FolderError count as found, so a folder that could not be read is not
            // reported as empty.
            if (found.Files.size() == files)
                found.EmptyWalks.push_back({name, found.OutputsPassedOver - outputs});
        }
    }
    return found;
}

} // namespace sectorscope::cli
