// Builds DSK and EDSK images into a temporary folder and drops them on a recording window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/tests/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/dsk.h"

namespace dsktest {

using Lines = std::vector<std::string>;
using Keys = std::map<std::string, std::string>;

inline std::string AsText(const imagebuilder::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string Build(bool extended, const Keys& keys) {
    const imagebuilder::Params params(keys);
    return AsText(extended ? imagebuilder::BuildEdsk(params) : imagebuilder::BuildDsk(params));
}

struct Drop {
    sectorscope::testing::RecordingWindow window;
    sectorscope::DropResult result;
    const dsktest::Lines& Report() const { return window.Lines(); }
};

// Drops `name` with the dump and log boxes as given.
inline Drop DropFile(const std::string& name, bool dump = true, bool log = true) {
    Drop drop;
    drop.window.dumpWanted = dump;
    drop.window.logWanted = log;
    drop.result = sectorscope::FormDropFiles(drop.window, {name});
    return drop;
}

// The sector data the builder put into sector j of position g.
inline std::string SectorData(const Keys& keys, int g, int j, std::size_t size) {
    return AsText(imagebuilder::DskSectorData(imagebuilder::Params(keys), g, j, size));
}

inline bool Contains(const Lines& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

} // namespace dsktest
