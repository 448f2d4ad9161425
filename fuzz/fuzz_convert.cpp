// Any bytes analysed as an image and converted to each target: a target written must be
// read back by the analysis to its end with as many sectors as the plan gave it, never a
// file the analysis cannot follow.
#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/convert/convert.h"
#include "sectorscope/dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char* const names[] = {"input.fdi", "input.td0", "input.dsk", "input.td0"};
    const fuzzing::Run run;
    const std::string path = fuzzing::WriteInput(names[data[0] & 3], data + 1, size - 1);
    fuzzing::Window window;
    window.sectorDataWanted = true;
    const auto source = sectorscope::FormDropFiles(window, {path});
    for (const auto& target : sectorscope::convert::Targets()) {
        const std::string out = fuzzing::PathOf("output" + std::string(target.Extension));
        const auto result = sectorscope::convert::ConvertDrop(path, source, target.Kind, out);
        if (result.Written.empty() == result.Refused.empty()) __builtin_trap();
        if (result.Written.empty() || target.Kind == sectorscope::convert::Target::Raw) continue;
        fuzzing::Window backWindow;
        const auto back = sectorscope::FormDropFiles(backWindow, {out});
        if (back.Outcome != sectorscope::DropOutcome::Handled || !back.Disk.Complete())
            __builtin_trap();
        std::uint64_t lost = 0;
        for (const auto& loss : result.Lost)
            if (loss.Kind == sectorscope::convert::LossKind::RepeatedTrack ||
                (loss.Kind == sectorscope::convert::LossKind::NoIdField &&
                 target.Kind == sectorscope::convert::Target::Fdi))
                lost += loss.Count;
        if (back.Disk.Sectors().size() + lost != source.Disk.Sectors().size()) __builtin_trap();
    }
    return 0;
}
