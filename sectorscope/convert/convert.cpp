/*
 * Carries out a conversion: Prepare makes the plan or a refusal, and WriteTarget sends the planned
 * bytes to a sink. Convert collects them in memory, while ConvertDrop first checks the analysis
 * and the target name, then writes through a safe output file and turns the losses into text. In
 * both, the plan is finished before the first byte is written, so a refusal leaves no output
 * behind.
 */
#include "convert.h"

#include <algorithm>

#include "carry.h"
#include "common/file_layer.h"
#include "sector_bytes.h"
#include "sectorscope/report/analysis_frame.h"
#include "writers.h"

namespace sectorscope::convert {

// Has to choose by target just as WriteTarget does, since Convert reserves its buffer by this
// size.
std::uint64_t TargetSize(Target target, const Plan& plan) {
    switch (target) {
    case Target::Edsk:
        return EdskSize(plan);
    case Target::Fdi:
        return FdiSize(plan);
    case Target::Raw:
        break;
    }
    return DataSize(plan);
}

void WriteTarget(Target target, const Plan& plan, const DiskModel& disk, ByteSink& out) {
    switch (target) {
    case Target::Edsk:
        return WriteEdsk(plan, disk, out);
    case Target::Fdi:
        return WriteFdi(plan, disk, out);
    case Target::Raw:
        break;
    }
    WriteRaw(plan, disk, out);
}

namespace {

// The plan, or the reason the disk cannot be converted at all in Refused.
Plan Prepare(const DiskModel& disk, Target target, std::uint64_t limit) {
    // Asked before planning, because without kept data every sector would count as empty and be
    // planned as a loss.
    if (!disk.HasData()) {
        Plan refused;
        refused.Refused = disk.DataMissingReason().empty() ? "the analysis kept no sector data"
                                                           : disk.DataMissingReason();
        return refused;
    }
    return PlanFor(target, disk, limit);
}

// Bytes straight into the target file, as they are made.
class FileSink final : public ByteSink {
  public:
    explicit FileSink(common::SafeOutFile& file) : file_(file) {}
    void Put(std::span<const std::uint8_t> bytes) override {
        file_.Write(bytes.data(), bytes.size());
    }
    void Zeros(std::uint64_t count) override { file_.WriteZeros(count); }

  private:
    // Only a reference, so the file must outlive the sink.
    common::SafeOutFile& file_;
};

} // namespace

Converted Convert(const DiskModel& disk, Target target, std::uint64_t limit) {
    Converted converted;
    Plan plan = Prepare(disk, target, limit);
    if (!plan.Refused.empty()) {
        converted.Refused = std::move(plan.Refused);
        return converted;
    }
    converted.Image.reserve(static_cast<std::size_t>(TargetSize(target, plan)));
    MemorySink sink(converted.Image);
    WriteTarget(target, plan, disk, sink);
    // Moved only after WriteTarget, which still reads the plan.
    converted.Lost = std::move(plan.Lost);
    return converted;
}

std::string TargetNameBeside(const std::string& source, Target target) {
    // A source that already has the target's extension gives its own name back, which ConvertDrop
    // then refuses.
    return common::ChangeFileExt(source, InfoOf(target).Extension);
}

namespace {

// Why the drop's disk is not converted; empty when it is.
std::string NotConvertible(const DropResult& drop) {
    // Tested before the outcome, so a saved report gets this reason however its analysis ended.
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
    // A handled drop may still have no disk or only part of one, and a partial model would be
    // written as if it were whole.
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
    // Equal names settle it at once; SameFile is asked for names that are spelled differently.
    // This comes before anything is opened for writing.
    if (targetName == source || common::SameFile(targetName, source)) {
        result.Refused = TargetIsSource;
        return result;
    }
    // A negative file size counts as 0 when the limit is worked out.
    Plan plan = Prepare(drop.Disk, target,
                        OutputLimit(std::max<std::int64_t>(common::FileSize(source), 0)));
    if (!plan.Refused.empty()) {
        result.Refused = std::move(plan.Refused);
        return result;
    }
    // Runs only after every refusal has been ruled out, and before the file is opened, since its
    // folder may not exist yet. An empty function is skipped, as calling it would throw.
    if (beforeWriting) beforeWriting();
    {
        // What can be made again from its source need not wait for the medium.
        common::SafeOutFile out(targetName, {source}, common::Durability::Derived);
        FileSink sink(out);
        WriteTarget(target, plan, drop.Disk, sink);
        if (out.CommitKeepingBackup()) result.Backup = common::BackupName(targetName);
    }
    // Set after the commit, so an error thrown while writing never yields a result that names a
    // file.
    result.Written = targetName;
    result.Lost = std::move(plan.Lost);
    for (const auto& loss : result.Lost)
        result.Shown.push_back({loss.Kind, loss.Count, LossText(loss, target),
                                FirstPlaces(loss, drop.Disk), LossLine(loss, target, drop.Disk)});
    return result;
}

} // namespace sectorscope::convert
