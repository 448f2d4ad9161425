// Whether a header's values can describe a real CP/M disk (the rules are common's, which
// reads the disk's files by them).
#pragma once

#include "common/files/korvet.h"
#include "headwarden/disk_params.h"

namespace headwarden {

using common::files::korvet::GeometryProblems;

} // namespace headwarden
