// A drop's result as one JSON object, for headwarden-cli --json.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "headwarden/header_reader.h"

namespace headwarden {

// The exit status the file alone would give.
int ExitStatusOf(const DropResult& result);

nlohmann::ordered_json JsonOf(const std::string& file, const DropResult& result);

} // namespace headwarden
