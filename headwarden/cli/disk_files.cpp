#include "disk_files.h"

#include <algorithm>
#include <span>

#include "common/file_layer.h"
#include "common/files/korvet.h"
#include "headwarden/fdi_volume.h"

namespace headwarden {

namespace {

common::files::Volume PlainVolume(std::span<const std::uint8_t> bytes, const DiskParams& params) {
    common::files::Volume volume;
    const auto layout = common::files::korvet::LayoutOf(params);
    // Values that describe no disk give an empty volume; the catalogue says why.
    if (!layout) return volume;
    // The tracks the image holds, as far as it goes: a sector past its end is not in the
    // image (its files are incomplete), one it ends in is short.
    std::uint64_t at = 0;
    for (std::uint32_t c = 0; c < params.trk && at < bytes.size(); ++c)
        for (std::uint32_t h = 0; h < layout->Heads && at < bytes.size(); ++h) {
            volume.AddTrack(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(h));
            for (std::uint32_t s = 0; s < layout->SectorsPerTrack && at < bytes.size(); ++s) {
                common::files::VolumeSector sector;
                sector.C = static_cast<std::uint8_t>(c);
                sector.H = static_cast<std::uint8_t>(h);
                sector.R = static_cast<std::uint8_t>(1 + s);
                sector.N = params.len;
                const auto length = std::min<std::uint64_t>(layout->SectorSize, bytes.size() - at);
                sector.Data = bytes.subspan(at, length);
                if (length < layout->SectorSize) sector.Trouble = common::files::TroubleShort;
                at += length;
                volume.AddSector(sector);
            }
        }
    return volume;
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

} // namespace headwarden
