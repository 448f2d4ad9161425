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
    const std::string svg = map::RenderSvg(disk);
    if (svg.size() > OutputLimit(common::FileSize(context.FileName))) {
        Warn(context, MapTooLarge);
        return;
    }
    const std::string name = MapFileName(disk.ImageName());
    // Drawn again from the image at will: not worth waiting for the medium, as the log and
    // dump beside it do.
    common::SafeOutFile map(name, {context.FileName, disk.ImageName()},
                            common::Durability::Derived);
    map.Write(svg);
    map.Commit();
    result.Written.push_back(name);
    result.Map = name;
}

} // namespace sectorscope
