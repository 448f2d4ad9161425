// The files of a catalogue written out: every one into DIR/IMAGE-NAME/ through the safe
// output layer, under names both Linux and Windows take, with files.txt and files.json
// saying what each is and whether the disk's damage hit it. Nothing lands outside DIR:
// names cannot climb out, and a link met below DIR is refused, never followed.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "listing.h"

namespace common::files {

// One element of a path as both systems take it: controls, bytes above 0x7F and
// <>:"/\|?* become "_", so do trailing dots and spaces; an empty name is "_"; a name
// Windows keeps for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, with
// any extension) gets "_" after its stem; a long one is cut to a length both take.
std::string SafeNameElement(std::string_view name);

// Where each entry of the catalogue goes, below the image's folder, parallel to its files:
// CP/M users other than 0 in "userN/", deleted entries in "deleted/", FAT folders as
// folders; every element made safe. Names alike but for letter case, or alike once made
// safe, get "~2", "~3" ... before their extension, the first keeping its name; no file
// takes a folder's name, nor "files.txt" or "files.json" beside them.
std::vector<std::string> ExtractionPaths(const Catalogue& catalogue);

// The folders of the images extracted in one run: an image's bare name (without its
// extension), made safe; where an earlier image of the run took it (letter case aside), its
// name with the extension; then the bare name with "~2", "~3" ...
class ImageFolderNames {
  public:
    std::string Take(std::string_view imageFile);

  private:
    std::set<std::string> taken_;
};

struct ExtractOptions {
    // DIR: made when missing, with the folders above it.
    std::string Folder;
    // IMAGE-NAME, one element (see ImageFolderNames).
    std::string ImageFolder;
    // The image's name as files.txt and files.json give it.
    std::string Image;
    // The files' bytes written at most; files past it are listed as not written.
    std::uint64_t Limit = 0;
    // Files never to be replaced (the image being read).
    std::vector<std::string> Protect;
};

// The options of extracting `image`'s volume into `folder`: its folder taken from `names`, the
// image protected, and the bytes bounded by the larger of the image's size and the disk's,
// since files proper never hold more than the disk.
ExtractOptions ExtractOptionsFor(const Volume& volume, const std::string& image,
                                 const std::string& folder, ImageFolderNames& names);

struct Extraction {
    // DIR/IMAGE-NAME.
    std::string Folder;
    // Parallel to the catalogue's files.
    std::vector<SavedFile> Saved;
    std::uint64_t Files = 0;
    std::uint64_t Bytes = 0;
    // Files left out at the bound.
    std::uint64_t LeftOut = 0;
};

inline constexpr std::string_view ListingFileName = "files.txt";
inline constexpr std::string_view ListingJsonName = "files.json";

// Writes every file of the catalogue, damaged and incomplete ones with what the image holds
// (missing bytes as zeros), and the folders; files proper first, deleted entries last.
// Throws FileError: a link or a file where a folder goes, a folder that cannot be made, a
// write that fails.
Extraction ExtractFiles(const Volume& volume, const Catalogue& catalogue,
                        const ExtractOptions& options);

} // namespace common::files
