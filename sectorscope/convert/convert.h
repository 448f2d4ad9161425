// Conversion of an analysed disk to another format: the model and its sector data
// (never the report or the dump) give each target's bytes and the account of what
// the target cannot carry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loss.h"
#include "sectorscope/drop_context.h"
#include "targets.h"

namespace sectorscope::convert {

struct Converted {
    // Not empty: nothing was made, and why.
    std::string Refused;
    std::vector<std::uint8_t> Image;
    std::vector<Loss> Lost;
};

// The disk in the target's bytes, at most `limit` of them.
Converted Convert(const DiskModel& disk, Target target, std::uint64_t limit);

// One kind of loss as it is told: its line, and its parts for JSON.
struct LossShown {
    LossKind Kind = LossKind::NoData;
    std::uint64_t Count = 0;
    std::string Text;
    std::vector<std::string> First;
    std::string Line;
};

struct ConversionResult {
    Target Kind = Target::Edsk;
    // The file written; empty when nothing was.
    std::string Written;
    // Where a different file of the target's name was kept; empty when none was.
    std::string Backup;
    // Why nothing was written; empty when the target was.
    std::string Refused;
    // The file error that ended the writing, as the shell caught it; empty when none did.
    std::string Error;
    std::vector<Loss> Lost;
    std::vector<LossShown> Shown;

    bool SomethingLost() const { return !Lost.empty(); }
};

// The name beside the source: its extension replaced by the target's.
std::string TargetNameBeside(const std::string& source, Target target);

// The refusal when the target would be the image being read.
inline constexpr std::string_view TargetIsSource = "the target is the image being read";

// Converts the disk of an analysis of `source` that ran to its end, and writes it as
// `targetName` through the safe output layer: never over the source, an existing different
// file of that name kept as its backup. An analysis that stopped, a saved report, a disk
// without its sector data or one the target cannot take is refused with the reason.
// `beforeWriting` runs once the target is made, before it is written (the folders it goes
// in). File-layer errors are thrown.
ConversionResult ConvertDrop(const std::string& source, const DropResult& drop, Target target,
                             const std::string& targetName,
                             const std::function<void()>& beforeWriting = {});

} // namespace sectorscope::convert
