// Any names a directory can hold, as a catalogue's entries: the places extraction gives them
// never climb out, never name a device or a character Windows refuses, never meet one
// another or a folder but for letter case, and the listing of them keeps to its lines.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/files/extract.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool BadElement(std::string_view element) {
    if (element.empty() || element == "." || element == ".." || element.back() == '.' ||
        element.back() == ' ')
        return true;
    for (const char c : element) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F ||
            std::string_view("<>:\"\\|?*").find(c) != std::string_view::npos)
            return true;
    }
    std::string stem = Lower(std::string(element.substr(0, element.find('.'))));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (stem == device) return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each entry: a flags byte (user in the low 5 bits, deleted, folder), then its name up
    // to a zero byte.
    common::files::Catalogue catalogue;
    catalogue.System = "fuzz";
    for (std::size_t at = 0; at < size && catalogue.Files.size() < 512;) {
        const std::uint8_t flags = data[at++];
        common::files::CatalogueFile file;
        while (at < size && data[at] != 0) file.Name += static_cast<char>(data[at++]);
        ++at;
        file.User = (flags & 0x1F) == 0x1F ? -1 : flags & 0x1F;
        file.Deleted = flags & 0x20;
        file.Folder = flags & 0x40;
        catalogue.Files.push_back(std::move(file));
    }
    const auto paths = common::files::ExtractionPaths(catalogue);
    if (paths.size() != catalogue.Files.size()) __builtin_trap();
    std::set<std::string> folders, files;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        std::size_t from = 0;
        for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos;
             from = slash + 1) {
            if (BadElement(std::string_view(path).substr(from, slash - from))) __builtin_trap();
            folders.insert(Lower(path.substr(0, slash)));
        }
        if (BadElement(std::string_view(path).substr(from))) __builtin_trap();
        if (catalogue.Files[i].Folder)
            folders.insert(Lower(path));
        else if (!files.insert(Lower(path)).second)
            __builtin_trap();
    }
    for (const auto& file : files)
        if (folders.count(file)) __builtin_trap();
    for (const char* listing : {"files.txt", "files.json"})
        if (files.count(listing) || folders.count(listing)) __builtin_trap();
    for (const auto& line : common::files::CatalogueLines(common::files::Volume{}, catalogue))
        if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    return 0;
}
