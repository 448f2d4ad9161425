#include "companion.h"

namespace headwarden {

// Placeholder until the search lands: the companion is never found.
std::string GetControlText(WindowSystem&, WindowHandle) {
    return {};
}
bool FindCompanionMainWindow(WindowSystem&) {
    return false;
}
bool FindCompanion(WindowSystem&, CompanionEdits&) {
    return false;
}
TransferOutcome TransferToCompanion(WindowSystem&, const DiskParams&) {
    return TransferOutcome::CompanionNotFound;
}

namespace {
class NoWindows : public WindowSystem {
  public:
    WindowHandle FindWindowA(const char*, const char*) override { return 0; }
    WindowHandle FindWindowExA(WindowHandle, WindowHandle, const char*, const char*) override {
        return 0;
    }
    WindowHandle GetWindow(WindowHandle, unsigned) override { return 0; }
    std::intptr_t SendMessageA(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) override {
        return 0;
    }
};
} // namespace

std::unique_ptr<WindowSystem> MakePlatformWindowSystem() {
    return std::make_unique<NoWindows>();
}

} // namespace headwarden
