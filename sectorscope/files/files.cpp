/*
 * Turns an analysed disk into the volume that the file system readers work on, then asks those
 * readers for a catalogue. VolumeOf walks the model's tracks, copies the sector ids and has
 * TroubleOf translate the condition flags. ReadCatalogue takes such a volume and stops at the
 * first reader that answers, unless the options name a diskdef.
 */
#include "files.h"

#include "cpm_disks.h"
#include "fat12.h"
#include "trdos.h"

namespace sectorscope::files {

namespace {

// The flags add up: a sector with both CrcError and DeletedData gets both trouble bits, and zero
// means none of the five was set.
std::uint8_t TroubleOf(const DiskSector& sector) {
    std::uint8_t trouble = 0;
    if (sector.Has(CrcError)) trouble |= common::files::TroubleCrc;
    if (sector.Has(DeletedData)) trouble |= common::files::TroubleDeleted;
    if (sector.Has(DataShort)) trouble |= common::files::TroubleShort;
    if (sector.Has(DataAbsent)) trouble |= common::files::TroubleNoData;
    if (sector.Has(NoIdField)) trouble |= common::files::TroubleNoId;
    return trouble;
}

} // namespace

common::files::Volume VolumeOf(const DiskModel& disk) {
    common::files::Volume volume;
    const auto& sectors = disk.Sectors();
    volume.Reserve(disk.Tracks().size(), sectors.size());
    for (const DiskTrack& track : disk.Tracks()) {
        volume.AddTrack(track.Cylinder, track.Head);
        // A track is a run in the flat sector list: FirstSector 18 with SectorCount 9 covers
        // indexes 18 to 26.
        for (std::size_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i) {
            const DiskSector& s = sectors[i];
            common::files::VolumeSector sector;
            sector.C = s.C;
            sector.H = s.H;
            sector.R = s.R;
            sector.N = s.N;
            sector.Trouble = TroubleOf(s);
            // The model and the volume each have their own mark for "no line", so it is
            // translated, not copied.
            sector.Line = s.Line == NoLine ? common::files::NoReportLine : s.Line;
            sector.Data = disk.DataOf(i);
            volume.AddSector(sector);
        }
    }
    return volume;
}

common::files::Catalogue ReadCatalogue(const common::files::Volume& volume,
                                       const FileOptions& options) {
    // The user's word overrides what the disk seems to be.
    if (!options.DiskdefName.empty())
        return ReadDiskdefDisk(volume, options.DiskdefsFile, options.DiskdefName);
    // Each file system's reader is asked in turn, the most particular signature first.
    if (auto catalogue = ReadTrdos(volume)) return std::move(*catalogue);
    if (auto catalogue = ReadFat12(volume)) return std::move(*catalogue);
    if (auto catalogue = ReadKorvetDisk(volume)) return std::move(*catalogue);
    if (auto catalogue = ReadPlus3Disk(volume)) return std::move(*catalogue);
    if (auto catalogue = ReadAmstradDisk(volume)) return std::move(*catalogue);
    return {};
}

} // namespace sectorscope::files
