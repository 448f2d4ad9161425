// headwarden.exe: the header reader's Win32 window.
#include <windows.h>

#include <span>

#include "common/program_arguments.h"
#include "common/translations.h"
#include "common/version_text.h"
#include "common/win32/shell_kit.h"
#include "form_main.h"
#include "headwarden/texts.h"

extern const std::span<const common::Translation> HeadwardenRussian;

namespace {

// The context must be the one the texts are marked with in texts.h, or the lookup finds nothing.
// An empty table leaves them in English.
headwarden::Texts UserTexts(std::span<const common::Translation> table) {
    const auto translate = [table](const char* text) {
        return std::string(common::Translate(table, "TFormMain", text));
    };
    return {translate(headwarden::helptext), translate(headwarden::message1),
            translate(headwarden::message2)};
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    // Answered before any window or control exists.
    if (common::AsksForVersion(common::ProgramArguments(0, nullptr)))
        return common::PrintVersion("headwarden");
    common::win32::InitControls();
    const auto table = common::win32::RussianInterface() ? HeadwardenRussian
                                                         : std::span<const common::Translation>{};
    // Set before the form is built, because its constructor already makes captions and hints.
    common::win32::UseTranslations(table);
    headwarden::winapp::TFormMain FormMain(UserTexts(table));
    FormMain.QuitOnClose();
    // The file named at the start is read before the window is first shown, so it appears with its
    // report.
    FormMain.FormCreate(common::ProgramArguments(0, nullptr));
    ShowWindow(FormMain.Handle(), show);
    return common::win32::RunMessageLoop(FormMain.Handle());
}
