// Finding the companion program's edit fields and typing the disk parameters into them.
#pragma once

#include <array>
#include <string>

#include "headwarden/disk_params.h"
#include "window_system.h"

namespace headwarden {

// A1..A9 then B1..B4, in discovery order.
struct CompanionEdits {
    std::array<WindowHandle, 13> Handles{};
};

std::string GetControlText(WindowSystem& windows, WindowHandle handle);

// The companion's main window exists (an unowned top-level "Window" titled "Kalinor").
bool FindCompanionMainWindow(WindowSystem& windows);

// The whole structure was found; then `edits` holds the thirteen fields.
bool FindCompanion(WindowSystem& windows, CompanionEdits& edits);

// The thirteen texts the transfer writes, in the order of `CompanionEdits`: upper-case hex,
// zero-padded, without "#".
std::array<std::string, 13> CompanionTexts(const DiskParams& params);

enum class TransferOutcome {
    CompanionNotFound, // nothing sent, nothing shown
    Transferred,       // every field took its text: show message1
    Failed,            // some field refused its text: show message2
};

// Searches again, then sends every text even after a refusal.
TransferOutcome TransferToCompanion(WindowSystem& windows, const DiskParams& params);

} // namespace headwarden
