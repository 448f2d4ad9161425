// Runs a program through the shell and captures its output, for end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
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
    common::testing::DiskFolder capture;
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

// The programs that cannot be found, separated by spaces; empty when all are there.
inline std::string MissingPrograms(std::initializer_list<std::string> names) {
    std::string missing;
    for (const auto& name : names)
        if (!ProgramAvailable(name)) missing += (missing.empty() ? "" : " ") + name;
    return missing;
}

} // namespace common::testing

// A test that compares with programs from outside the project: skipped when
// one is missing, failed instead when REQUIRE_PEERS is set (as CI sets it).
// `package` names where the programs come from.
#define REQUIRE_PEER_PROGRAMS(package, ...)                                                        \
    do {                                                                                           \
        const std::string missingPeers = ::common::testing::MissingPrograms({__VA_ARGS__});        \
        if (!missingPeers.empty()) {                                                               \
            if (::common::testing::PeersRequired())                                                \
                FAIL() << missingPeers << " required (" << package << ")";                         \
            GTEST_SKIP() << missingPeers << " not installed (" << package << ")";                  \
        }                                                                                          \
    } while (0)

// A test on a real sample image kept beside the project (../shared/fixtures), with the
// disk in use: skipped when the file is missing, failed instead when REQUIRE_PEERS is set.
#define REQUIRE_SAMPLE_FILE(path)                                                                  \
    do {                                                                                           \
        if (!::common::FileExists(path)) {                                                         \
            if (::common::testing::PeersRequired())                                                \
                FAIL() << "no real sample image at " << (path) << " (REQUIRE_PEERS is set)";       \
            GTEST_SKIP() << "no real sample image at " << (path);                                  \
        }                                                                                          \
    } while (0)
