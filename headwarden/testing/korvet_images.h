// Korvet images for the tests, made by the image-building tool.
#pragma once

#include <map>
#include <string>

#include "common/testing/as_text.h"
#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/korvet.h"

namespace headwarden::testing {

using common::testing::AsText;

// The default 800 KB Korvet header, as a 32-byte file unless size= says otherwise.
inline std::string KorvetImage(std::map<std::string, std::string> params = {}) {
    params.emplace("size", "32");
    return AsText(imagebuilder::BuildKorvet(imagebuilder::Params(std::move(params))));
}

inline std::string KorvetFdi(std::map<std::string, std::string> params = {}) {
    params.emplace("size", "32");
    return AsText(imagebuilder::BuildKorvetFdi(imagebuilder::Params(std::move(params))));
}

// The report lines of the default header.
inline std::vector<std::string> DefaultReport() {
    return {"len: #03",      "den: #01",         "sec: #0005",         "trk: #0050",
            "----------",    "spt: #0028",       "bsh: #04",           "blm: #0F",
            "exm: #00",      "dsm: #018A",       "drm: #007F",         "al:  #00C0",
            "cks: #0020",    "off: #0002",       "----------",         "SecSize: #0400",
            "TrkNum: #00A0", "BlockSize: #0800", "ExtentSize: #004000"};
}

} // namespace headwarden::testing
