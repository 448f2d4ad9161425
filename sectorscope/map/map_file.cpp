#include "map_file.h"

#include "common/file_layer.h"
#include "disk_map.h"
#include "sectorscope/report/analysis_frame.h"

namespace sectorscope {

std::string MapFileName(const std::string& imageName) {
    return common::ChangeFileExt(imageName, ".svg");
}

void SaveMap(DropContext& context) {
    DropResult& result = context.Result;
    const DiskModel& disk = result.Disk;
    if (!disk.Begun()) return;
    if (result.Format == "log" && result.Outcome != DropOutcome::Handled) return;
    const std::string name = MapFileName(disk.ImageName());
    // Drawn again from the image at will: not worth waiting for the medium, as the log and
    // dump beside it do.
    common::SafeOutFile map(name, {context.FileName, disk.ImageName()},
                            common::Durability::Derived);
    // Bounded as it is drawn: a crafted image's map is never held whole. Not committed, the
    // part written goes with the temporary.
    if (!map::WriteSvg(
            disk, [&](std::string_view piece) { map.Write(piece); },
            OutputLimit(common::FileSize(context.FileName)))) {
        Warn(context, MapTooLarge);
        context.Result.Warnings.back().OutputNotWritten = true;
        return;
    }
    map.Commit();
    result.Written.push_back(name);
    result.Map = name;
}

} // namespace sectorscope
