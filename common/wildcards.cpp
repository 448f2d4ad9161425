/*
 * Turns file arguments holding wildcards into the names that match them. Each argument is split
 * after its last separator; a callback lists candidates for the last element, which are filtered,
 * sorted and put back behind the folder part. On Windows the callback is SystemMatches, which
 * checks each name the system finds again with WildcardMatches; on other systems the arguments
 * pass through unchanged.
 */
#include "wildcards.h"

#include <algorithm>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "file_layer.h"
#endif

namespace common {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Code units of the character at `at`.
std::size_t CharacterLength(std::u16string_view text, std::size_t at) {
    return IsHighSurrogate(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// Recursive: each call drops one unit of the pattern, so the depth stays within its length. "a*c"
// on "abc" matches the "a", then tries "c" against "bc" and against "c", where it succeeds.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == u'*') {
        // Each start of the rest in turn: patterns and names are short.
        for (std::size_t at = 0;; at += CharacterLength(name, at)) {
            if (Matches(pattern.substr(1), name.substr(at))) return true;
            // The empty tail has been tried by now, so a final "*" may match nothing; going on
            // would read past the end.
            if (at >= name.size()) return false;
        }
    }
    if (name.empty()) return false;
    if (pattern[0] == u'?')
        return Matches(pattern.substr(1), name.substr(CharacterLength(name, 0)));
    return pattern[0] == name[0] && Matches(pattern.substr(1), name.substr(1));
}

std::size_t NameStart(std::string_view file) {
    const auto slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) return slash + 1;
    // A drive's current folder: "C:*.fdi".
    return file.size() >= 2 && file[1] == ':' ? 2 : 0;
}

bool Wanted(const std::string& name, std::string_view pattern) {
    if (name == "." || name == "..") return false;
    return !name.starts_with('.') || pattern.starts_with('.');
}

} // namespace

bool WildcardMatches(std::u16string_view pattern, std::u16string_view name) {
    if (Matches(pattern, name)) return true;
    // "*.*" on "readme" is retried as "*", and "a.*" on "a" as "a".
    return pattern.ends_with(u".*") && name.find(u'.') == std::u16string_view::npos &&
           Matches(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files,
                                         const FolderMatches& matches) {
    std::vector<std::string> expanded;
    for (const auto& file : files) {
        const std::size_t start = NameStart(file);
        const std::string folder = file.substr(0, start);
        const std::string pattern = file.substr(start);
        if (pattern.find_first_of("*?") == std::string::npos) {
            expanded.push_back(file);
            continue;
        }
        std::vector<std::string> names = matches(folder, pattern);
        // Done before the test for no names: when just unwanted names matched, the argument still
        // stays as given.
        std::erase_if(names, [&](const std::string& name) { return !Wanted(name, pattern); });
        std::sort(names.begin(), names.end());
        if (names.empty()) expanded.push_back(file);
        for (const auto& name : names) expanded.push_back(folder + name);
    }
    return expanded;
}

#ifdef _WIN32

namespace {

// Upper case for pattern and name alike, since WildcardMatches compares units exactly.
std::u16string Folded(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return std::u16string(text.begin(), text.end());
}

// The system also matches the short 8.3 names ("*.fdi" finds "x.fdix" as "X~1.FDI"): only
// matches of the real name count.
std::vector<std::string> SystemMatches(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(ToPath(folder + pattern).wstring().c_str(), &found);
    // Nothing found or no such folder: there is no handle to close.
    if (search == INVALID_HANDLE_VALUE) return names;
    const std::u16string folded = Folded(ToPath(pattern).wstring());
    do {
        if (WildcardMatches(folded, Folded(found.cFileName)))
            names.push_back(FromPath(std::filesystem::path(found.cFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

} // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files) {
    return ExpandWildcards(files, SystemMatches);
}

#else

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& files) {
    return files;
}

#endif

} // namespace common
