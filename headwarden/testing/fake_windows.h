// An in-memory desktop for the companion search: top-level windows in z-order (first = top) with
// owners, children in sibling order, classes, texts and what each window answers to WM_SETTEXT.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "headwarden/companion/window_system.h"

namespace headwarden::testing {

class FakeWindows : public WindowSystem {
  public:
    struct SentText {
        WindowHandle window;
        std::uintptr_t wParam;
        std::string text;
    };

    // Appended below the existing top-level windows.
    WindowHandle AddTopLevel(const std::string& className, const std::string& text,
                             WindowHandle owner = 0);
    // Appended after the parent's existing children.
    WindowHandle AddChild(WindowHandle parent, const std::string& className,
                          const std::string& text);
    // Owned windows usually lie above their owner, which may be made after them.
    void SetOwner(WindowHandle window, WindowHandle owner) { windows_.at(window).owner = owner; }
    void SetTextResult(WindowHandle window, std::intptr_t result) {
        windows_.at(window).setTextResult = result;
    }
    // The window and its children are gone; their handles stop answering.
    void Destroy(WindowHandle window);

    std::string Text(WindowHandle window) const { return windows_.at(window).text; }
    const std::vector<SentText>& SentTexts() const { return sent_; }
    int MessagesSent() const { return messages_; }

    WindowHandle FindWindowA(const char* className, const char* title) override;
    WindowHandle FindWindowExA(WindowHandle parent, WindowHandle childAfter, const char* className,
                               const char* title) override;
    WindowHandle GetWindow(WindowHandle window, unsigned command) override;
    std::intptr_t SendMessageA(WindowHandle window, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam) override;

  private:
    struct Window {
        std::string className;
        std::string text;
        WindowHandle owner = 0;
        WindowHandle parent = 0;
        std::vector<WindowHandle> children;
        std::intptr_t setTextResult = 1;
    };

    WindowHandle NewHandle();
    const std::vector<WindowHandle>& Siblings(WindowHandle window) const;
    WindowHandle FindIn(const std::vector<WindowHandle>& list, WindowHandle after,
                        const char* className, const char* title) const;

    std::map<WindowHandle, Window> windows_;
    std::vector<WindowHandle> topLevel_;
    std::vector<SentText> sent_;
    int messages_ = 0;
    WindowHandle nextHandle_ = 0x9F00;
};

} // namespace headwarden::testing
