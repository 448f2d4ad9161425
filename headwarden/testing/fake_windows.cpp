/*
 * Keeps a tree of windows in memory and answers searches, sibling steps and text messages from it.
 * Each window is stored by handle, and its handle also stands in one list, either the top-level
 * one or its parent's children; searches and sibling steps follow the order of that list. Adding
 * and destroying have to keep both places in step, since the lookups rely on it. Messages are
 * counted and texts sent are recorded, whether or not the window accepts them.
 */
#include "headwarden/testing/fake_windows.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace headwarden::testing {

namespace {

// Class and title matching of the real functions ignores case.
bool SameIgnoringCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

WindowHandle FakeWindows::NewHandle() {
    // Handles fall as windows are made, so nothing may lean on their order.
    const WindowHandle handle = nextHandle_;
    nextHandle_ -= 0x1C;
    return handle;
}

WindowHandle FakeWindows::AddTopLevel(const std::string& className, const std::string& text,
                                      WindowHandle owner) {
    const WindowHandle handle = NewHandle();
    // An owner is not a parent: an owned window still goes into the top-level list. The final 1 is
    // the result of WM_SETTEXT, which makes the window accept new text.
    windows_[handle] = Window{className, text, owner, 0, {}, 1};
    topLevel_.push_back(handle);
    return handle;
}

WindowHandle FakeWindows::AddChild(WindowHandle parent, const std::string& className,
                                   const std::string& text) {
    const WindowHandle handle = NewHandle();
    windows_[handle] = Window{className, text, 0, parent, {}, 1};
    // The parent has to exist already, as at() throws for an unknown handle.
    windows_.at(parent).children.push_back(handle);
    return handle;
}

void FakeWindows::Destroy(WindowHandle window) {
    // A copy, because each child's Destroy removes it from the stored list of children, which must
    // not change under the loop.
    const Window gone = windows_.at(window);
    for (WindowHandle child : gone.children) Destroy(child);
    auto& list = gone.parent == 0 ? topLevel_ : windows_.at(gone.parent).children;
    list.erase(std::find(list.begin(), list.end(), window));
    windows_.erase(window);
}

const std::vector<WindowHandle>& FakeWindows::Siblings(WindowHandle window) const {
    const WindowHandle parent = windows_.at(window).parent;
    return parent == 0 ? topLevel_ : windows_.at(parent).children;
}

WindowHandle FakeWindows::FindIn(const std::vector<WindowHandle>& list, WindowHandle after,
                                 const char* className, const char* title) const {
    auto it = list.begin();
    // With 0 the search starts at the front, otherwise just past the given window, so repeated
    // calls step through all matches. A handle that is not in this list finds nothing.
    if (after != 0) {
        it = std::find(list.begin(), list.end(), after);
        if (it == list.end()) return 0;
        ++it;
    }
    for (; it != list.end(); ++it) {
        const Window& w = windows_.at(*it);
        if (className != nullptr && !SameIgnoringCase(w.className, className)) continue;
        if (title != nullptr && !SameIgnoringCase(w.text, title)) continue;
        return *it;
    }
    return 0;
}

WindowHandle FakeWindows::FindWindowA(const char* className, const char* title) {
    return FindIn(topLevel_, 0, className, title);
}

WindowHandle FakeWindows::FindWindowExA(WindowHandle parent, WindowHandle childAfter,
                                        const char* className, const char* title) {
    if (parent == 0) return FindIn(topLevel_, childAfter, className, title);
    if (!windows_.contains(parent)) return 0;
    return FindIn(windows_.at(parent).children, childAfter, className, title);
}

WindowHandle FakeWindows::GetWindow(WindowHandle window, unsigned command) {
    if (!windows_.contains(window)) return 0;
    const auto& siblings = Siblings(window);
    switch (command) {
    case GW_HWNDNEXT_: {
        // The window is always in its own sibling list, so the step forward is valid; past the
        // last one the answer is 0.
        auto it = std::find(siblings.begin(), siblings.end(), window);
        return ++it == siblings.end() ? 0 : *it;
    }
    case GW_HWNDLAST_:
        return siblings.back();
    case GW_OWNER_:
        return windows_.at(window).owner;
    default:
        return 0;
    }
}

std::intptr_t FakeWindows::SendMessageA(WindowHandle window, unsigned message,
                                        std::uintptr_t wParam, std::intptr_t lParam) {
    // Counted before the handle is looked up, so messages to a destroyed window count too.
    ++messages_;
    if (!windows_.contains(window)) return 0;
    Window& w = windows_.at(window);
    switch (message) {
    case WM_GETTEXTLENGTH_:
        return static_cast<std::intptr_t>(w.text.size());
    case WM_GETTEXT_: {
        if (wParam == 0) return 0;
        // wParam is the buffer size including the final zero: with 4, the text "Track" is cut to
        // "Tra" and 3 is returned. Size 0 has left above, as the subtraction would wrap.
        const std::size_t count = std::min<std::size_t>(wParam - 1, w.text.size());
        char* buffer = reinterpret_cast<char*>(lParam);
        std::memcpy(buffer, w.text.data(), count);
        buffer[count] = '\0';
        return static_cast<std::intptr_t>(count);
    }
    case WM_SETTEXT_: {
        const char* text = reinterpret_cast<const char*>(lParam);
        sent_.push_back({window, wParam, text});
        // Any other result plays a window that refuses the text: the attempt is recorded, but the
        // old text stays.
        if (w.setTextResult == 1) w.text = text;
        return w.setTextResult;
    }
    default:
        return 0;
    }
}

} // namespace headwarden::testing
