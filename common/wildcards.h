// Windows shells hand "*" and "?" in file arguments to the program as typed: the console tools
// expand them themselves, as a POSIX shell does before the program starts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Whether `pattern` matches the whole of `name`: "*" any run of characters, "?" one character
// (a surrogate pair is one). A pattern ending in ".*" also matches names without that dot, as on
// Windows, where "*.*" is every name. Letter case counts: callers fold both first.
bool WildcardMatches(std::u16string_view pattern, std::u16string_view name);

// The names in `folder` ("" for the current one; else ending in its separator) that the system
// matches with `pattern`, in any order.
using FolderMatches =
    std::function<std::vector<std::string>(const std::string& folder, const std::string& pattern)>;

// Each file whose last element holds "*" or "?" becomes the names `matches` gives, in the byte
// order of the names, each behind the folder part as it was given; names starting with "." only
// when the pattern does, "." and ".." never. A pattern that matches nothing stays as given, so
// that it is reported as a missing file.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files,
                                         const FolderMatches& matches);

// With the system's listing on Windows; elsewhere the shell has expanded them: `files` as given.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files);

} // namespace common
