// The CP/M disk parameters of a Korvet header, as the reader keeps them.
#pragma once

#include "common/files/korvet.h"

namespace headwarden {

using common::files::korvet::DiskParams;

} // namespace headwarden
