// A stand-in for the companion program: the window tree the transfer looks for, with thirteen
// edit fields whose texts are written to a file when the program is closed.
//
//   kalinor_standin MODE TEXTS READY
//
// MODE: normal; owned (the main window has an owner); differ (group frame B has no caption);
// refuse (A3 does not take a text); twice (two complete forms: the texts of the one lower in
// z-order come first, those of the other follow prefixed by "upper "). READY is written once the
// windows exist.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Form {
    HWND window = nullptr;
    HWND edits[13] = {};
};

Form g_forms[2];
int g_formCount = 0;
const char* g_textsFile = nullptr;
WNDPROC g_editProc = nullptr;

void WriteFormTexts(std::FILE* out, const Form& form, const char* prefix) {
    for (int i = 0; i < 13; ++i) {
        char text[64] = {};
        GetWindowTextA(form.edits[i], text, sizeof text);
        std::fprintf(out, "%s%c%d=%s\n", prefix, i < 9 ? 'A' : 'B', i < 9 ? i + 1 : i - 8, text);
    }
}

bool IsBelow(HWND lower, HWND upper) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == lower) return true;
    }
    return false;
}

void WriteTexts() {
    std::FILE* out = std::fopen(g_textsFile, "w");
    if (out == nullptr) return;
    if (g_formCount == 1) {
        WriteFormTexts(out, g_forms[0], "");
    } else {
        const int lower = IsBelow(g_forms[1].window, g_forms[0].window) ? 1 : 0;
        WriteFormTexts(out, g_forms[lower], "");
        WriteFormTexts(out, g_forms[1 - lower], "upper ");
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

void BuildForm(HWND main, const char* groupBText) {
    Form& f = g_forms[g_formCount++];
    f.window = Make("Window", "CP/M disk parameters", WS_OVERLAPPEDWINDOW | WS_VISIBLE, main, 40,
                    40, 420, 520);
    HWND panel = Child("Window", "", f.window, 0);
    HWND frame = Child("Button", "Parameters", panel, 0, BS_GROUPBOX);
    HWND inner = Child("Window", "", frame, 16);
    HWND groupA = Child("Button", "DPB", inner, 0, BS_GROUPBOX);
    for (int i = 0; i < 9; ++i) f.edits[i] = Child("Edit", "", groupA, 16 + 22 * i, WS_BORDER);
    HWND groupB = Child("Button", groupBText, inner, 220, BS_GROUPBOX);
    for (int i = 0; i < 4; ++i) f.edits[9 + i] = Child("Edit", "", groupB, 16 + 22 * i, WS_BORDER);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: kalinor_standin normal|owned|differ|refuse|twice TEXTS READY\n");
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
    BuildForm(main, mode == "differ" ? "" : "DPH");
    if (mode == "twice") BuildForm(main, "DPH");
    if (mode == "refuse") {
        g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            g_forms[0].edits[2], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingEditProc)));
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
