// The Headwarden window: a thin shell around the header reader.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/report_text.h"
#include "headwarden/disk_files.h"
#include "headwarden/header_reader.h"
#include "headwarden/window_ops.h"

class QTranslator;
class QCoreApplication;

namespace common::qt {
class FilesPane;
}

namespace headwarden {

// A label that reports clicks.
class TClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

enum class MessageKind { Information, Error };
// Where modal boxes go; tests replace it so that nothing waits.
using MessageSink = std::function<void(QWidget* parent, MessageKind kind, const QString& text)>;

class TFormMain : public QWidget, public WindowOps {
    Q_OBJECT
  public:
    // Without a companion the platform's window system is searched.
    explicit TFormMain(std::unique_ptr<Companion> companion = nullptr, QWidget* parent = nullptr);
    ~TFormMain() override;

    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    const DiskParams& Params() const { return reader_->Params(); }

    // `arguments` without the program name.
    void FormCreate(const QStringList& arguments);
    void FormDropFiles(const QStringList& FileNames);
    void Label2Click();
    void ButtonCopy2KalinorClick();
    // The files pane below the values, shown or hidden as the settings last kept it.
    void SetFilesShown(bool shown);
    bool IsFilesShown() const;

    QLabel* Label1;
    TClickLabel* Label2;
    QCheckBox* CheckBox1; // the log (in sectorscope CheckBox1 is the dump, CheckBox2 the log)
    QCheckBox* CheckBox2; // the files pane shown
    QPushButton* ButtonCopy2Kalinor;
    QPlainTextEdit* Memo1;
    common::qt::FilesPane* FilesPane1;
    // The file's name under the report, as the analyser's window shows it.
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;

    // WindowOps. The files of the last drop go with its report.
    void ClearReport() override;
    void AddLine(std::string_view text) override;
    void TakeBackLines(std::size_t count) override;
    void SaveReport(const std::string& fileName, const std::string& input) override;
    bool IsLogWanted() const override;
    void SetLogWanted(bool wanted) override;
    void SetCopyButtonEnabled(bool enabled) override;
    void SetCopyButtonVisible(bool visible) override;
    void ShowFileName(std::string_view name) override;
    void MoveCaretToStart() override;
    void MoveCaretToEnd() override;
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void PlaceControls();
    void SetMinimumClientSize();
    // The files of the last drop's disk, read when the pane shows.
    void ShowFiles();
    void ShowElidedName();

    std::unique_ptr<WindowSystem> windowSystem_;
    std::unique_ptr<Companion> companion_;
    std::unique_ptr<HeaderReader> reader_;
    common::ReportBuffer report_; // the exact bytes a log receives
    MessageSink messageSink_;
    // The last drop, whose files the pane shows; the pane's volume points into disk_.
    std::string droppedFile_;
    DropResult dropped_;
    std::unique_ptr<DiskFiles> disk_;
    int filesGrowth_ = 0;
    QString fileName_;
};

// The translations of the three text resources, by locale ("ru"); English needs none.
bool InstallTranslation(QCoreApplication& application, const QLocale& locale,
                        QTranslator& translator);

} // namespace headwarden
