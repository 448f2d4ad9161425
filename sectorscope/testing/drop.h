// Drops one file on a recording window with the dump and log boxes as given; the window
// stays with the result, for its report and what it was asked.
#pragma once

#include <string>
#include <vector>

#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"

namespace sectorscope::testing {

struct Drop {
    RecordingWindow window;
    DropResult result;
    const std::vector<std::string>& Report() const { return window.Lines(); }
};

inline Drop DropFile(const std::string& name, bool dump = true, bool log = true) {
    Drop drop;
    drop.window.dumpWanted = dump;
    drop.window.logWanted = log;
    drop.result = FormDropFiles(drop.window, {name});
    return drop;
}

} // namespace sectorscope::testing
