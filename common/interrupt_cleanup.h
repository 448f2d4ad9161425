// A console tool that is interrupted (SIGINT, SIGTERM, SIGHUP; on Windows the console's
// control events) removes the temporaries it is writing and then ends as the signal or
// event would have ended it.
#pragma once

#include <string>

namespace common {

// Called once at the start of each console tool. Signals that are ignored stay ignored.
void RemoveTemporariesOnInterrupt();

// The disk file system keeps its open temporaries here. A full table or an overlong name
// leaves a temporary unwatched; the next run that writes its target removes it then.
void WatchTemporaryPath(const std::string& name, bool watched);

} // namespace common
