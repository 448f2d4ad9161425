// How the Win32 window and its controls are found from outside: by the test probe.
#pragma once

namespace headwarden::winapp {

inline constexpr const wchar_t* WindowClass = L"HeadwardenFormMain";

enum ControlId : int {
    IdLabel1 = 101,
    IdLabel2,
    IdCheckBox1,
    IdButtonCopy2Kalinor,
    IdMemo1,
    IdStatusBar1,
    IdFilesShown,
    // The files pane's five controls: head, list, status and the two save buttons.
    IdFilesHead,
    IdFilesList,
    IdFilesStatus,
    IdFilesSave,
    IdFilesSaveAll,
};

} // namespace headwarden::winapp
