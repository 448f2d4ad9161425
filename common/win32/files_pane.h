// The files pane of both programs' Win32 windows: the catalogue's head, the list of its files
// drawn for the rows in sight only, a line about the selection, and the save buttons. What the
// list shows and how it answers keys and clicks is common::files::FileList's; this draws it and
// passes events on. Its controls are the main window's children, placed by the window.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/files/catalogue.h"
#include "common/files/file_list.h"
#include "common/files/file_saving.h"
#include "shell_kit.h"

namespace common::win32 {

class FileListControl : public ObjectWindow {
  public:
    explicit FileListControl(files::FileList& list) : list_(list) {}
    ~FileListControl();

    HWND Create(HWND parent, int id);
    HWND Handle() const { return window_; }
    HWND Tip() const { return tip_; }
    files::ListGeometry Geometry() const;
    // The list changed from outside: scroll bar and picture follow.
    void Refresh();
    // Rows painted by the last paint.
    std::size_t RowsPainted() const { return rowsPainted_; }

    // What a key or click asked for that the pane acts on (Selected, Save).
    std::function<void(files::ListAction)> Acted;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Act(files::ListAction action);
    void Paint();
    void PaintRows(HDC dc, const files::ListGeometry& geometry);
    void Scroll(WORD request);
    void Hover(int x, int y);

    files::FileList& list_;
    HFONT font_ = nullptr;
    HWND tip_ = nullptr;
    std::size_t hovered_ = files::NoFile;
    std::size_t rowsPainted_ = 0;
    int wheelRest_ = 0;
};

class FilesPane {
  public:
    FilesPane() : list_(files_) {}
    FilesPane(const FilesPane&) = delete;
    FilesPane& operator=(const FilesPane&) = delete;

    // The controls, hidden, with the ids firstId to firstId + 4.
    void Create(HWND parent, int firstId);
    // Within that rectangle of the parent's client area, at the parent's DPI.
    void Place(int x, int y, int width, int height, int dpi);
    void SetVisible(bool visible);
    // Its own style: the window itself may not be shown yet.
    bool Visible() const;
    // The message font on every control of the pane.
    void SetFont(HFONT font);
    // A WM_COMMAND of the parent: true when it was one of the pane's buttons.
    bool Command(WPARAM wParam);

    // The catalogue read from `volume`, whose bytes come from `imageFile`. The volume's bytes
    // must live as long as it is shown.
    void Show(files::Volume volume, files::Catalogue catalogue, std::string imageFile);
    void ShowNote(const std::string& note);
    void Clear();

    const files::FileList& List() const { return files_; }
    const files::Volume& Volume() const { return volume_; }
    const FileListControl& ListControl() const { return list_; }
    // Selects the file that holds the sector, or says what the sector is; not the user's
    // choice, so the links do not follow back.
    void ShowSector(std::uint32_t sector);

    void SetDialogs(files::SaveDialogs dialogs) { dialogs_ = std::move(dialogs); }
    void SaveSelected();
    void SaveAll();

    // The selected file (NoFile: none) changed; `byUser` when the user chose it here.
    std::function<void(std::size_t file, bool byUser)> SelectionChanged;

    HWND Head = nullptr;
    HWND ListView = nullptr;
    HWND Status = nullptr;
    HWND SaveFileButton = nullptr;
    HWND SaveAllButton = nullptr;
    HWND HeadTip = nullptr;

  private:
    void ShowHead();
    void Selected(bool byUser);
    void SetStatus(const std::string& text);
    void EnableButtons();

    HWND parent_ = nullptr;
    files::Volume volume_;
    files::FileList files_;
    FileListControl list_;
    std::string imageFile_;
    files::SaveDialogs dialogs_;
    int dpi_ = 96;
    RECT place_{};
};

} // namespace common::win32
