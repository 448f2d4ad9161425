// sectorscope.exe: the analyser's Win32 window.
#include <windows.h>

#include <span>

#include "common/program_arguments.h"
#include "common/translations.h"
#include "common/version_text.h"
#include "common/win32/shell_kit.h"
#include "form_main.h"
#include "sectorscope/help_text.h"

// Answers a request for the version before any window exists; otherwise prepares the controls and
// the interface language, builds the window and runs its message loop.
extern const std::span<const common::Translation> SectorscopeRussian;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    if (common::AsksForVersion(common::ProgramArguments(0, nullptr)))
        return common::PrintVersion("sectorscope");
    common::win32::InitControls();
    // Outside a Russian interface the table is an empty span, so the calls below need no second
    // branch.
    const auto translations = common::win32::RussianInterface()
                                  ? SectorscopeRussian
                                  : std::span<const common::Translation>{};
    common::win32::UseTranslations(translations);
    sectorscope::win32::TFormMain FormMain(
        std::string(common::Translate(translations, "TFormMain", sectorscope::helptext)));
    FormMain.QuitOnClose();
    // Called while the window is still hidden; ShowWindow follows with the state the system asked
    // for.
    FormMain.FormCreate(common::ProgramArguments(0, nullptr));
    ShowWindow(FormMain.Handle(), show);
    return common::win32::RunMessageLoop(FormMain.Handle());
}
