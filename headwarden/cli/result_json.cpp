#include "result_json.h"

#include <nlohmann/json.hpp>

#include "common/console.h"

namespace headwarden {

using nlohmann::ordered_json;

namespace {

struct OutcomeShown {
    std::string_view Word;
    int Status;
};

OutcomeShown Shown(DropOutcome outcome) {
    switch (outcome) {
    case DropOutcome::ChecksumRight:
        return {"ok", common::ExitOk};
    case DropOutcome::ChecksumWrong:
        return {"checksum_wrong", common::ExitStopped};
    case DropOutcome::Ignored:
        return {"ignored", common::ExitStopped};
    case DropOutcome::Failed:
        break;
    }
    return {"error", common::ExitFileError};
}

ordered_json ParamsJson(const DiskParams& p) {
    return {{"len", p.len}, {"den", p.den}, {"sec", p.sec}, {"trk", p.trk}, {"spt", p.spt},
            {"bsh", p.bsh}, {"blm", p.blm}, {"exm", p.exm}, {"dsm", p.dsm}, {"drm", p.drm},
            {"al", p.al},   {"cks", p.cks}, {"off", p.off}};
}

ordered_json DerivedJson(const DiskParams& p) {
    return {{"SecSize", SecSize(p)},
            {"TrkNum", TrkNum(p)},
            {"BlockSize", BlockSize(p)},
            {"ExtentSize", ExtentSize(p)}};
}

} // namespace

int ExitStatusOf(const DropResult& result) {
    return Shown(result.Outcome).Status;
}

ordered_json JsonOf(const std::string& file, const DropResult& result) {
    const auto checksum = result.ChecksumRight
                              ? ordered_json(*result.ChecksumRight ? "right" : "wrong")
                              : ordered_json(nullptr);
    const bool ignored = result.Outcome == DropOutcome::Ignored;
    const bool failed = result.Outcome == DropOutcome::Failed;
    return {
        {"file", file},
        {"outcome", Shown(result.Outcome).Word},
        {"status", ExitStatusOf(result)},
        {"checksum", checksum},
        {"fdi", result.InsideFdi},
        {"params", result.Params ? ParamsJson(*result.Params) : nullptr},
        {"derived", result.Params ? DerivedJson(*result.Params) : nullptr},
        {"reason", ignored ? ordered_json(result.Detail) : nullptr},
        {"error", failed ? ordered_json(result.Detail) : nullptr},
        {"written", result.Written},
        {"backup", result.Backup.empty() ? ordered_json(nullptr) : ordered_json(result.Backup)},
    };
}

} // namespace headwarden
