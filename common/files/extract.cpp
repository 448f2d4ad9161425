/*
 * Writes the files of a catalogue below a folder, with a text and a JSON listing beside them.
 * Names from the disk go through SafeNameElement, which fits each part to Windows' rules, and then
 * through a NameTable, which keeps two files from sharing a path when letter case is ignored.
 * ExtractionPaths settles the paths before ExtractFiles writes a byte, so they depend on the
 * catalogue alone and not on what is left out. The listings come last because they tell what
 * became of each entry. One ImageFolderNames has to serve all images of a run for their folders to
 * differ.
 */
#include "extract.h"

#include <algorithm>
#include <array>
#include <map>

#include <nlohmann/json.hpp>

#include "common/file_layer.h"

namespace common::files {

namespace {

// Long enough for any name a disk's directory holds, short enough that a few folders of
// them stay within what Windows takes for a whole path.
constexpr std::size_t MaxElement = 100;
// An extension longer than this is cut with the rest of the name.
constexpr std::size_t MaxKeptExtension = 16;

// ASCII only and free of the locale, which is enough for elements SafeNameElement has reduced to
// ASCII.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = Lower(c);
    return lower;
}

// Windows takes these names for devices in any letter case and with any extension, and ignores
// blanks after them; the caller passes the part before the first dot.
bool ReservedStem(std::string_view stem) {
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    const std::string lower = LowerText(stem);
    static constexpr std::array<std::string_view, 6> plain = {"con", "prn",    "aux",
                                                              "nul", "conin$", "conout$"};
    if (std::find(plain.begin(), plain.end(), lower) != plain.end()) return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) &&
           lower[3] >= '0' && lower[3] <= '9';
}

