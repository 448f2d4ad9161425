// The analyser's window: drops and the command line go to FormDropFiles, and
// the window provides the operations through which the core reports.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "common/report_feed.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/shell/form_window.h"

class QCheckBox;
class QMimeData;
class QPushButton;
class QProgressBar;
class QStatusBar;
class QVBoxLayout;

namespace common::qt {
class FilesPane;
}

namespace sectorscope::app {

class MapPane;
class ReportPane;

class ClickableLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

enum class MessageKind { Message, Error };
// Shows a modal box by default; tests put a sink here that never waits.
using MessageSink = std::function<void(MessageKind kind, const QString& text)>;
// Asks where to save and in which format: the name proposed and the filters in, the name
// chosen (empty: cancelled) and its filter out. A file dialog by default; tests answer here.
using SaveDialog =
    std::function<QString(const QString& proposed, const QString& filters, QString& filter)>;

class TFormMain : public QMainWindow, private common::ReportView, public FormWindow {
    Q_OBJECT
  public:
    explicit TFormMain(std::span<const FormatRow> formats = Formats(), QWidget* parent = nullptr);

    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void SetSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
    // "Save as...": the image of the last complete analysis in the format the dialog chooses.
    void Button1Click();

    void SetStatusText(std::string_view text) override;
    void SetStatusHint(std::string_view text) override;
    void RedrawStatusBar() override;
    void ShowProgress() override;
    void HideProgress() override;
    void SetProgressMin(std::int32_t value) override;
    void SetProgressMax(std::int32_t value) override;
    void SetProgressPosition(std::int32_t value) override;
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    bool IsDumpWanted() const override;
    bool IsLogWanted() const override;
    void SetDumpWanted(bool wanted) override;
    void SetLogWanted(bool wanted) override;
    // The map and the files of the last analysis go with its report.
    void ClearReport() override;
    // While the files pane shows, drops keep their sectors' bytes to read the files from.
    bool IsSectorDataWanted() const override;

    // As the core's, and the command line's file gets its map as a drop does.
    void FormCreate(const std::vector<std::string>& arguments);
    // What a drop of these files does: the analysis, then its disk's map.
    void DropFiles(const std::vector<std::string>& names);
    // The map pane beside the report, shown or hidden as the settings last kept it.
    void SetMapShown(bool shown);
    bool IsMapShown() const;
    // The files pane below the report, shown or hidden as the settings last kept it.
    void SetFilesShown(bool shown);
    bool IsFilesShown() const;
    // Selects a report line, brought into view.
    void SelectReportLine(int line);

    QLabel* Label1;
    ClickableLabel* Label2;
    QCheckBox* CheckBox2; // the log (headwarden's log box is its CheckBox1)
    QCheckBox* CheckBox1; // the dump
    QCheckBox* CheckBox3; // the map shown
    QCheckBox* CheckBox4; // the files pane shown
    QPushButton* Button1;
    ReportPane* Memo1;
    MapPane* MapPane1;
    common::qt::FilesPane* FilesPane1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QProgressBar* ProgressBar1;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // common::ReportView: the report view itself.
    void ShowAll(const common::ReportBuffer& report) override;
    void Append(const common::ReportBuffer& report, std::size_t first) override;
    void PlaceCaret(std::int64_t index) override;

    void ShowMap(DropResult result);
    // The files of the map's disk, read now when the pane shows.
    void ShowFiles();
    // A file chosen in the list leads the map and the report to it.
    void FileSelected(std::size_t file, bool byUser);
    // The caret's line leads the map, and the list to the file of its sector.
    void CaretLineChanged(int line);
    void EnableSaveAs();
    void PlaceProgressBar();
    void ShowElidedStatus();
    void SetMinimumClientSize();
    void RepaintProgressWhenMoved(int before);
    bool DropEvent(QEvent* event);
    void ShowBox(MessageKind kind, const QString& text);

    MessageSink messageSink_;
    SaveDialog saveDialog_;
    QString statusText_; // panel 0 shows it elided in the middle
    bool shownOnce_ = false;
    // What showing the map added to the window's size, taken back when it hides.
    QSize mapGrowth_;
    QSize filesGrowth_;
    // The drop's format, for the files pane: a rebuild's disk has no files to read.
    std::string diskFormat_;
    // While a file chosen in the list moves the caret, the caret does not choose back.
    bool followingFile_ = false;
};

} // namespace sectorscope::app
