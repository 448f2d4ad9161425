// How the Win32 window and its controls are found from outside: by the test probe.
#pragma once

namespace sectorscope::win32 {

inline constexpr const wchar_t* WindowClass = L"SectorscopeFormMain";

enum ControlId : int {
    IdLabel1 = 101,
    IdLabel2,
    IdCheckBox2,
    IdCheckBox1,
    IdMemo1,
    IdStatusBar1,
    IdProgressBar1,
    IdMapShown,
    IdMapPane,
    IdFilesShown,
    // The files pane's five controls: head, list, status and the two save buttons.
    IdFilesHead,
    IdFilesList,
    IdFilesStatus,
    IdFilesSave,
    IdFilesSaveAll,
    IdButton1,
};

} // namespace sectorscope::win32
