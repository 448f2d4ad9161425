// Looks at a running Win32 window of this project from outside, as the Wine tests need it.
//
//   window_probe report sectorscope|headwarden TEXT   the report view's text into TEXT (UTF-8);
//                                                      prints where the caret is; closes
//   window_probe transfer MESSAGE                      headwarden's button: prints its state,
//                                                      clicks it when enabled, writes the box's
//                                                      text into MESSAGE; closes
//
// Each waits for the program's window to show (its start-up work is done by then), at most a
// minute; exit status 0 when all went as described, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/win32/shell_kit.h"
#include "headwarden/winapp/control_ids.h"
#include "sectorscope/win32/control_ids.h"

namespace {

// Only the sleeps are counted, 60000 / 20 = 3000 of them, so the real wait can run somewhat
// longer.
constexpr int WaitMilliseconds = 60000;
constexpr int PollMilliseconds = 20;

// Asks before it sleeps, so a window already there is returned at once; null means the time ran
// out.
template <typename Find> HWND WaitFor(Find find) {
    for (int waited = 0; waited < WaitMilliseconds; waited += PollMilliseconds) {
        if (HWND window = find()) return window;
        Sleep(PollMilliseconds);
    }
    return nullptr;
}

HWND WaitForMainWindow(const wchar_t* className) {
    return WaitFor([className]() -> HWND {
        HWND window = FindWindowW(className, nullptr);
        // A window that exists but is still hidden counts as not found, so the polling goes on
        // until it shows.
        return window != nullptr && IsWindowVisible(window) ? window : nullptr;
    });
}

// Sends the messages itself because GetWindowTextW can't read a control in another process. The
// buffer has one place more for the terminating null, which resize cuts off again: length 5 reads
// into 6 and ends as 5.
std::wstring Text(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool WriteUtf8(const char* file, const std::wstring& text) {
    // Binary mode keeps the view's CR LF as it is; text mode would write CR CR LF.
    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr) return false;
    const std::string bytes = common::win32::Utf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    return std::fclose(out) == 0;
}

// Passed through the enumeration's LPARAM: owner goes in, box comes back and stays null when
// nothing matched.
struct BoxSearch {
    HWND owner;
    HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<BoxSearch*>(search);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // #32770 is the system's dialog class, which message boxes share with other programs' dialogs,
    // so the owner decides whether the box belongs to the watched window.
    if (std::wstring_view(className) == L"#32770" && GetWindow(window, GW_OWNER) == wanted->owner &&
        IsWindowVisible(window)) {
        wanted->box = window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindBoxText(HWND child, LPARAM text) {
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    auto* found = reinterpret_cast<std::wstring*>(text);
    // The first static control with text wins. One without text, such as an icon's, leaves found
    // empty, so the next child is tried.
    if (_wcsicmp(className, L"Static") == 0 && found->empty()) *found = Text(child);
    return TRUE;
}

// Any name other than sectorscope is taken as headwarden.
int Report(const std::wstring& program, const char* file) {
    const bool sectorscope = program == L"sectorscope";
    HWND main = WaitForMainWindow(sectorscope ? sectorscope::win32::WindowClass
                                              : headwarden::winapp::WindowClass);
    if (main == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    HWND memo = GetDlgItem(main, sectorscope ? static_cast<int>(sectorscope::win32::IdMemo1)
                                             : static_cast<int>(headwarden::winapp::IdMemo1));
    const std::wstring text = Text(memo);
    DWORD start = 0, end = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Both ends must lie behind the last character: for 120 characters 120 and 120 give yes, while
    // a selection of the whole text, 0 and 120, gives no.
    std::printf("caret at end: %s\n", start == text.size() && end == text.size() ? "yes" : "no");
    std::printf("scrolled: %s\n",
                SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0) > 0 ? "yes" : "no");
    const bool written = WriteUtf8(file, text);
    // Posted once everything has been read from the view, and also when the file couldn't be
    // written.
    PostMessageW(main, WM_CLOSE, 0, 0);
    return written ? 0 : 1;
}

int Transfer(const char* file) {
    HWND main = WaitForMainWindow(headwarden::winapp::WindowClass);
    if (main == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    HWND button = GetDlgItem(main, headwarden::winapp::IdButtonCopy2Kalinor);
    const bool enabled = IsWindowEnabled(button);
    std::printf("button: %s %s\n", IsWindowVisible(button) ? "visible" : "hidden",
                enabled ? "enabled" : "disabled");
    // A disabled button is a valid outcome: the status stays 0 and no message file is written.
    int status = 0;
    if (enabled) {
        // Posted: the click waits in its box until this probe closes it.
        PostMessageW(button, BM_CLICK, 0, 0);
        // The box appears some time after the posted click, so it is polled for, with a wait limit
        // of its own.
        HWND box = WaitFor([main]() -> HWND {
            BoxSearch search{main};
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
            return search.box;
        });
        std::wstring text;
        if (box != nullptr) {
            EnumChildWindows(box, FindBoxText, reinterpret_cast<LPARAM>(&text));
            // Answers the box as its OK button would. The text has to be read before this, since
            // the box goes away with the answer.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        // Fails when no box came or its text couldn't be written; the main window is told to close
        // either way.
        status = box != nullptr && WriteUtf8(file, text) ? 0 : 1;
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "report" && argc == 4) {
        const std::string program = argv[2];
        // Widening byte by byte is enough here, as the name is only compared with an ASCII word.
        return Report(std::wstring(program.begin(), program.end()), argv[3]);
    }
    if (command == "transfer" && argc == 3) return Transfer(argv[2]);
    std::fprintf(stderr, "usage: window_probe report sectorscope|headwarden TEXT | "
                         "transfer MESSAGE\n");
    // Wrong arguments get a status of their own, apart from the 0 and 1 that the commands return.
    return 64;
}
