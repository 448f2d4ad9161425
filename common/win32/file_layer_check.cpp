// The file layer on real Win32: wide-character names, reads in blocks, the atomic
// replace, backups, and temporaries of processes that are gone or still running.
// Run in an empty folder; prints each failed check and exits 1 when there was one.
//
//   file_layer_check            the checks
//   file_layer_check exit|wait  a child process: ends at once, or waits to be ended
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/file_layer.h"

using namespace common;

namespace {

int failures = 0;

void Check(bool passed, const std::string& what) {
    if (passed) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

void WriteText(const std::string& name, const std::string& text) {
    SafeOutFile out(name);
    out.Write(text);
    out.Commit();
}

std::string ReadText(const std::string& name) {
    const auto bytes = InFile(name).ReadAll();
    return std::string(bytes.begin(), bytes.end());
}

bool HasTemporary() {
    const auto names = DiskFileSystem().List(".");
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.ends_with(".tmp"); });
}

// A copy of this program as a child process ("exit" or "wait").
PROCESS_INFORMATION StartChild(const wchar_t* mode) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + mode;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        std::printf("FAIL: cannot start a child (%lu)\n", GetLastError());
    return process;
}

void ReadsAndWritesWideNames() {
    const std::string name = "\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.img"; // Cyrillic
    std::string content(600'001, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7) ^ (i >> 9));
    WriteText(name, content);
    Check(FileExists(name) && FileSize(name) == std::int64_t(content.size()), "wide name written");
    Check(ReadText(name) == content, "read back whole");
    InFile in(name);
    for (const std::int64_t at : {262'143, 10, 599'990, 300'000}) {
        in.Seek(at);
        char got[8] = {};
        const std::size_t count = in.Read(got, sizeof got);
        Check(std::string(got, count) == content.substr(static_cast<std::size_t>(at),
                                                        std::min<std::size_t>(8, count)) &&
                  count == std::min<std::size_t>(8, content.size() - static_cast<std::size_t>(at)),
              "read at " + std::to_string(at));
    }
    Check(SameFile(name, name) && !SameFile(name, "."), "same file");
    Check(IgnoreReason(".", 1, "an image") == "is a folder", "a folder is passed over");
    try {
        SafeOutFile refused(name, {name});
        Check(false, "the file being read is refused");
    } catch (const FileError&) {
    }
}

void ReplacesAndKeepsBackups() {
    const std::string target = "disk.fdi";
    WriteText(target, "old");
    WriteText(target, "new");
    Check(ReadText(target) == "new", "replaced");
    SafeOutFile out(target);
    out.Write("newer");
    Check(out.CommitKeepingBackup(), "a differing target is kept");
    Check(ReadText(target) == "newer" && ReadText(BackupName(target)) == "new", "backup holds it");
    Check(!HasTemporary(), "no temporary after commits");
}

// Planted as another program would, without the file layer: an output through it
// would have the folder looked through before the test is ready.
void Plant(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// In a folder of its own: each folder is looked through once, at its first output.
void RemovesTemporariesOfGoneProcessesOnly() {
    CreateDirectoryW(L"stale", nullptr);
    const std::string target = "stale/disk.xdi";
    const auto ended = StartChild(L"exit");
    WaitForSingleObject(ended.hProcess, 10'000);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);
    const auto running = StartChild(L"wait");
    const auto gone = TemporaryName(target, ended.dwProcessId, 1);
    const auto live = TemporaryName(target, running.dwProcessId, 1);
    Plant(gone, "left behind");
    Plant(live, "being written");
    WriteText(target, "dump");
    Check(!FileExists(gone), "temporary of a gone process removed");
    Check(FileExists(live), "temporary of a running process kept");
    TerminateProcess(running.hProcess, 0);
    WaitForSingleObject(running.hProcess, 10'000);
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::string(argv[1]) == "wait") Sleep(60'000);
        return 0;
    }
    try {
        ReadsAndWritesWideNames();
        ReplacesAndKeepsBackups();
        RemovesTemporariesOfGoneProcessesOnly();
    } catch (const std::exception& error) {
        std::printf("FAIL: %s\n", error.what());
        ++failures;
    }
    std::printf(failures ? "%d failed\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
