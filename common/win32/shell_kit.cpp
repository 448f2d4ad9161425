/*
 * Wraps the Win32 calls that the windows share: text conversion, DPI and fonts, measuring and
 * placing controls, tooltips, message boxes and choices kept in the registry. Sizes come from the
 * font a control holds, so fonts have to be set before a layout measures anything. A C++ object is
 * tied to its window through GWLP_USERDATA: MakeMainWindow stores it after creation, ObjectWindow
 * during WM_NCCREATE. The translation table is shared by the whole process, the message box hook
 * is kept per thread.
 */
#include "shell_kit.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "common/view_text.h"

namespace common::win32 {

std::wstring ShownText(std::string_view utf8) {
    const std::u16string text = common::ViewText(utf8);
    return std::wstring(text.begin(), text.end());
}

std::wstring ShownLines(std::string_view utf8) {
    std::wstring text;
    // For the last line find gives npos, which min turns into the end of the text. "a\nb" takes 0
    // to 1, then 2 to 3; after a final LF an empty last line follows.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        text += ShownText(utf8.substr(start, end - start));
        if (end == utf8.size()) return text;
        text += L"\r\n";
        start = end + 1;
    }
}

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // The first call only measures, the second fills. With an explicit length no terminator is
    // counted, so size is exactly the text's bytes.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

std::vector<std::string> TakeDroppedFiles(HDROP drop) {
    std::vector<std::string> names;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Without a buffer the call returns the length less the terminator. The next call is told
        // one more, and its terminator lands on the null that std::wstring keeps after its
        // characters.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        names.push_back(Utf8(name));
    }
    // Frees the drop's memory, so the names have to be read before this.
    DragFinish(drop);
    return names;
}

// Has to run before windows of these classes are created, the tooltips of MakeHint among them.
void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
}

bool RussianInterface() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

namespace {
// A view, not a copy: the table given to UseTranslations has to outlive the last TranslatedText
// call.
std::span<const Translation> translations;
} // namespace

void UseTranslations(std::span<const Translation> table) {
    translations = table;
}

std::wstring TranslatedText(std::string_view context, std::string_view source) {
    return ShownText(Translate(translations, context, source));
}

// Per-monitor DPI where Windows has it (10 and later), the screen's elsewhere.
int WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up once and by name, so the program still starts where user32.dll lacks the function;
    // the pointer is then null and the screen's DPI serves.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr && window != nullptr) {
        if (const UINT dpi = getDpi(window); dpi != 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int Scaled(int pixels, int dpi) {
    // MulDiv rounds to the nearest: 13 pixels at 120 DPI are 16.25, so 16.
    return MulDiv(pixels, dpi, 96);
}

void Font::Reset(HFONT font) {
    // The old font is freed at once, so controls that still hold it need a WM_SETFONT with the new
    // one straight after.
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
}

HFONT MessageFont(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    // The metrics are sized for the screen's DPI, so the height is carried from there to dpi: -12
    // on a 96 DPI screen becomes -18 at 144.
    font.lfHeight = MulDiv(font.lfHeight, dpi, WindowDpi(nullptr));
    return CreateFontIndirectW(&font);
}

HFONT ReportFont(int pixels, int dpi) {
    return CreateFontW(-Scaled(pixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       FIXED_PITCH | FF_MODERN, L"Courier New");
}

namespace {

// A DC from GetDC does not come with the control's font, so it is selected for the time measure
// runs. The former font goes back before the DC is released.
template <typename Measure> auto WithControlFont(HWND control, Measure measure) {
    HDC dc = GetDC(control);
    const HGDIOBJ before =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    const auto result = measure(dc);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return result;
}

SIZE Extent(HDC dc, std::wstring_view text) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    // Empty text measures 0 high; the font's line height in its place keeps an empty label's row
    // from collapsing.
    if (text.empty()) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    return size;
}

} // namespace

SIZE TextSize(HWND control, std::wstring_view text) {
    return WithControlFont(control, [&](HDC dc) { return Extent(dc, text); });
}

std::wstring ElidedText(HWND control, const std::wstring& text, int width) {
    // One DC serves every measurement that ElideMiddle asks for, so the font is selected only
    // once.
    return WithControlFont(control, [&](HDC dc) {
        const std::u16string wide(text.begin(), text.end());
        const auto elided = common::ElideMiddle(wide, width, [dc](std::u16string_view piece) {
            const std::wstring_view view(reinterpret_cast<const wchar_t*>(piece.data()),
                                         piece.size());
            return static_cast<int>(Extent(dc, view).cx);
        });
        return std::wstring(elided.begin(), elided.end());
    });
}

SIZE TextSize(HWND control) {
    std::wstring text(GetWindowTextLengthW(control), L'\0');
    GetWindowTextW(control, text.data(), static_cast<int>(text.size() + 1));
    return TextSize(control, text);
}

SIZE CheckBoxSize(HWND box, int dpi) {
    const SIZE text = TextSize(box);
    return {GetSystemMetrics(SM_CXMENUCHECK) + text.cx + Scaled(8, dpi),
            std::max<LONG>(text.cy, GetSystemMetrics(SM_CYMENUCHECK)) + Scaled(4, dpi)};
}

void Place(HWND control, int x, int y, int width, int height) {
    MoveWindow(control, x, y, std::max(width, 0), std::max(height, 0), TRUE);
}

int PlaceTopLabels(HWND centred, HWND corner, int clientWidth, int gap) {
    const SIZE middle = TextSize(centred);
    const SIZE right = TextSize(corner);
    Place(centred, (clientWidth - middle.cx) / 2, gap, middle.cx, middle.cy);
    Place(corner, clientWidth - gap - right.cx, gap, right.cx, right.cy);
    return gap + std::max(middle.cy, right.cy);
}

int TopLabelsWidth(HWND centred, HWND corner, int gap) {
    // The centred label leaves equal room on both sides, so the corner label and its two gaps
    // count twice. Widths 100 and 30 with a gap of 10 give 200: one ends at 150, the other starts
    // at 160.
    return TextSize(centred).cx + 2 * (TextSize(corner).cx + gap) + 2 * gap;
}

void RegisterMainWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass); // a second window finds the class there
}

