// Builds DSK and EDSK images into a temporary folder and drops them on a recording window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/testing/as_text.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/testing/drop.h"
#include "tools/imagebuilder/dsk.h"

namespace dsktest {

using Lines = std::vector<std::string>;
using Keys = std::map<std::string, std::string>;

using common::testing::AsText;

inline std::string Build(bool extended, const Keys& keys) {
    const imagebuilder::Params params(keys);
    return AsText(extended ? imagebuilder::BuildEdsk(params) : imagebuilder::BuildDsk(params));
}

using sectorscope::testing::Drop;
using sectorscope::testing::DropFile;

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