// The place of the dot before an extension; npos where there is none (a leading dot
// starts a name, it does not part one).
std::size_t ExtensionDot(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// Empty parts vanish: "a//b/" gives "a" and "b". A name with nothing but slashes, or none at all,
// still gives one element, so callers can rely on a last one.
std::vector<std::string> Elements(std::string_view name) {
    std::vector<std::string> elements;
    for (std::size_t from = 0; from <= name.size();) {
        auto slash = name.find('/', from);
        if (slash == std::string_view::npos) slash = name.size();
        if (slash > from) elements.push_back(SafeNameElement(name.substr(from, slash - from)));
        from = slash + 1;
    }
    if (elements.empty()) elements.push_back(SafeNameElement(""));
    return elements;
}

// Names taken in one folder tree, compared without letter case: folders first, so that no
// file takes a folder's name, then files, each name a file wants kept free for it.
class NameTable {
  public:
    // Taken from the start, because the listings are written to the same top folder after the
    // files. The top folder's key is empty, hence the bare "/".
    NameTable() {
        taken_.insert("/" + std::string(ListingFileName));
        taken_.insert("/" + std::string(ListingJsonName));
    }

    // The folder's path as spelled, made along with the folders above it.
    const std::string& Folder(const std::vector<std::string>& elements, std::size_t count) {
        std::string key;
        const std::string* spelled = &root_;
        for (std::size_t i = 0; i < count; ++i) {
            // Looked up by the wanted name below the parent's final key, while Place keeps the
            // name really given. A folder that had to be numbered is thus found again by its old
            // name, and "GAMES" after "Games" is the same folder, spelled as first met.
            const std::string wanted = key + "/" + LowerText(elements[i]);
            auto found = folders_.find(wanted);
            if (found == folders_.end()) {
                const std::string name = Free(key, elements[i]);
                const std::string prefix = spelled->empty() ? "" : *spelled + "/";
                found = folders_.emplace(wanted, Place{key + "/" + LowerText(name), prefix + name})
                            .first;
                taken_.insert(found->second.Key);
            }
            key = found->second.Key;
            spelled = &found->second.Spelled;
        }
        // Stays valid while more folders are added, since a std::map does not move its elements.
        return *spelled;
    }

    // Folder must have been called for these elements before; at() throws for a folder it does not
    // know.
    std::string KeyOf(const std::vector<std::string>& elements, std::size_t count) {
        std::string key;
        for (std::size_t i = 0; i < count; ++i)
            key = folders_.at(key + "/" + LowerText(elements[i])).Key;
        return key;
    }

    // Marks a name without taking it: Free passes over it, File may still claim it. With A.TXT,
    // a.txt and A~2.TXT in one folder the second becomes a~3.txt, so that the third keeps its own
    // name.
    void Want(const std::string& key) { wanted_.insert(key); }

    // The leaf's own name when it is free, else the first free one with a number.
    std::string File(const std::string& parentKey, const std::string& leaf) {
        const std::string key = parentKey + "/" + LowerText(leaf);
        // The first file to ask gets the name; wanted_ is not consulted, as this file is itself
        // among those wanting it.
        if (taken_.insert(key).second) return leaf;
        return Free(parentKey, leaf);
    }

  private:
    struct Place {
        std::string Key;
        std::string Spelled;
    };

    std::string Free(const std::string& parentKey, const std::string& name) {
        const std::string plainKey = parentKey + "/" + LowerText(name);
        if (!taken_.count(plainKey) && !wanted_.count(plainKey)) {
            taken_.insert(plainKey);
            return name;
        }
        const auto dot = ExtensionDot(name);
        // Without an extension the dot is npos and the stem is the whole name.
        const std::string stem = name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        // Two hundred files of one name cost two hundred tries in all, not forty thousand.
        std::uint64_t& next = nextNumber_[plainKey];
        // A new counter starts at 0, and the first number given is 2: "a.txt" is followed by
        // "a~2.txt".
        if (next < 2) next = 2;
        for (;; ++next) {
            const std::string candidate = stem + "~" + std::to_string(next) + extension;
            const std::string key = parentKey + "/" + LowerText(candidate);
            if (taken_.count(key) || wanted_.count(key)) continue;
            taken_.insert(key);
            ++next;
            return candidate;
        }
    }

    std::string root_;
    std::set<std::string> taken_;
    std::set<std::string> wanted_;
    std::map<std::string, Place> folders_;
    std::map<std::string, std::uint64_t> nextNumber_;
};

std::string InFolder(const std::string& folder, const std::string& relative) {
    return FromPath(ToPath(folder) / ToPath(relative));
}

[[noreturn]] void RefuseLink(const std::string& name) {
    throw FileError(name, "is a symbolic link: nothing is extracted through a link");
}

// One folder below DIR, made without following a link: one met there is refused.
void MakeFolder(const std::string& name) {
    auto& files = Files();
    std::error_code error;
    // Made first and looked at only after a failure, so nothing can slip in between a look and the
    // making.
    files.CreateFolder(name, error);
    if (!error) return;
    if (error == std::errc::file_exists) {
        // Asked before Kind, so that a link is refused even where it leads to a folder. A real
        // folder that is already there is used as it is.
        if (files.IsLink(name)) RefuseLink(name);
        if (files.Kind(name) == EntryKind::Folder) return;
        throw FileError(name, "cannot create the folder: a file of that name is in the way");
    }
    throw FileError(name, "cannot create the folder (" + error.message() + ")");
}

// DIR and the folders above it, made where missing; links there are the user's own.
void MakeFolderPath(const std::string& folder) {
    auto& files = Files();
    std::filesystem::path path;
    // Each round adds one part, so "out/a/b" makes out, then out/a, then out/a/b.
    for (const auto& part : ToPath(folder)) {
        path /= part;
        const std::string name = FromPath(path);
        const EntryKind kind = files.Kind(name);
        if (kind == EntryKind::Folder) continue;
        if (kind != EntryKind::None)
            throw FileError(name, "cannot create the folder: a file of that name is in the way");
        std::error_code error;
        files.CreateFolder(name, error);
        // A folder that another program made since Kind was asked counts as made.
        if (error && !(error == std::errc::file_exists && files.Kind(name) == EntryKind::Folder))
            throw FileError(name, "cannot create the folder (" + error.message() + ")");
    }
}

void WriteWhole(const std::string& name, std::string_view bytes,
                const std::vector<std::string>& protect) {
    // Has to come before the file is opened, since a link would send the bytes to its target.
    if (Files().IsLink(name)) RefuseLink(name);
    SafeOutFile out(name, protect, Durability::Derived);
    out.Write(bytes);
    out.Commit();
}

} // namespace

