// Writes an image the named generator of the image builder makes, making its folder first.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "common/file_layer.h"
#include "tools/imagebuilder/generators.h"

namespace sectorscope::testing {

inline void Build(const std::string& name, const std::string& kind,
                  std::map<std::string, std::string> params = {}) {
    std::filesystem::create_directories(common::ToPath(name).parent_path());
    imagebuilder::WriteFile(name,
                            imagebuilder::FindGenerator(kind)->build(imagebuilder::Params(params)));
}

} // namespace sectorscope::testing
