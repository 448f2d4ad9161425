// The files a console run handles: the names as given, or with --recursive
// the regular files found in the folders among them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sectorscope::cli {

struct FileToHandle {
    std::string Name;
    // Not empty: a folder that could not be read, and why.
    std::string FolderError;
    // Not empty: why the name is passed over without a drop.
    std::string Ignored;
    // The folder named whose walk found it; empty for a name given as it is.
    std::string Walked = {};
};

// A folder named whose walk found nothing to handle.
struct EmptyWalk {
    std::string Folder;
    std::size_t OutputsPassedOver = 0;
};

struct FilesFound {
    std::vector<FileToHandle> Files;
    // The walks' files that this tool wrote (IsToolOutput): not handled.
    std::size_t OutputsPassedOver = 0;
    std::vector<EmptyWalk> EmptyWalks;
};

// What the tool itself writes beside an image: a log, a dump, a backup of a
// replaced image, a map (".log", ".xdi", ".bak", ".svg" in any letter case). A walk
// passes over them, and over the pages this tool wrote (known by their marker, not
// their name), so that a second run neither rebuilds from the first one's logs nor
// analyses its dumps, backups, maps and pages.
bool IsToolOutput(const std::string& name);

// A folder is walked depth first, the entries of each folder in the byte order
// of their names; entries whose names start with "." are skipped, and so are
// symbolic links (never followed), anything else that is neither a folder nor
// a regular file, and the tool's outputs and pages. A name given that is a link to a
// folder is walked. Without `recursive` a folder named is passed over with a
// hint. The whole list is made before any file is handled, so the files a run
// writes are never met by it. Folders are walked by their handles, to any
// depth: a file whose path is too long to be opened, a folder that cannot be
// read and an entry that cannot be examined are named with a FolderError.
FilesFound FilesToHandle(const std::vector<std::string>& names, bool recursive);

} // namespace sectorscope::cli
