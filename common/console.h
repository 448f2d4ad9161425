// Pieces shared by the console tools: argument parsing and report printing.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct ConsoleOption {
    char letter;
    std::string word;
};

struct ConsoleArguments {
    std::vector<bool> optionSet; // parallel to the options asked for
    std::vector<std::string> files;
    bool help = false;
    bool version = false;
    std::string unknownOption; // non-empty: a usage error
};

// Options may stand anywhere; "--" ends them; a lone "-" is a file name.
ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& arguments,
                                       const std::vector<ConsoleOption>& options);

void PrintLines(std::ostream& out, const std::vector<std::string>& lines);

// Exit statuses of the console tools, combined as the worst one met.
enum ExitStatus : int { ExitOk = 0, ExitStopped = 1, ExitFileError = 2, ExitUsage = 64 };
inline int WorseExit(int a, int b) {
    return a > b ? a : b;
}

} // namespace common
