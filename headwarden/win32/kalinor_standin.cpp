// A stand-in for the companion program: the window tree the transfer looks for, with thirteen
// edit fields whose texts are written to a file when the program is closed.
//
//   kalinor_standin MODE TEXTS READY
//
// MODE: normal; owned (the main window has an owner); differ (group frame B has no caption);
// refuse (A3 does not take a text). READY is written once the windows exist.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HWND g_edits[13];
const char* g_textsFile = nullptr;
WNDPROC g_editProc = nullptr;

void WriteTexts() {
    std::FILE* out = std::fopen(g_textsFile, "w");
    if (out == nullptr) return;
    for (int i = 0; i < 13; ++i) {
        char text[64] = {};
        GetWindowTextA(g_edits[i], text, sizeof text);
        std::fprintf(out, "%c%d=%s\n", i < 9 ? 'A' : 'B', i < 9 ? i + 1 : i - 8, text);
    }
    std::fclose(out);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        WriteTexts();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK RefusingEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) return 0;
    return CallWindowProcA(g_editProc, window, message, wParam, lParam);
}

HWND Make(const char* className, const char* text, DWORD style, HWND parent, int x, int y, int w,
          int h) {
    HWND window = CreateWindowExA(0, className, text, style, x, y, w, h, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "CreateWindowEx %s failed: %lu\n", className, GetLastError());
        ExitProcess(3);
    }
    return window;
}

HWND Child(const char* className, const char* text, HWND parent, int y, DWORD style = 0) {
    return Make(className, text, WS_CHILD | WS_VISIBLE | style, parent, 8, y, 200, 200);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kalinor_standin normal|owned|differ|refuse TEXTS READY\n");
        return 64;
    }
    const std::string mode = argv[1];
    g_textsFile = argv[2];

    WNDCLASSA frameClass = {};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = GetModuleHandleA(nullptr);
    frameClass.lpszClassName = "Window";
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    if (RegisterClassA(&frameClass) == 0) return 3;

    HWND launcher = nullptr;
    if (mode == "owned") {
        launcher = Make("Window", "Launcher", WS_OVERLAPPEDWINDOW, nullptr, 0, 0, 100, 100);
    }
    // A top-level window given a parent is owned by it.
    HWND main = Make("Window", "Kalinor", WS_OVERLAPPEDWINDOW, launcher, 0, 0, 100, 100);
    HWND form = Make("Window", "CP/M disk parameters", WS_OVERLAPPEDWINDOW | WS_VISIBLE, main, 40,
                     40, 420, 520);

    HWND panel = Child("Window", "", form, 0);
    HWND frame = Child("Button", "Parameters", panel, 0, BS_GROUPBOX);
    HWND inner = Child("Window", "", frame, 16);
    HWND groupA = Child("Button", "DPB", inner, 0, BS_GROUPBOX);
    for (int i = 0; i < 9; ++i) {
        g_edits[i] = Child("Edit", "", groupA, 16 + 22 * i, WS_BORDER);
    }
    HWND groupB = Child("Button", mode == "differ" ? "" : "DPH", inner, 220, BS_GROUPBOX);
    for (int i = 0; i < 4; ++i) {
        g_edits[9 + i] = Child("Edit", "", groupB, 16 + 22 * i, WS_BORDER);
    }
    if (mode == "refuse") {
        g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            g_edits[2], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingEditProc)));
    }

    std::FILE* ready = std::fopen(argv[3], "w");
    if (ready == nullptr) return 3;
    std::fputs("ready\n", ready);
    std::fclose(ready);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
