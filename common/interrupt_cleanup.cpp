#include "interrupt_cleanup.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace common {

namespace {

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

// The handler may only touch what is ready when it runs: fixed slots of C strings, each
// armed by an atomic state once its name is complete.
enum SlotState : int { Free, Filling, Armed };

constexpr std::size_t PathCapacity = 4096;

struct Slot {
    std::atomic<int> state{Free};
    PathChar path[PathCapacity];
};

Slot slots[8];

bool ToNative(const std::string& name, PathChar* out, std::size_t capacity) {
#ifdef _WIN32
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                            static_cast<int>(name.size()), out, static_cast<int>(capacity - 1));
    if (length <= 0 && !name.empty()) return false;
    out[length] = L'\0';
#else
    if (name.size() >= capacity) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
#endif
    return true;
}

bool SameNative(const PathChar* a, const PathChar* b) {
#ifdef _WIN32
    return std::wcscmp(a, b) == 0;
#else
    return std::strcmp(a, b) == 0;
#endif
}

void RemoveWatched() {
    for (auto& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != Armed) continue;
#ifdef _WIN32
        DeleteFileW(slot.path);
#else
        unlink(slot.path);
#endif
    }
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
    RemoveWatched();
    // Not handled: the next handler, the system's, ends the process as usual.
    return FALSE;
}
#else
const int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterruptSignal(int signal) {
    RemoveWatched();
    // The action is back to the default (SA_RESETHAND): the signal ends the process
    // with its usual status once this handler returns.
    raise(signal);
}
#endif

} // namespace

void RemoveTemporariesOnInterrupt() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    for (const int signal : InterruptSignals) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = OnInterruptSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : InterruptSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
#endif
}

namespace {

void Watch(const std::string& name) {
    for (auto& slot : slots) {
        int expected = Free;
        if (!slot.state.compare_exchange_strong(expected, Filling)) continue;
        if (ToNative(name, slot.path, PathCapacity))
            slot.state.store(Armed, std::memory_order_release);
        else
            slot.state.store(Free);
        return;
    }
}

void Unwatch(const std::string& name) {
    PathChar native[PathCapacity];
    if (!ToNative(name, native, PathCapacity)) return;
    for (auto& slot : slots) {
        if (slot.state.load() != Armed || !SameNative(slot.path, native)) continue;
        slot.state.store(Free, std::memory_order_release);
        return;
    }
}

} // namespace

void WatchTemporaryPath(const std::string& name, bool watched) {
    if (watched)
        Watch(name);
    else
        Unwatch(name);
}

} // namespace common
