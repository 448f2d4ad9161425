// Runs a program through the shell and captures its output, for end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/testing/temp_folder.h"

namespace common::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A command's output as its lines, each without its line end.
inline std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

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

// The tool runs with its standard output a pipe whose reader takes `lines`
// lines (none: the pipe is closed before the tool starts) and goes away.
// Returns the wait status; `pipeSize` is the pipe's capacity.
inline int RunWithReaderGone(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder, int lines, long& pipeSize) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    pipeSize = fcntl(ends[0], F_GETPIPE_SZ);
    if (lines == 0) close(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
        // As a shell starts it: SIGPIPE at its default, whatever the test runner set.
        signal(SIGPIPE, SIG_DFL);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        // The reader's end stays only with the reader: its close must break the pipe.
        if (lines > 0) close(ends[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);
    if (lines > 0) {
        char c = 0;
        for (int seen = 0; seen < lines && read(ends[0], &c, 1) == 1;)
            if (c == '\n') ++seen;
        close(ends[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The tool runs in `folder` with its standard output opened on `output` (a file, a device
// made by the test), whose size is bounded to `sizeLimit` bytes when that is not 0: a write
// past it fails (EFBIG) as one on a full disk does. Standard error, a pipe that no bound
// touches, is kept in `err`. Returns the exit status, -1 when the tool did not exit.
inline int RunWithOutputTo(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::string& output, long sizeLimit,
                           std::string& err) {
    int errPipe[2];
    if (pipe(errPipe) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(errPipe[0]);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(errPipe[1], STDERR_FILENO) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        if (sizeLimit > 0) {
            // The signal, ignored, stays ignored in the program: the write fails instead.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    err.clear();
    char buffer[4096];
    for (ssize_t got; (got = read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(got));
    close(errPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
