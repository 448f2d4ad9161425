// The program's arguments as UTF-8, whatever the platform hands over: on Windows they are
// taken from the wide command line, so that any file name comes through.
#pragma once

#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Without the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Console output as on Linux: bytes pass unchanged (no CR added before LF on Windows), and a
// Windows console shows UTF-8 while the program runs. Output to a reader that has gone (a
// closed pipe) fails quietly, on Linux too (SIGPIPE is ignored), and the work goes on; any
// other failed write to standard output (a full disk) stops the output too, and Finish says
// so. std::cout writes through it while it lives.
class ConsoleOutput {
  public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Writes out what standard output holds. When a write to it failed other than for a
    // reader gone, says so on standard error as `program` and returns the worse of `status`
    // and 2 (WorseExit); otherwise `status`.
    int Finish(int status, std::string_view program);

  private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::streambuf* previous_ = nullptr;
    [[maybe_unused]] unsigned previousCodePage_ = 0; // Windows only
};

} // namespace common
