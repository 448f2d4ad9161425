// What the Win32 window's tests share: the folder they work in, helpers that read the window's
// controls, and the cases, spread over the files beside this one by what they cover.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <iostream>
#include <sstream>

#include "common/file_layer.h"
#include "common/testing/temp_folder.h"
#include "common/testing/win32_test.h"
#include "common/view_text.h"
#include "sectorscope/cli/console_window.h"
#include "sectorscope/help_text.h"
#include "sectorscope/testing/state_images.h"
#include "sectorscope/win32/control_ids.h"
#include "sectorscope/win32/form_main.h"
#include "tools/imagebuilder/generators.h"

using namespace win32test;
using common::testing::ReadBytes;
using common::win32::HintText;
using sectorscope::win32::TFormMain;

namespace windowtest {

// Inline, so the files that include this header share one string. File puts it before each name,
// so it must be set before a case asks for a path.
inline std::string folder;

inline std::string File(const std::string& name) {
    return folder + "\\" + name;
}

// Finds the sample by its file name, builds it with its generator and writes it into the folder
// under fileName, which may differ from the sample's own name. An unknown sampleName writes
// nothing and gives an empty path.
inline std::string Sample(const std::string& sampleName, const std::string& fileName) {
    for (const auto& sample : imagebuilder::Samples()) {
        if (sample.fileName != sampleName) continue;
        imagebuilder::WriteFile(
            File(fileName), imagebuilder::FindGenerator(sample.generator)->build(sample.params));
        return File(fileName);
    }
    return {};
}

// Joins the lines with CR LF, the line break an edit control uses, so the result can be compared
// with a control's text.
inline std::wstring Shown(const common::ReportBuffer& report) {
    const std::u16string text = common::JoinedViewText(report, 0, u"\r\n");
    return std::wstring(text.begin(), text.end());
}

// What the core reports for that file, as the console tool prints it, shown.
inline std::wstring CoreReport(const std::string& file) {
    std::ostringstream printed, ignored;
    common::StreamedReport report(&printed, false);
    sectorscope::ConsoleWindow console(report, ignored, nullptr, "test", false, false);
    console.BeginDrop(file);
    sectorscope::FormDropFiles(console, {file});
    console.EndDrop(true);
    common::ReportBuffer lines;
    std::istringstream in(printed.str());
    // getline drops each line feed and Shown puts CR LF back: "a\nb\n" becomes the two lines a and
    // b, without an empty third.
    for (std::string line; std::getline(in, line);) lines.Add(line);
    return Shown(lines);
}

inline std::wstring Shown(const std::string& lines) {
    common::ReportBuffer report;
    report.Add(lines);
    return Shown(report);
}

inline DWORD CaretStart(HWND edit) {
    DWORD start = 0, end = 0;
    // The positions come through the two pointers because the message's return value has only 16
    // bits for each, too few for text beyond 65535 characters.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start;
}

// The last line lies in the visible part of the view.
inline bool EndInView(HWND edit) {
    RECT client{};
    GetClientRect(edit, &client);
    const int lineHeight = common::win32::TextSize(edit, L"").cy;
    const int visible = std::max(1, static_cast<int>(client.bottom / lineHeight));
    const auto first = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    const auto last = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0)) - 1;
    return first <= last && last < first + visible;
}

// The position just after the last selected character; it equals CaretStart when nothing is
// selected.
inline DWORD SelectionEnd(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end;
}

// Stays empty when the clipboard can't be opened or holds no Unicode text. The clipboard owns the
// handle, so it is unlocked but not freed, and the text is copied before that.
inline std::wstring Clipboard(HWND owner) {
    std::wstring copied;
    if (OpenClipboard(owner)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            copied = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return copied;
}

// Keys as the user presses them, with Ctrl and Shift held or not, to the focused control.
class Keyboard {
  public:
    explicit Keyboard(HWND main) : main_(main) {}
    // Code 0 changes the key state and posts nothing, so Ctrl and Shift don't stay held for
    // whatever runs next on this thread.
    ~Keyboard() { Press(0, false, false); }
    void Press(WPARAM code, bool control, bool shift) {
        keys_[VK_CONTROL] = control ? 0x80 : 0;
        keys_[VK_SHIFT] = shift ? 0x80 : 0;
        // Posted key messages don't touch the thread's key table, so Ctrl and Shift must be set
        // here first for GetKeyState to see them. This works only for windows of the calling
        // thread.
        SetKeyboardState(keys_);
        if (code == 0) return;
        PostMessageW(GetFocus(), WM_KEYDOWN, code, 1);
        // The top two bits mark a key that was down and is now released. Some control must have
        // the focus, or neither message reaches a window.
        PostMessageW(GetFocus(), WM_KEYUP, code, 0xC0000001);
        Pump(main_);
    }

  private:
    HWND main_;
    BYTE keys_[256] = {};
};

inline std::wstring StatusText(const TFormMain& form) {
    // The length is in the low word; the high word tells how the part is drawn and must be masked
    // off.
    std::wstring text(LOWORD(SendMessageW(form.StatusBar1, SB_GETTEXTLENGTHW, 0, 0)), L'\0');
    SendMessageW(form.StatusBar1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    return text;
}

inline bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// A missing value and one that isn't a DWORD both give nullopt.
inline std::optional<DWORD> KeptMapShown() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue,
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Takes what KeptMapShown returned, so a case can read the setting, change it and put it back;
// nullopt deletes the value, which keeps an absent setting absent.
inline void KeepMapShown(std::optional<DWORD> value) {
    if (!value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue);
        return;
    }
    RegSetKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue, REG_DWORD,
                    &*value, sizeof *value);
}

// The cases, in the order main runs them.
void StartsAsDescribed();
void DropHandlesTheFirstNameAndEndsInView();
void CyrillicNamesEndToEnd();
void HelpClickRestoresTheHelpText();
void OptionsBeforeTheFile();
void ErrorBoxesAreCentredOverTheWindow();
void MinimumSizeKeepsTheLabelsApart();
void HorizontalBarOnlyWhenALineIsWider();
void LongNameIsElidedInTheMiddle();
void ReportTextAndBulkUpdates();
void KeyboardMovesSelectsAndCopies();
void MouseAndScrollingInALongReport();
void MapAndReportLeadToEachOther();
void LegendNamesKeepApart();
void MapFollowsTheDrops();
void MapShownIsKeptBetweenRuns();
void SaveAsWritesTheChosenFormat();

} // namespace windowtest