HWND MakeMainWindow(const wchar_t* className, const wchar_t* title, void* owner) {
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent during creation come before this and find GWLP_USERDATA null, so the window
    // procedure has to accept that.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

HWND MakeControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                 DWORD exStyle) {
    return CreateWindowExW(exStyle, className, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

namespace {
// The tooltip knows a tool by hwnd and uId together, so adding, updating and reading all build
// them here alike. TTF_SUBCLASS lets the tooltip watch the tool's mouse messages itself, with no
// relaying from the message loop.
TTTOOLINFOW HintTool(HWND hint, HWND tool, const wchar_t* text) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<wchar_t*>(text);
    (void)hint;
    return info;
}
} // namespace

HWND MakeHint(HWND parent, HWND tool) {
    HWND hint = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    TTTOOLINFOW info = HintTool(hint, tool, L"");
    SendMessageW(hint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    return hint;
}

void SetHint(HWND hint, HWND tool, const std::wstring& text) {
    TTTOOLINFOW info = HintTool(hint, tool, text.c_str());
    SendMessageW(hint, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

std::wstring HintText(HWND hint, HWND tool) {
    // The 1024 sent in wParam is this buffer's size in characters, terminator included, so the two
    // have to change together.
    wchar_t buffer[1024] = {};
    TTTOOLINFOW info = HintTool(hint, tool, buffer);
    SendMessageW(hint, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
    return buffer;
}

SIZE WindowSizeFor(HWND window, int clientWidth, int clientHeight) {
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void CentreWindow(HWND window, HWND over) {
    RECT area{};
    if (over != nullptr) {
        GetWindowRect(over, &area);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    // A box stays on the screen even over a window partly off it.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &monitor);
    // The inner min pulls the window in from the right, then the outer max decides at the left. A
    // box 1200 wide on a work area from 0 to 1000 gives -200, then 0, so its left edge stays in
    // view.
    x = std::max<int>(monitor.rcWork.left, std::min<int>(x, monitor.rcWork.right - width));
    y = std::max<int>(monitor.rcWork.top, std::min<int>(y, monitor.rcWork.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// A hook procedure gets no argument of the caller's own, so the handle and the owner travel here.
// The hook is set for one thread and runs on it.
thread_local HHOOK boxHook = nullptr;
thread_local HWND boxOwner = nullptr;

// The box is placed as it first activates, before it is drawn.
LRESULT CALLBACK PlaceBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(box, className, 16);
        // #32770 is the system's class for dialogs, message boxes included. Unhooking at the first
        // one leaves dialogs opened later where they are.
        if (std::wstring_view(className) == L"#32770") {
            CentreWindow(box, boxOwner);
            UnhookWindowsHookEx(boxHook);
            boxHook = nullptr;
            return 0;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int CentredMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                      UINT type) {
    boxOwner = owner;
    boxHook = SetWindowsHookExW(WH_CBT, PlaceBox, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), type);
    // Still set when no box was activated, as when MessageBoxW fails; left in place it would move
    // the thread's next dialog.
    if (boxHook != nullptr) {
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    return answer;
}

int RunMessageLoop(HWND main) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and arrow keys are handled in this call, and a message it has handled must not be
        // dispatched again.
        if (IsDialogMessageW(main, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void ObjectWindow::CreateChild(HWND parent, int id, const wchar_t* className, DWORD style,
                               UINT classStyle, const wchar_t* cursor) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // A class is registered once per process, so classStyle and cursor count only on the first
    // call for a name.
    if (!GetClassInfoExW(instance, className, &known)) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, cursor);
        windowClass.lpszClassName = className;
        RegisterClassExW(&windowClass);
    }
    // WindowProc takes the last argument and sets window_ during this call, so the result is not
    // needed. style has to include WS_CHILD, which MakeControl adds but this does not.
    CreateWindowExW(WS_EX_CLIENTEDGE, className, L"", style, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
}

LRESULT CALLBACK ObjectWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<ObjectWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        object->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
    auto* object = reinterpret_cast<ObjectWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window gets: both links are cut here, and Handle does not see it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        object->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return object->Handle(message, wParam, lParam);
}

bool ReadKeptChoice(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    // A missing value, or one that is not a DWORD, fails here and reads as false.
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return false;
    return value != 0;
}

void KeepChoice(const wchar_t* key, const wchar_t* name, bool chosen) {
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = chosen ? 1 : 0;
    RegSetValueExW(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(opened);
}

int WindowHeight(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame.bottom - frame.top;
}

void SetWindowHeight(HWND window, int height) {
    if (IsZoomed(window)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // Cut first, so that the bottom less the height cannot lie above the work area. With a work
    // area from 0 to 1000, a window at 700 made 500 high moves up to 500.
    height = std::min<int>(height, work.bottom - work.top);
    RECT frame{};
    GetWindowRect(window, &frame);
    const int top = std::max<int>(work.top, std::min<int>(frame.top, work.bottom - height));
    SetWindowPos(window, nullptr, frame.left, top, frame.right - frame.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace common::win32
