#include "console.h"

#include "options.h"

namespace common {

ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& arguments,
                                       const std::vector<ConsoleOption>& options) {
    ConsoleArguments parsed;
    parsed.optionSet.assign(options.size(), false);
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        if (optionsEnded || !IsOptionArgument(argument)) {
            parsed.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        bool known = false;
        for (std::size_t i = 0; i < options.size(); ++i)
            if (MatchesOption(argument, options[i].letter, options[i].word)) {
                parsed.optionSet[i] = true;
                known = true;
            }
        if (MatchesOption(argument, 'h', "help")) {
            parsed.help = true;
            known = true;
        } else if (argument == "--version") {
            parsed.version = true;
            known = true;
        }
        if (!known && parsed.unknownOption.empty()) parsed.unknownOption = argument;
    }
    return parsed;
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.put('\n');
    }
}

} // namespace common
