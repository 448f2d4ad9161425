// The pieces of a Win32 window that both programs' windows share. Inside, text is UTF-8; the
// wide API is used at every Windows boundary.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/translations.h"

namespace common::win32 {

// Report and status text as every window shows it (see common/view_text.h).
std::wstring ShownText(std::string_view utf8);
// Lines parted by LF, each shown so, joined by CR LF as labels and tips break them.
std::wstring ShownLines(std::string_view utf8);
std::string Utf8(std::wstring_view text);

// The names a drop delivers, in UTF-8; the handle is released.
std::vector<std::string> TakeDroppedFiles(HDROP drop);

// Common controls v6 and the window classes they bring.
void InitControls();
// The user's interface language is Russian.
bool RussianInterface();
// The program's translations, set once at its start (none for English); the shared controls
// take their words from there, as the windows take theirs.
void UseTranslations(std::span<const Translation> table);
// `source` in the interface's language, for display.
std::wstring TranslatedText(std::string_view context, std::string_view source);

int WindowDpi(HWND window);
// `pixels` at 96 DPI, at `dpi`.
int Scaled(int pixels, int dpi);

// A font that the window owns and frees.
class Font {
  public:
    Font() = default;
    ~Font() { Reset(nullptr); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    void Reset(HFONT font);
    HFONT Get() const { return font_; }

  private:
    HFONT font_ = nullptr;
};
// The system's message font at `dpi`.
HFONT MessageFont(int dpi);
// "Courier New" (or the system's fixed-pitch font) of `pixels` at 96 DPI.
HFONT ReportFont(int pixels, int dpi);

// Width and height of `text` in the control's own font.
SIZE TextSize(HWND control, std::wstring_view text);
// The size of a control's own text (a label).
SIZE TextSize(HWND control);
// A check box with its text.
SIZE CheckBoxSize(HWND box, int dpi);
void Place(HWND control, int x, int y, int width, int height);
// The top row: one label centred, the other in the right corner, `gap` from the edges. Returns
// the row's bottom.
int PlaceTopLabels(HWND centred, HWND corner, int clientWidth, int gap);
// The narrowest client area in which the two never meet.
int TopLabelsWidth(HWND centred, HWND corner, int gap);
// The control's text, elided in the middle to fit `width`.
std::wstring ElidedText(HWND control, const std::wstring& text, int width);

// A main window's class: the dialog colour behind its controls.
void RegisterMainWindowClass(const wchar_t* name, WNDPROC procedure);
// Creates a main window of that class, hidden, and hands `owner` to its procedure through
// GWLP_USERDATA before any message after creation arrives.
HWND MakeMainWindow(const wchar_t* className, const wchar_t* title, void* owner);

HWND MakeControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                 DWORD exStyle = 0);
// A tooltip over `tool` (a whole child window), whose text SetHint changes; empty hides it.
HWND MakeHint(HWND parent, HWND tool);
void SetHint(HWND hint, HWND tool, const std::wstring& text);
std::wstring HintText(HWND hint, HWND tool);

// The window size for a client area of that size.
SIZE WindowSizeFor(HWND window, int clientWidth, int clientHeight);
// Centres `window` over the work area of the monitor of `over` (or the primary one).
void CentreWindow(HWND window, HWND over);

// A modal box centred over `owner`, even while `owner` is still hidden.
int CentredMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

// A child control that is a C++ object: its window class is registered once, and every
// message reaches Handle until the window is gone (then window_ is null again).
class ObjectWindow {
  public:
    ObjectWindow() = default;
    ObjectWindow(const ObjectWindow&) = delete;
    ObjectWindow& operator=(const ObjectWindow&) = delete;

  protected:
    ~ObjectWindow() = default;
    // Registers `className` (with `classStyle` and `cursor`) the first time, then creates
    // the window as a child of `parent` with the control id `id`.
    void CreateChild(HWND parent, int id, const wchar_t* className, DWORD style, UINT classStyle,
                     const wchar_t* cursor);
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND window_ = nullptr;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The window's outer height; a new one no higher than the screen it is on, the window moved up
// where it would reach below it (a maximised window keeps its size).
int WindowHeight(HWND window);
void SetWindowHeight(HWND window, int height);

// A choice kept between runs as a DWORD value under HKEY_CURRENT_USER\`key`: false until
// kept (the window as people know it).
bool ReadKeptChoice(const wchar_t* key, const wchar_t* name);
void KeepChoice(const wchar_t* key, const wchar_t* name, bool chosen);

// The event loop; keyboard navigation between the controls of `main`.
int RunMessageLoop(HWND main);

} // namespace common::win32