std::string SafeNameElement(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name) {
        // Plain char may be signed; without the cast bytes from 0x80 up could be negative and the
        // comparisons would depend on the platform.
        const auto byte = static_cast<unsigned char>(c);
        const bool bad = byte < 0x20 || byte >= 0x7F ||
                         std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        safe += bad ? '_' : c;
    }
    if (safe.size() > MaxElement) {
        const auto dot = ExtensionDot(safe);
        const std::size_t extension = dot == std::string::npos ? 0 : safe.size() - dot;
        // The stem gives way to keep a short extension: a name of 120 characters ending in ".txt"
        // keeps its first 96 and the extension, 100 in all.
        if (extension > 0 && extension <= MaxKeptExtension)
            safe = safe.substr(0, MaxElement - extension) + safe.substr(dot);
        else
            safe.resize(MaxElement);
    }
    // Windows drops trailing dots and spaces: "a." would be "a", "." and ".." the folders.
    for (std::size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i)
        safe[i - 1] = '_';
    if (safe.empty()) safe = "_";
    // The first dot counts here, not the last: "con.tar.gz" becomes "con_.tar.gz". Without a dot
    // find gives npos, which min turns into the end of the name.
    const std::size_t stemEnd = std::min(safe.find('.'), safe.size());
    if (ReservedStem(std::string_view(safe).substr(0, stemEnd))) safe.insert(stemEnd, "_");
    return safe;
}

// Three passes over the entries: settle the folders, note the name each file wants, then hand the
// names out. Paths are relative to the image's folder, with "/" between elements, and stand at the
// index of their catalogue entry.
std::vector<std::string> ExtractionPaths(const Catalogue& catalogue) {
    std::vector<std::vector<std::string>> elements;
    elements.reserve(catalogue.Files.size());
    for (const CatalogueFile& file : catalogue.Files) {
        std::vector<std::string> path;
        if (file.Deleted) path.push_back("deleted");
        // User 0 gets no folder of its own; a deleted file of user 3 lies in deleted/user3.
        if (file.User > 0) path.push_back("user" + std::to_string(file.User));
        for (auto& element : Elements(file.Name)) path.push_back(std::move(element));
        elements.push_back(std::move(path));
    }
    NameTable names;
    for (std::size_t i = 0; i < elements.size(); ++i)
        names.Folder(elements[i], elements[i].size() - (catalogue.Files[i].Folder ? 0 : 1));
    std::vector<std::string> keys(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (catalogue.Files[i].Folder) continue;
        // Possible only now that the folders have their final keys; folder entries keep an empty
        // key, which is not read.
        keys[i] = names.KeyOf(elements[i], elements[i].size() - 1);
        names.Want(keys[i] + "/" + LowerText(elements[i].back()));
    }
    std::vector<std::string> paths(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& path = elements[i];
        if (catalogue.Files[i].Folder) {
            paths[i] = names.Folder(path, path.size());
            continue;
        }
        const std::string& parent = names.Folder(path, path.size() - 1);
        const std::string leaf = names.File(keys[i], path.back());
        paths[i] = parent.empty() ? leaf : parent + "/" + leaf;
    }
    return paths;
}

std::string ImageFolderNames::Take(std::string_view imageFile) {
    const std::string bare = ExtractFileName(imageFile);
    const std::string stem = SafeNameElement(ChangeFileExt(bare, ""));
    // After "disk.img" has taken "disk", "disk.dsk" gets "disk.dsk", and a second "disk.dsk" from
    // elsewhere "disk~2". For an image without an extension both candidates are alike and the
    // numbers follow at once.
    for (const std::string& candidate : {stem, SafeNameElement(bare)})
        if (taken_.insert(LowerText(candidate)).second) return candidate;
    for (std::uint64_t n = 2;; ++n) {
        const std::string candidate = stem + "~" + std::to_string(n);
        if (taken_.insert(LowerText(candidate)).second) return candidate;
    }
}

