// Runs the companion search and transfer on the real window system and prints what happened.
//
//   companion_probe transfer   -> "main N", "found N", "outcome NAME"
//   companion_probe close      -> closes the stand-in, which then writes its texts
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "headwarden/companion/companion.h"

namespace {

const char* Name(headwarden::TransferOutcome outcome) {
    switch (outcome) {
    case headwarden::TransferOutcome::CompanionNotFound:
        return "CompanionNotFound";
    case headwarden::TransferOutcome::Transferred:
        return "Transferred";
    case headwarden::TransferOutcome::Failed:
        return "Failed";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "close") == 0) {
        HWND main = FindWindowA("Window", "Kalinor");
        if (main == nullptr) return 1;
        SendMessageA(main, WM_CLOSE, 0, 0);
        return 0;
    }
    if (argc != 2 || std::strcmp(argv[1], "transfer") != 0) {
        std::fprintf(stderr, "usage: companion_probe transfer|close\n");
        return 64;
    }

    headwarden::DiskParams params;
    params.len = 3;
    params.den = 1;
    params.sec = 0x0A;
    params.trk = 80;
    params.spt = 40;
    params.bsh = 4;
    params.blm = 15;
    params.exm = 0;
    params.dsm = 0x18B;
    params.drm = 0x7F;
    params.al = 0xC0F0;
    params.cks = 0x20;
    params.off = 2;

    auto windows = headwarden::MakePlatformWindowSystem();
    headwarden::CompanionEdits edits;
    std::printf("main %d\n", headwarden::FindCompanionMainWindow(*windows) ? 1 : 0);
    std::printf("found %d\n", headwarden::FindCompanion(*windows, edits) ? 1 : 0);
    std::printf("outcome %s\n", Name(headwarden::TransferToCompanion(*windows, params)));
    return 0;
}
