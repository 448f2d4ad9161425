// Command-line options as both programs take them: "-l", "--log", "-log",
// "--l", "--log=anything"; names are case-sensitive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

bool IsOptionArgument(std::string_view argument);
bool MatchesOption(std::string_view argument, char letter, std::string_view word);
// Any argument anywhere names the option.
bool HasOption(const std::vector<std::string>& arguments, char letter, std::string_view word);

} // namespace common
