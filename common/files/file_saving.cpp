// TEMPORARY until the extraction lands
#include "file_saving.h"
#include "common/file_layer.h"
#include <algorithm>
namespace common::files {
std::string SaveQuestion(const Volume&, const CatalogueFile& file) {
    if (file.Judgement == Verdict::Intact) return {};
    return file.Name + " is damaged. Save it?";
}
std::string SaveAllQuestion(const Catalogue&) {
    return {};
}
std::string SuggestedName(const Catalogue& catalogue, std::size_t file) {
    return catalogue.Files[file].Name;
}
void SaveFile(const Volume& volume, const CatalogueFile& file, const std::string& target,
              const std::string& image) {
    SafeOutFile out(target, {image}, Durability::Derived);
    out.Write(FileBytes(volume, file));
    out.Commit();
}
Extraction SaveAllFiles(const Volume&, const Catalogue&, const std::string& folder,
                        const std::string&) {
    throw FileError(folder, "not yet");
}
std::string SavedAllText(const Extraction&) {
    return {};
}
} // namespace common::files
namespace common::files {
void SaveWithDialogs(const Volume& volume, const Catalogue& catalogue, std::size_t file,
                     const std::string& image, const SaveDialogs& dialogs) {
    if (file >= catalogue.Files.size() || catalogue.Files[file].Folder) return;
    const CatalogueFile& entry = catalogue.Files[file];
    const std::string question = SaveQuestion(volume, entry);
    if (!question.empty() && !dialogs.Confirm(question)) return;
    const std::string target = dialogs.ChooseFile(SuggestedName(catalogue, file));
    if (target.empty()) return;
    try {
        SaveFile(volume, entry, target, image);
    } catch (const FileError& error) {
        dialogs.Tell(true, error.what());
    }
}

void SaveAllWithDialogs(const Volume& volume, const Catalogue& catalogue, const std::string& image,
                        const SaveDialogs& dialogs) {
    const auto& files = catalogue.Files;
    if (std::none_of(files.begin(), files.end(), [](const auto& f) { return !f.Folder; })) return;
    const std::string question = SaveAllQuestion(catalogue);
    if (!question.empty() && !dialogs.Confirm(question)) return;
    const std::string folder = dialogs.ChooseFolder();
    if (folder.empty()) return;
    try {
        dialogs.Tell(false, SavedAllText(SaveAllFiles(volume, catalogue, folder, image)));
    } catch (const FileError& error) {
        dialogs.Tell(true, error.what());
    }
}
} // namespace common::files
