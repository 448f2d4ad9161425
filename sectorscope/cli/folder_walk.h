// The files a console run handles: the names as given, or with --recursive
// the regular files found in the folders among them.
#pragma once

#include <string>
#include <vector>

namespace sectorscope::cli {

struct FileToHandle {
    std::string Name;
    // Not empty: a folder that could not be read, and why.
    std::string FolderError;
};

// A folder is walked depth first, the entries of each folder in the byte order
// of their names; entries whose names start with "." are skipped, and so are
// symbolic links (never followed) and anything else that is neither a folder
// nor a regular file. A name given that is a link to a folder is walked.
// The whole list is made before any file is handled, so the files a run
// writes are never met by it.
std::vector<FileToHandle> FilesToHandle(const std::vector<std::string>& names, bool recursive);

} // namespace sectorscope::cli
