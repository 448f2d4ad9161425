// What --version prints, the same for the four programs on both systems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// "PROGRAM VERSION", followed by " (git REVISION)" when the build came from a git checkout.
std::string VersionText(std::string_view program);

// The windows answer --version before they open; "--" ends the options, as in the console tools.
bool AsksForVersion(const std::vector<std::string>& arguments);

// Prints VersionText and a line end on standard output. A Win32 window has no console of its
// own: it writes to its parent's, or to a message box when it has none. Returns the exit status.
int PrintVersion(std::string_view program);

// A window's command line asking only for words: --version, or --help as the only
// argument, answered on standard output before any window or display is needed.
// Returns the exit status, or -1 when the window is to start.
int AnswerWithoutWindow(const std::vector<std::string>& arguments, std::string_view program,
                        std::string_view usage);

} // namespace common
