// The analyser's real Win32 window in this process (under Wine in CI): what a drop, a click or
// a file error does to it, checked through the window's own controls.
//
//   sectorscope_window_test FOLDER    (an empty folder to work in)
#include "windows/tests/sectorscope_window_test.h"
#include "windows/tests/sectorscope_window_files_test.h"

using namespace windowtest;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sectorscope_window_test FOLDER\n");
        return 64;
    }
    folder = argv[1];
    common::win32::InitControls();
    // The window as it always was, whatever this user chose; the choice is put back at the end.
    const auto savedMapShown = KeptMapShown();
    KeepMapShown(0);
    DWORD filesShown = 0, size = sizeof filesShown;
    const bool filesKept =
        RegGetValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::FilesShownValue,
                     RRF_RT_REG_DWORD, nullptr, &filesShown, &size) == ERROR_SUCCESS;
    const DWORD hidden = 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::FilesShownValue,
                    REG_DWORD, &hidden, sizeof hidden);
    StartsAsDescribed();
    DropHandlesTheFirstNameAndEndsInView();
    CyrillicNamesEndToEnd();
    HelpClickRestoresTheHelpText();
    OptionsBeforeTheFile();
    ErrorBoxesAreCentredOverTheWindow();
    MinimumSizeKeepsTheLabelsApart();
    HorizontalBarOnlyWhenALineIsWider();
    LongNameIsElidedInTheMiddle();
    ReportTextAndBulkUpdates();
    KeyboardMovesSelectsAndCopies();
    MouseAndScrollingInALongReport();
    MapAndReportLeadToEachOther();
    LegendNamesKeepApart();
    MapFollowsTheDrops();
    MapShownIsKeptBetweenRuns();
    FilesPaneChecks(folder);
    SaveAsWritesTheChosenFormat();
    KeepMapShown(savedMapShown);
    if (filesKept)
        RegSetKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::FilesShownValue,
                        REG_DWORD, &filesShown, sizeof filesShown);
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::FilesShownValue);
    return Finish();
}
