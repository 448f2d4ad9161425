/*
 * Locates another program's parameter form on the desktop and types thirteen hex texts into its
 * fields. TransferToCompanion is the whole path: FindCompanion finds the main window, tries
 * MatchForm on the windows it owns and returns the field handles, and CompanionTexts gives the
 * texts to send. Handles and texts are paired by index alone, so the order in which MatchForm
 * stores fields and the order in CompanionTexts must change together. Nothing is remembered
 * between calls, and the desktop is reached through WindowSystem, so a fake one can stand in.
 */
#include "companion.h"

#include <vector>

namespace headwarden {

namespace {

constexpr const char* kCompanionTitle = "Kalinor";

// Puts hex digits in front of the text, lowest first, until the value is used up and the text has
// at least `digits` characters. 0x18B with 4 digits grows as B, 8B, 18B, 018B. A value too wide
// for `digits` is not cut but gives a longer text.
std::string HexDigits(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    while (value != 0 || static_cast<int>(text.size()) < digits) {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    }
    return text;
}

bool IsCompanionMain(WindowSystem& windows, WindowHandle window) {
    return windows.GetWindow(window, GW_OWNER_) == 0 &&
           GetControlText(windows, window) == kCompanionTitle;
}

// The candidate FindWindowA gives may be an owned window of the same title (or differ in case), so
// the unowned one is looked for further down the z-order.
WindowHandle FindMainWindow(WindowSystem& windows) {
    WindowHandle window = windows.FindWindowA("Window", kCompanionTitle);
    if (window == 0) return 0;
    const WindowHandle last = windows.GetWindow(window, GW_HWNDLAST_);
    while (window != last && !IsCompanionMain(windows, window)) {
        const WindowHandle next = windows.GetWindow(window, GW_HWNDNEXT_);
        if (next == 0) break; // the list changed under us
        window = next;
    }
    // The loop also stops at the last window or on a changed list, so the window it stopped at
    // still has to be checked.
    return IsCompanionMain(windows, window) ? window : 0;
}

// Looks at the first child of the class and no further: if that child has a text where none is
// wanted, or lacks one where it is, the search fails instead of trying the next sibling.
WindowHandle FirstChild(WindowSystem& windows, WindowHandle parent, const char* className,
                        bool wantText) {
    const WindowHandle child = windows.FindWindowExA(parent, 0, className, nullptr);
    if (child == 0) return 0;
    if (GetControlText(windows, child).empty() == wantText) return 0;
    return child;
}

// `first` and the `count` windows after it in sibling order, whatever their class, into the fields
// from `at` on; a sibling list that ends early is a structure that differs.
bool TakeRun(WindowSystem& windows, WindowHandle first, std::size_t count, CompanionEdits& edits,
             std::size_t at) {
    WindowHandle window = first;
    // `first` takes a slot of its own, so count + 1 handles are stored: 8 from slot 0 fills 0 to
    // 8, and 3 from slot 9 fills 9 to 12, the end of the array.
    edits.Handles[at] = window;
    for (std::size_t i = 1; i <= count; ++i) {
        window = windows.GetWindow(window, GW_HWNDNEXT_);
        if (window == 0) return false;
        edits.Handles[at + i] = window;
    }
    return true;
}

// Descends from the form through a textless "Window", a captioned "Button" and another textless
// "Window" to group A, a captioned "Button". On failure `edits` may be partly filled, so callers
// must pass a scratch copy.
bool MatchForm(WindowSystem& windows, WindowHandle form, CompanionEdits& edits) {
    const WindowHandle panel = FirstChild(windows, form, "Window", false);
    if (panel == 0) return false;
    const WindowHandle frame = FirstChild(windows, panel, "Button", true);
    if (frame == 0) return false;
    const WindowHandle innerPanel = FirstChild(windows, frame, "Window", false);
    if (innerPanel == 0) return false;
    const WindowHandle groupA = FirstChild(windows, innerPanel, "Button", true);
    if (groupA == 0) return false;

    const WindowHandle a1 = windows.FindWindowExA(groupA, 0, "Edit", nullptr);
    if (a1 == 0 || !TakeRun(windows, a1, 8, edits, 0)) return false;

    // Group B is whatever directly follows group A among its siblings; its class is not checked,
    // but it must have a text.
    const WindowHandle groupB = windows.GetWindow(groupA, GW_HWNDNEXT_);
    if (groupB == 0 || GetControlText(windows, groupB).empty()) return false;
    const WindowHandle b1 = windows.FindWindowExA(groupB, 0, "Edit", nullptr);
    return b1 != 0 && TakeRun(windows, b1, 3, edits, 9);
}

} // namespace

// Returns an empty string for a null handle, an empty text or a failed length request.
std::string GetControlText(WindowSystem& windows, WindowHandle handle) {
    if (handle == 0) return {};
    const std::intptr_t length = windows.SendMessageA(handle, WM_GETTEXTLENGTH_, 0, 0);
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    windows.SendMessageA(handle, WM_GETTEXT_, buffer.size(),
                         reinterpret_cast<std::intptr_t>(buffer.data()));
    // The text may have changed since its length was asked, so the last byte is forced to zero;
    // the string then ends at the first zero, even if the text came out shorter than announced.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

bool FindCompanionMainWindow(WindowSystem& windows) {
    return FindMainWindow(windows) != 0;
}

// Walks the top-level windows from the first one of class "Window" downwards. The walk goes on
// after a match, so with several complete forms the lowest in z-order wins.
bool FindCompanion(WindowSystem& windows, CompanionEdits& edits) {
    const WindowHandle main = FindMainWindow(windows);
    if (main == 0) return false;

    bool found = false;
    WindowHandle window = windows.FindWindowA("Window", nullptr);
    if (window == 0) return false;
    const WindowHandle last = windows.GetWindow(window, GW_HWNDLAST_);
    while (window != 0) {
        if (windows.GetWindow(window, GW_OWNER_) == main) {
            // Matched into a local copy, so a form that fails halfway leaves the caller's `edits`
            // as they were.
            CompanionEdits candidate;
            if (MatchForm(windows, window, candidate)) {
                edits = candidate;
                found = true;
            }
        }
        if (window == last) break;
        window = windows.GetWindow(window, GW_HWNDNEXT_);
    }
    return found;
}

// A1 to A9 run from off to spt, B1 to B4 from trk to len. The digit counts, 4 or 2, follow the
// width of each value.
std::array<std::string, 13> CompanionTexts(const DiskParams& p) {
    return {HexDigits(p.off, 4), HexDigits(p.cks, 4), HexDigits(p.al, 4),  HexDigits(p.drm, 4),
            HexDigits(p.dsm, 4), HexDigits(p.exm, 2), HexDigits(p.blm, 2), HexDigits(p.bsh, 2),
            HexDigits(p.spt, 4), HexDigits(p.trk, 4), HexDigits(p.sec, 4), HexDigits(p.den, 2),
            HexDigits(p.len, 2)};
}

TransferOutcome TransferToCompanion(WindowSystem& windows, const DiskParams& params) {
    CompanionEdits edits;
    if (!FindCompanion(windows, edits)) return TransferOutcome::CompanionNotFound;
    const auto texts = CompanionTexts(params);
    bool allTaken = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::intptr_t result = windows.SendMessageA(
            edits.Handles[i], WM_SETTEXT_, 0, reinterpret_cast<std::intptr_t>(texts[i].c_str()));
        // A control that accepts WM_SETTEXT answers TRUE, which is 1; another answer counts as a
        // refusal, but the remaining fields are still written.
        if (result != 1) allTaken = false;
    }
    return allTaken ? TransferOutcome::Transferred : TransferOutcome::Failed;
}

} // namespace headwarden
