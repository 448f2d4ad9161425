// The program's arguments as UTF-8, whatever the platform hands over: on Windows they are
// taken from the wide command line, so that any file name comes through.
#pragma once

#include <string>
#include <vector>

namespace common {

// Without the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Console output as on Linux: bytes pass unchanged (no CR added before LF on Windows), and a
// Windows console shows UTF-8 while the program runs. Output to a reader that has gone (a
// closed pipe) fails quietly, on Linux too (SIGPIPE is ignored), and the work goes on.
class ConsoleOutput {
  public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  private:
    [[maybe_unused]] unsigned previousCodePage_ = 0; // Windows only
};

} // namespace common
