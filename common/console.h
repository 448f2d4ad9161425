// Pieces shared by the console tools: argument parsing and report printing.
#pragma once

#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report_text.h"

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

void PrintLines(std::ostream& out, const ReportBuffer& lines);
void PrintLines(std::ostream& out, const std::vector<std::string>& lines);

// Answers --help and --version, and refuses unknown options or a missing file.
// Returns the status to exit with, or -1 when the files are to be handled.
int HandleConsoleBasics(const ConsoleArguments& parsed, const std::string& program,
                        const std::string& version, void (*printUsage)(std::ostream&));

// Prints each file's report, after a "==> FILE <==" line (as head does) when there are several.
class ReportPrinter {
  public:
    ReportPrinter(std::ostream& out, bool several) : out_(out), several_(several) {}
    void Print(const std::string& file, const ReportBuffer& lines);

  private:
    std::ostream& out_;
    bool several_;
    bool first_ = true;
};

// Exit statuses of the console tools, combined as the worst one met.
enum ExitStatus : int { ExitOk = 0, ExitStopped = 1, ExitFileError = 2, ExitUsage = 64 };
inline int WorseExit(int a, int b) {
    return a > b ? a : b;
}

} // namespace common
