#include "files_pane_model.h"

#include "map_pane_model.h"
#include "sectorscope/files/files.h"

namespace sectorscope::map {

DiskFiles ReadDiskFiles(const DiskModel& disk, std::string_view format) {
    DiskFiles found;
    if (!disk.Begun()) return found;
    if (format == "log") {
        found.Note = "No files read: a rebuild reads no file system; drop the image it wrote.";
    } else if (!disk.HasData()) {
        found.Note = disk.DataMissingReason().empty()
                         ? "The files are read from an image dropped while this list is shown: "
                           "drop it again."
                         : "No files read: " + disk.DataMissingReason();
    } else {
        found.Volume = files::VolumeOf(disk);
        found.Catalogue = files::ReadCatalogue(found.Volume, {});
        found.Read = true;
    }
    return found;
}

std::optional<std::uint32_t> LineOfFile(const DiskModel& disk, const common::files::FileList& list,
                                        std::size_t file) {
    const std::uint32_t sector = list.LeadSector(file);
    if (sector == common::files::NoSector || sector >= disk.Sectors().size()) return std::nullopt;
    const std::uint32_t line = LineOfSector(disk, sector);
    if (line == NoLine) return std::nullopt;
    return line;
}

std::optional<std::uint32_t> SectorOfLine(const DiskModel& disk, std::uint32_t line) {
    const auto place = disk.SectorAtLine(line);
    if (!place) return std::nullopt;
    return static_cast<std::uint32_t>(place->Sector);
}

} // namespace sectorscope::map
