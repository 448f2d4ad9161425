/*
 * Sorts arguments into options and file names by their text alone, with "--" as the end of the
 * options.
 */
#include "options.h"

namespace common {

// A lone "-" is too short to be an option, so FileArgument can return it as the file.
bool IsOptionArgument(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

bool MatchesOption(std::string_view argument, char letter, std::string_view word) {
    if (!IsOptionArgument(argument)) return false;
    std::string_view name;
    if (argument.starts_with("--")) {
        name = argument.substr(2);
        // Without an '=' find gives npos and substr keeps the whole name; "--log=a=b" is cut to
        // "log".
        name = name.substr(0, name.find('='));
    } else {
        name = argument.substr(1);
    }
    return name == std::string_view(&letter, 1) || name == word;
}

bool HasOption(const std::vector<std::string>& arguments, char letter, std::string_view word) {
    for (const auto& argument : arguments) {
        if (argument == "--") break;
        if (MatchesOption(argument, letter, word)) return true;
    }
    return false;
}

std::optional<std::string> FileArgument(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            if (i + 1 < arguments.size()) return arguments[i + 1];
            break;
        }
        if (!IsOptionArgument(arguments[i])) return arguments[i];
    }
    return std::nullopt;
}

} // namespace common
