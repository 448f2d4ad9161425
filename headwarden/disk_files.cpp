#include "disk_files.h"

#include <algorithm>
#include <span>

#include "common/file_layer.h"
#include "common/files/korvet.h"
#include "headwarden/fdi_volume.h"

namespace headwarden {

namespace {

common::files::Volume PlainVolume(std::span<const std::uint8_t> bytes, const DiskParams& params) {
    const auto layout = common::files::korvet::LayoutOf(params);
    // Values that describe no disk give an empty volume; the catalogue says why.
    if (!layout) return {};
    return common::files::RawVolume(bytes, layout->Cylinders, layout->Heads,
                                    layout->SectorsPerTrack, params.len);
}

} // namespace

DiskFiles::DiskFiles(const std::string& fileName, const DiskParams& params, bool insideFdi) {
    common::InFile file(fileName);
    if (file.Size() > MaxDiskFileBytes)
        throw common::FileError(fileName, "too large to read its files (" +
                                              std::to_string(file.Size()) + " bytes)");
    bytes_ = file.ReadAll();
    std::span<const std::uint8_t> bytes(bytes_);
    if (insideFdi) {
        if (auto volume = FdiVolume(bytes)) {
            volume_ = std::move(*volume);
        } else {
            // Track headers that do not hold together: the data area as a plain image.
            const std::size_t start = bytes.size() >= 12 ? (bytes[10] | bytes[11] << 8) : 0;
            volume_ = PlainVolume(bytes.subspan(std::min(start, bytes.size())), params);
        }
    } else {
        volume_ = PlainVolume(bytes, params);
    }
    catalogue_ = common::files::korvet::ReadDisk(volume_, params);
}

DropFiles ReadDropFiles(const std::string& fileName, const DropResult& result) {
    DropFiles found;
    if (result.Outcome == DropOutcome::Ignored) return found;
    // A log that could not be saved afterwards leaves the header read.
    if (result.Params) {
        try {
            found.Disk = std::make_unique<DiskFiles>(fileName, *result.Params, result.InsideFdi);
        } catch (const common::FileError& error) {
            found.Note = std::string("No files read: ") + error.what();
        }
    } else if (result.ChecksumRight == false) {
        found.Note = "No files read: the header's checksum is wrong.";
    } else {
        found.Note = "No files read: " + result.Detail;
    }
    return found;
}

} // namespace headwarden
