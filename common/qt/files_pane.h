// The files pane of both programs' Qt windows: the catalogue's head, the list of its files drawn
// row by row for the rows in sight only, a line about the selection, and the save buttons. What
// the list shows and how it answers keys and clicks is common::files::FileList's; this draws it
// and passes events on.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/files/catalogue.h"
#include "common/files/file_list.h"
#include "common/files/file_saving.h"

class QLabel;
class QPushButton;

namespace common::qt {

class FileListView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    FileListView(files::FileList& list, QWidget* parent = nullptr);

    // Where the list lies in the viewport now.
    files::ListGeometry Geometry() const;
    // The list changed from outside: scroll bar and picture follow.
    void Refresh();
    // Rows painted by the last paint (the benchmark's and the tests' check).
    std::size_t RowsPainted() const { return rowsPainted_; }

  signals:
    // What a key or click asked for that the pane acts on (Selected, Save).
    void acted(common::files::ListAction action);

  protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Act(files::ListAction action);
    void PaintTitles(QPainter& painter, const files::ListGeometry& geometry);
    void PaintRow(QPainter& painter, const files::ListGeometry& geometry, std::size_t row);

    files::FileList& list_;
    QElapsedTimer clock_;
    std::size_t rowsPainted_ = 0;
};

class FilesPane : public QWidget {
    Q_OBJECT
  public:
    explicit FilesPane(QWidget* parent = nullptr);

    // The catalogue read from `volume`, whose bytes come from `imageFile`. The volume's bytes
    // must live as long as it is shown.
    void Show(files::Volume volume, files::Catalogue catalogue, std::string imageFile);
    void ShowNote(const std::string& note);
    void Clear();

    const files::FileList& List() const { return list_; }
    const files::Volume& Volume() const { return volume_; }
    // Selects the file that holds the sector, or says what the sector is; not the user's
    // choice, so the links do not follow back.
    void ShowSector(std::uint32_t sector);
    // As the user would choose it.
    void ChooseFile(std::size_t file);

    void SetDialogs(files::SaveDialogs dialogs) { dialogs_ = std::move(dialogs); }
    // "Save file..." and "Save all files...", as their buttons do.
    void SaveSelected();
    void SaveAll();

    QLabel* Head;
    FileListView* View;
    QLabel* Status;
    QPushButton* SaveFileButton;
    QPushButton* SaveAllButton;

  signals:
    // The selected file (NoFile: none) changed; `byUser` when the user chose it here.
    void selectionChanged(std::size_t file, bool byUser);

  private:
    void ShowHead();
    void Selected(bool byUser);
    void EnableButtons();

    files::Volume volume_;
    files::FileList list_;
    std::string imageFile_;
    files::SaveDialogs dialogs_;
};

} // namespace common::qt