ExtractOptions ExtractOptionsFor(const Volume& volume, const std::string& image,
                                 const std::string& folder, ImageFolderNames& names) {
    ExtractOptions options;
    options.Folder = folder;
    options.ImageFolder = names.Take(image);
    options.Image = ExtractFileName(image);
    // The larger of the two, as an image file can be smaller than the disk it describes. A
    // negative size is raised to 0 first, or the cast would make it an enormous bound.
    options.Limit = std::max<std::uint64_t>(
        static_cast<std::uint64_t>(std::max<std::int64_t>(FileSize(image), 0)),
        volume.NominalBytes());
    options.Protect = {image};
    return options;
}

Extraction ExtractFiles(const Volume& volume, const Catalogue& catalogue,
                        const ExtractOptions& options) {
    Extraction extraction;
    // The folder the user named is made through MakeFolderPath, which accepts links; what lies
    // below goes through MakeFolder, which refuses them.
    MakeFolderPath(options.Folder);
    extraction.Folder = InFolder(options.Folder, options.ImageFolder);
    MakeFolder(extraction.Folder);

    const auto paths = ExtractionPaths(catalogue);
    const auto& entries = catalogue.Files;
    // Indexed like the catalogue, whatever order the files are written in.
    extraction.Saved.resize(entries.size());
    std::set<std::string> made;
    const auto makeFolders = [&](const std::string& path) {
        // For "a/b/c" this makes a, then a/b, then a/b/c, parents before children; `made` spares
        // folders already dealt with.
        for (std::size_t end = 0; end != std::string::npos;) {
            end = path.find('/', end + 1);
            const std::string folder = path.substr(0, end);
            if (made.insert(folder).second) MakeFolder(InFolder(extraction.Folder, folder));
        }
    };
    // The files proper go first: where the bound is met, deleted entries, whose sectors
    // may hold other files by now, are the ones left out.
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    // Round 0 takes the entries not deleted, round 1 the deleted ones, each in catalogue order.
    for (int deleted = 0; deleted < 2; ++deleted)
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Deleted == (deleted == 1)) order.push_back(i);
    for (const std::size_t i : order) {
        const CatalogueFile& file = entries[i];
        SavedFile& saved = extraction.Saved[i];
        if (file.Folder) {
            makeFolders(paths[i]);
            saved.Path = paths[i];
            continue;
        }
        std::uint64_t length = 0;
        // Summed from the pieces, so a file past the bound is passed over without being read.
        for (const FilePiece& piece : file.Pieces) length += piece.Length;
        // A subtraction, because adding length to the bytes written could wrap around; min keeps
        // the difference from falling below zero. With a bound of 1000 and 900 written, 100 bytes
        // still fit and 101 do not.
        if (length > options.Limit - std::min(options.Limit, extraction.Bytes)) {
            saved.NotWritten = "past the bound of " + std::to_string(options.Limit) +
                               " bytes for this image's files";
            ++extraction.LeftOut;
            // The loop goes on, since a smaller file further down may still fit.
            continue;
        }
        const auto slash = paths[i].rfind('/');
        if (slash != std::string::npos) makeFolders(paths[i].substr(0, slash));
        const auto bytes = FileBytes(volume, file);
        WriteWhole(InFolder(extraction.Folder, paths[i]),
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                   options.Protect);
        // Set only once the file is written. A failed write throws out of the function, and then
        // no listing is made.
        saved.Path = paths[i];
        extraction.Bytes += bytes.size();
        ++extraction.Files;
    }

    std::string text = "Image: " + options.Image + "\n";
    for (const auto& line : CatalogueLines(volume, catalogue, extraction.Saved))
        text.append(line).push_back('\n');
    WriteWhole(InFolder(extraction.Folder, std::string(ListingFileName)), text, options.Protect);
    // The ordered type keeps "image" as the first key, ahead of what the catalogue adds.
    nlohmann::ordered_json json = {{"image", options.Image}};
    json.update(CatalogueJson(volume, catalogue, extraction.Saved));
    // With the replace handler, bytes that are not UTF-8 become U+FFFD; by default dump would
    // throw on them and the JSON listing would be lost.
    WriteWhole(InFolder(extraction.Folder, std::string(ListingJsonName)),
               json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
               options.Protect);
    return extraction;
}

} // namespace common::files
