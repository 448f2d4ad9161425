// The file layer on real Win32: wide-character names, reads in blocks, the atomic
// replace, backups, and temporaries that their writers hold or nobody holds.
// Run in an empty folder; prints each failed check and exits 1 when there was one.
//
//   file_layer_check       the checks
//   file_layer_check hold  a child process: writes a temporary and waits to be ended
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

std::vector<std::string> TemporariesIn(const std::string& folder) {
    auto names = DiskFileSystem().List(folder);
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".tmp"); });
    return names;
}

// In a folder of its own: each folder is looked through once, at its first output. A
// temporary is held by its writer's open handle; its name's process id tells nothing.
void RemovesTemporariesNobodyHolds() {
    CreateDirectoryW(L"stale", nullptr);
    const std::string target = "stale/disk.xdi";
    const auto writer = StartChild(L"hold");
    std::vector<std::string> held;
    for (int tries = 0; tries < 1000 && held.empty(); ++tries) {
        Sleep(10);
        held = TemporariesIn("stale");
    }
    Check(held.size() == 1, "the writer's temporary is there");
    const auto abandoned = TemporaryName(target, writer.dwProcessId, 0x77);
    Plant(abandoned, "left behind");
    WriteText(target, "dump");
    Check(!FileExists(abandoned), "a temporary nobody holds is removed, its id a live process's");
    Check(TemporariesIn("stale") == held, "the temporary its writer holds is kept");
    TerminateProcess(writer.hProcess, 0);
    WaitForSingleObject(writer.hProcess, 10'000);
    CloseHandle(writer.hThread);
    CloseHandle(writer.hProcess);
    WriteText(target, "dump again");
    Check(TemporariesIn("stale").empty(), "held no more once its writer is gone");
    const auto names = DiskFileSystem().List("stale");
    Check(std::find(names.begin(), names.end(), ".outputs.lock") == names.end(),
          "the folder's lock goes with its last holder");
}

// A child that writes the target in the folder "stale" and waits to be ended.
void HoldTemporary() {
    auto* out = new SafeOutFile("stale/disk.xdi");
    out->Write("being written");
    Sleep(60'000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::string(argv[1]) == "hold") HoldTemporary();
        return 0;
    }
    try {
        ReadsAndWritesWideNames();
        ReplacesAndKeepsBackups();
        RemovesTemporariesNobodyHolds();
    } catch (const std::exception& error) {
        std::printf("FAIL: %s\n", error.what());
        ++failures;
    }
    std::printf(failures ? "%d failed\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
