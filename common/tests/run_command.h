// Runs a program through the shell and captures its output, for end-to-end tests.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "temp_folder.h"

namespace common::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// `folder` non-empty: run there.
inline CommandResult RunCommand(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& folder = {}) {
    common::testing::TempFolder capture;
    std::string command = folder.empty() ? "" : "cd " + ShellQuote(folder) + " && ";
    command += ShellQuote(program);
    for (const auto& argument : arguments) command += " " + ShellQuote(argument);
    command += " >" + ShellQuote(capture.File("out")) + " 2>" + ShellQuote(capture.File("err"));
    const int raw = std::system(command.c_str());
    CommandResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = common::testing::ReadBytes(capture.File("out"));
    result.err = common::testing::ReadBytes(capture.File("err"));
    return result;
}

inline bool ProgramAvailable(const std::string& name) {
    return std::system(("command -v " + ShellQuote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool PeersRequired() {
    return std::getenv("REQUIRE_PEERS") != nullptr;
}

} // namespace common::testing
