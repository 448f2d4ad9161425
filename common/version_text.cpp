#include "version_text.h"

#include <algorithm>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif
// Set by the build for this file alone, so that a new revision compiles nothing else.
#ifndef SOURCE_REVISION
#define SOURCE_REVISION ""
#endif

namespace common {

std::string VersionText(std::string_view program) {
    std::string text(program);
    text += ' ';
    text += PROJECT_VERSION;
    if (const std::string_view revision = SOURCE_REVISION; !revision.empty()) {
        text += " (git ";
        text += revision;
        text += ')';
    }
    return text;
}

bool AsksForVersion(const std::vector<std::string>& arguments) {
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    return std::find(arguments.begin(), end, "--version") != end;
}

int PrintVersion(std::string_view program) {
    const std::string line = VersionText(program) + '\n';
#ifdef _WIN32
    // A redirection hands the window a standard output; a console it must open itself.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE console = INVALID_HANDLE_VALUE;
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        out = console;
    }
    DWORD written = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        const std::wstring wide(line.begin(), line.end()); // the text is ASCII
        MessageBoxW(nullptr, wide.c_str(), L"Version", MB_OK | MB_ICONINFORMATION);
    }
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
#else
    std::cout << line << std::flush;
#endif
    return 0;
}

int AnswerWithoutWindow(const std::vector<std::string>& arguments, std::string_view program,
                        std::string_view usage) {
    if (AsksForVersion(arguments)) return PrintVersion(program);
    if (arguments.size() != 1 || arguments.front() != "--help") return -1;
    std::cout << usage << std::flush;
    return 0;
}

} // namespace common
