#include "convert.h"

#include "carry.h"
#include "common/file_layer.h"
#include "sectorscope/report/analysis_frame.h"
#include "writers.h"

namespace sectorscope::convert {

Converted Convert(const DiskModel& disk, Target target, std::uint64_t limit) {
    Converted converted;
    if (!disk.HasData()) {
        converted.Refused = disk.DataMissingReason().empty() ? "the analysis kept no sector data"
                                                             : disk.DataMissingReason();
        return converted;
    }
    const Plan plan = PlanFor(target, disk, limit);
    if (!plan.Refused.empty()) {
        converted.Refused = plan.Refused;
        return converted;
    }
    switch (target) {
    case Target::Edsk:
        converted.Image = WriteEdsk(plan, disk);
        break;
    case Target::Fdi:
        converted.Image = WriteFdi(plan, disk);
        break;
    case Target::Raw:
        converted.Image = WriteRaw(plan, disk);
        break;
    }
    converted.Lost = plan.Lost;
    return converted;
}

std::string TargetNameBeside(const std::string& source, Target target) {
    return common::ChangeFileExt(source, InfoOf(target).Extension);
}

namespace {

// Why the drop's disk is not converted; empty when it is.
std::string NotConvertible(const DropResult& drop) {
    if (drop.Format == "log") return "a saved report is rebuilt, not converted";
    switch (drop.Outcome) {
    case DropOutcome::Ignored:
        return "not read: " + drop.Detail;
    case DropOutcome::Failed:
        return "the analysis failed: " + drop.Detail;
    case DropOutcome::Stopped:
        return drop.Format.empty() ? "not a disk image (" + drop.Detail + ")"
                                   : "the analysis stopped: " + drop.Detail;
    case DropOutcome::Handled:
        break;
    }
    if (!drop.Disk.Begun()) return "not a disk image";
    if (!drop.Disk.Complete()) return "the analysis did not reach the image's end";
    return {};
}

} // namespace

ConversionResult ConvertDrop(const std::string& source, const DropResult& drop, Target target,
                             const std::string& targetName,
                             const std::function<void()>& beforeWriting) {
    ConversionResult result;
    result.Kind = target;
    result.Refused = NotConvertible(drop);
    if (!result.Refused.empty()) return result;
    if (targetName == source || common::SameFile(targetName, source)) {
        result.Refused = TargetIsSource;
        return result;
    }
    Converted converted = Convert(drop.Disk, target,
                                  OutputLimit(std::max<std::int64_t>(common::FileSize(source), 0)));
    if (!converted.Refused.empty()) {
        result.Refused = std::move(converted.Refused);
        return result;
    }
    if (beforeWriting) beforeWriting();
    // What can be made again from its source need not wait for the medium.
    common::SafeOutFile out(targetName, {source}, common::Durability::Derived);
    out.Write(converted.Image);
    if (out.CommitKeepingBackup()) result.Backup = common::BackupName(targetName);
    result.Written = targetName;
    result.Lost = std::move(converted.Lost);
    for (const auto& loss : result.Lost)
        result.Shown.push_back({loss.Kind, loss.Count, LossText(loss, target),
                                FirstPlaces(loss, drop.Disk), LossLine(loss, target, drop.Disk)});
    return result;
}

} // namespace sectorscope::convert
