/*
 * Reads the file catalogue off an analysed disk, extracts its files when a folder is given, and
 * turns the outcome into printed lines, JSON and an exit status. Read fills an ImageFiles in
 * stages: a reason when the disk has no data, else volume, catalogue and extraction in that order.
 * The output methods only look at those fields, so what they show depends on how far Read came. An
 * exception from the catalogue or the extraction ends as text in Error rather than reaching the
 * caller.
 */
#include "image_files.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/file_layer.h"
#include "common/shown_name.h"
#include "sectorscope/files/cpm_disks.h"

namespace sectorscope::cli {

using nlohmann::ordered_json;

std::vector<std::string> ImageFiles::Lines() const {
    // With a reason set, Read never filled the volume or catalogue, so the reason is the whole
    // block.
    if (!NotRead.empty()) return {"No files read: " + common::ShownName(NotRead)};
    auto lines = common::files::CatalogueLines(
        Volume, Catalogue, Extracted ? Extraction.Saved : std::vector<common::files::SavedFile>{});
    if (Extracted) {
        std::string line = "Extracted into " + common::ShownName(Extraction.Folder) + ": " +
                           std::to_string(Extraction.Files) +
                           (Extraction.Files == 1 ? " file, " : " files, ") +
                           std::to_string(Extraction.Bytes) + " bytes";
        // Added only when something was left out; the same count makes ExitStatus return its
        // stopped code.
        if (Extraction.LeftOut > 0)
            line += "; " + std::to_string(Extraction.LeftOut) + " not written";
        lines.push_back(std::move(line));
    }
    return lines;
}

ordered_json ImageFiles::Json() const {
    ordered_json json = common::files::CatalogueJson(
        Volume, Catalogue, Extracted ? Extraction.Saved : std::vector<common::files::SavedFile>{});
    // Empty strings become null, so these keys are present for every image and a reader can test
    // them without looking at the text.
    json["not_read"] = NotRead.empty() ? ordered_json(nullptr) : ordered_json(NotRead);
    json["extracted"] = Extracted ? ordered_json(Extraction.Folder) : ordered_json(nullptr);
    json["error"] = Error.empty() ? ordered_json(nullptr) : ordered_json(Error);
    return json;
}

int ImageFiles::ExitStatus() const {
    // An error outranks files left out.
    if (!Error.empty()) return common::ExitFileError;
    return Extracted && Extraction.LeftOut > 0 ? common::ExitStopped : common::ExitOk;
}

std::string DiskdefProblem(const std::string& diskdefs, const std::string& name) {
    // Returns before `diskdefs` is used, so a diskdefs file without a name goes unchecked here.
    if (name.empty()) return {};
    try {
        // An empty disk: the file is found, parsed and the definition checked, nothing read.
        files::ReadDiskdefDisk(common::files::Volume{}, diskdefs, name);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

ImageFiles ImageFilesReader::Read(const std::string& file, const DropResult& result) {
    ImageFiles found;
    const DiskModel& disk = result.Disk;
    if (!disk.HasData()) {
        if (!disk.DataMissingReason().empty())
            found.NotRead = disk.DataMissingReason();
        else if (result.Format == "log")
            found.NotRead = "a rebuild reads no file system: name the image it wrote";
        else if (result.Outcome == DropOutcome::Failed)
            found.NotRead = "the image could not be read";
        // Anything else was no disk image: nothing recognised on it.
        return found;
    }
    // Stored in the result before the catalogue is read, because the catalogue and the extraction
    // both work from this volume.
    found.Volume = files::VolumeOf(disk);
    try {
        found.Catalogue = files::ReadCatalogue(found.Volume, wanted_.Options);
        // An unrecognised file system is no error: the catalogue goes back as it is, without
        // extraction.
        if (wanted_.ExtractFolder.empty() || !found.Catalogue.Recognised()) return found;
        // `folders_` belongs to the reader and is handed to each extraction, so its state carries
        // over from one image to the next.
        found.Extraction = common::files::ExtractFiles(
            found.Volume, found.Catalogue,
            common::files::ExtractOptionsFor(found.Volume, file, wanted_.ExtractFolder, folders_));
        // Set only once ExtractFiles has returned. If it throws, the catalogue already read stays
        // in the result beside Error, and Extracted remains false.
        found.Extracted = true;
    } catch (const std::exception& error) {
        // A diskdefs file that cannot be read, a link in the way of the extraction.
        found.Error = error.what();
    }
    return found;
}

} // namespace sectorscope::cli
