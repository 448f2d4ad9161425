// Saving files from a window's list: one file where the user chooses, or all of them as the
// console's extraction writes them (the same names, the same safety, the same files.txt). Both
// programs' windows in both toolkits save through here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "catalogue.h"
#include "extract.h"

namespace common::files {

// What is asked before a damaged or incomplete file is saved, naming what is missing; empty
// for an intact one.
std::string SaveQuestion(const Volume& volume, const CatalogueFile& file);
// Before all are saved: how many are not whole; empty when every one is.
std::string SaveAllQuestion(const Catalogue& catalogue);

// The name extraction gives the file, without the folders above it.
std::string SuggestedName(const Catalogue& catalogue, std::size_t file);

// The file's bytes as extraction writes them (what the image holds, missing bytes as zeros)
// into `target` through the safe output layer: never through a link, never over `image`.
// Throws FileError.
void SaveFile(const Volume& volume, const CatalogueFile& file, const std::string& target,
              const std::string& image);

// Every file into FOLDER/IMAGE-NAME/ with files.txt and files.json, as sectorscope-cli
// --extract FOLDER writes the files of `image`. Throws FileError.
Extraction SaveAllFiles(const Volume& volume, const Catalogue& catalogue, const std::string& folder,
                        const std::string& image);
// "12 files (34567 bytes) saved into FOLDER/IMAGE-NAME", and what was left out.
std::string SavedAllText(const Extraction& extraction);

// What saving asks of the user: a window's dialogs, or a test's answers.
struct SaveDialogs {
    // The file to save to, offered `suggested`; empty: cancelled.
    std::function<std::string(const std::string& suggested)> ChooseFile;
    // The folder to save all files into; empty: cancelled.
    std::function<std::string()> ChooseFolder;
    // A question before something damaged is saved.
    std::function<bool(const std::string& question)> Confirm;
    // What became of it, or the error that ended it.
    std::function<void(bool error, const std::string& text)> Tell;
};

// "Save file...": the question a damaged file asks, the place, the file written, an error told.
void SaveWithDialogs(const Volume& volume, const Catalogue& catalogue, std::size_t file,
                     const std::string& image, const SaveDialogs& dialogs);
// "Save all files...": the question when some are damaged, the folder, the files written, and
// what became of them told.
void SaveAllWithDialogs(const Volume& volume, const Catalogue& catalogue, const std::string& image,
                        const SaveDialogs& dialogs);

} // namespace common::files
