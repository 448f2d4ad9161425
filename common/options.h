// Command-line options as both programs take them: "-l", "--log", "-log",
// "--l", "--log=anything"; names are case-sensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

bool IsOptionArgument(std::string_view argument);
bool MatchesOption(std::string_view argument, char letter, std::string_view word);
// Any argument before a "--" names the option.
bool HasOption(const std::vector<std::string>& arguments, char letter, std::string_view word);
// The file a window opens on: the first argument that is not an option, wherever the options
// stand; after "--", the next argument whatever it starts with.
std::optional<std::string> FileArgument(const std::vector<std::string>& arguments);

} // namespace common
