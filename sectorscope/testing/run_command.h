#pragma once

#include "common/tests/run_command.h"

namespace sectorscope::testing {

using common::testing::CommandResult;
using common::testing::PeersRequired;
using common::testing::ProgramAvailable;
using common::testing::RunCommand;
using common::testing::ShellQuote;

} // namespace sectorscope::testing
