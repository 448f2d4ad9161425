// A window saves through the console's extraction, so that a file saved by hand and one that
// sectorscope-cli --extract wrote have the same name and the same bytes.
#include "file_saving.h"

#include <algorithm>

#include "common/file_layer.h"
#include "listing.h"

namespace common::files {

namespace {

std::string Plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// The text starts with the name, adds the deleted remark when it applies, and adds a comma with
// VerdictText when the verdict is not intact, so an entry that is both gets both parts. A deleted
// entry is asked about even when its verdict is intact.
std::string SaveQuestion(const Volume& volume, const CatalogueFile& file) {
    if (file.Judgement == Verdict::Intact && !file.Deleted) return {};
    std::string question = file.Name + (file.Deleted ? " is a deleted entry" : "") +
                           (file.Judgement == Verdict::Intact ? "" : ", ") +
                           (file.Judgement == Verdict::Intact ? "" : VerdictText(volume, file));
    return question + ".\nIt is saved with what the image holds, missing bytes as zeros. Save it?";
}

std::string SaveAllQuestion(const Catalogue& catalogue) {
    std::uint64_t files = 0, notWhole = 0;
    for (const auto& file : catalogue.Files) {
        // Folders enter neither count, while deleted entries enter both when they are not intact.
        // With 10 files of which 3 are not intact, the question opens with "3 files of 10".
        if (file.Folder) continue;
        ++files;
        if (file.Judgement != Verdict::Intact) ++notWhole;
    }
    if (notWhole == 0) return {};
    return Plural(notWhole, "file", "files") + " of " + std::to_string(files) +
           " are damaged or incomplete: they are saved with what the image holds, missing bytes "
           "as zeros, and files.txt names what each lacks. Save all?";
}

std::string SuggestedName(const Catalogue& catalogue, std::size_t file) {
    // The paths are made for the whole catalogue and one is picked by its index in
    // catalogue.Files. An index past the end makes at() throw std::out_of_range, which is no
    // FileError.
    const std::string path = ExtractionPaths(catalogue).at(file);
    const auto slash = path.rfind('/');
    // "DOCS/A.TXT" becomes "A.TXT"; a path without a slash is the name already.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SaveFile(const Volume& volume, const CatalogueFile& file, const std::string& target,
              const std::string& image) {
    SafeOutFile out(target, {image}, Durability::Derived);
    out.Write(FileBytes(volume, file));
    // Commit comes last, so an exception from FileBytes or Write leaves it uncalled.
    out.Commit();
}

Extraction SaveAllFiles(const Volume& volume, const Catalogue& catalogue, const std::string& folder,
                        const std::string& image) {
    // A new object for each call, so nothing in it carries over from one save to the next.
    ImageFolderNames names;
    return ExtractFiles(volume, catalogue, ExtractOptionsFor(volume, image, folder, names));
}

std::string SavedAllText(const Extraction& extraction) {
    std::string text = Plural(extraction.Files, "file", "files") + " (" +
                       std::to_string(extraction.Bytes) + " bytes) saved into " + extraction.Folder;
    if (extraction.LeftOut > 0)
        text += "; " + Plural(extraction.LeftOut, "file", "files") +
                " not written: together they claim more than the disk holds";
    return text;
}

void SaveWithDialogs(const Volume& volume, const Catalogue& catalogue, std::size_t file,
                     const std::string& image, const SaveDialogs& dialogs) {
    // The range test must stay in front, as operator[] does not check the index.
    if (file >= catalogue.Files.size() || catalogue.Files[file].Folder) return;
    const CatalogueFile& entry = catalogue.Files[file];
    const std::string question = SaveQuestion(volume, entry);
    if (!question.empty() && !dialogs.Confirm(question)) return;
    const std::string target = dialogs.ChooseFile(SuggestedName(catalogue, file));
    if (target.empty()) return;
    // Only a FileError is told to the user; other exceptions pass to the caller. A save that
    // succeeds tells nothing.
    try {
        SaveFile(volume, entry, target, image);
    } catch (const FileError& error) {
        dialogs.Tell(true, error.what());
    }
}

void SaveAllWithDialogs(const Volume& volume, const Catalogue& catalogue, const std::string& image,
                        const SaveDialogs& dialogs) {
    const auto& files = catalogue.Files;
    // none_of is also true for an empty list, so a catalogue with no entries or with folders alone
    // ends here before any dialog opens.
    if (std::none_of(files.begin(), files.end(), [](const auto& f) { return !f.Folder; })) return;
    const std::string question = SaveAllQuestion(catalogue);
    if (!question.empty() && !dialogs.Confirm(question)) return;
    const std::string folder = dialogs.ChooseFolder();
    if (folder.empty()) return;
    try {
        // The files are written while the argument is evaluated, so Tell reports success only
        // after SaveAllFiles has returned.
        dialogs.Tell(false, SavedAllText(SaveAllFiles(volume, catalogue, folder, image)));
    } catch (const FileError& error) {
        dialogs.Tell(true, error.what());
    }
}

} // namespace common::files
