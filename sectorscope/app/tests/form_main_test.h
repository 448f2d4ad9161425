// What the Qt window's tests share: the test class, whose cases are spread over the files
// beside this one by what they cover, and the helpers that drive the window.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>
#include <span>

#include "common/file_layer.h"
#include "common/testing/temp_folder.h"
#include "form_main.h"
#include "help_text.h"
#include "map_pane.h"
#include "report_pane.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/shell/map_pane_model.h"
#include "sectorscope/testing/stand_in_formats.h"
#include "sectorscope/testing/state_images.h"
#include "tools/imagebuilder/generators.h"

using common::testing::ReadBytes;
using common::testing::TempFolder;
using sectorscope::app::MessageKind;
using sectorscope::app::TFormMain;

namespace formtest {

constexpr int FakeTracks = 200;

// Stands in for a format's analyser: the calls a real one makes, in its order.
inline void FakeAnalysis(sectorscope::DropContext& context) {
    auto& window = context.Window;
    sectorscope::BeginAnalysis(context);
    window.AddLine("FDI file detected.");
    {
        sectorscope::BulkUpdate bulk(window);
        window.SetProgressPosition(0);
        window.SetProgressMax(FakeTracks - 1);
        window.ShowProgress();
        for (int track = 0; track < FakeTracks; ++track) {
            window.AddLine("Track " + std::to_string(track));
            window.SetProgressPosition(track);
        }
    }
    sectorscope::FinishAnalysis(context, true,
                                [](common::SafeOutFile& dump) { dump.Write("SECTORS"); });
}

// A warning in the middle must not hold the analysis.
inline void WarningAnalysis(sectorscope::DropContext& context) {
    sectorscope::BeginAnalysis(context);
    context.Window.AddLine("Teledisk file detected.");
    context.Window.ShowMessage("Strange sector!");
    context.Window.AddLine("after the warning");
    sectorscope::FinishAnalysis(context, false, {});
}

// A file error in the middle of a bulk update.
inline void FailingAnalysis(sectorscope::DropContext& context) {
    sectorscope::BeginAnalysis(context);
    context.Window.AddLine("DSK file detected.");
    sectorscope::BulkUpdate bulk(context.Window);
    context.Window.AddLine("Track 0");
    throw common::FileError(context.FileName, "read past the end");
}

inline std::span<const sectorscope::FormatRow> FakeFormats() {
    static const auto formats =
        sectorscope::testing::StandInFormats(FakeAnalysis, FailingAnalysis, WarningAnalysis);
    return formats;
}

// A generated file of the builder's "raw" kind: the text, then zeros.
inline std::string WriteRaw(const TempFolder& folder, const std::string& name,
                            const std::string& text, int size) {
    const auto* raw = imagebuilder::FindGenerator("raw");
    const std::string path = folder.File(name);
    imagebuilder::WriteFile(
        path, raw->build(imagebuilder::Params({{"text", text}, {"size", std::to_string(size)}})));
    return path;
}

inline QStringList ViewLines(const TFormMain& form) {
    return form.Memo1->Text().split(u'\n');
}

inline std::vector<std::string> ReportLines(const TFormMain& form) {
    return {form.Report().begin(), form.Report().end()};
}

inline QStringList Lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& line : lines) out << QString::fromStdString(line);
    return out;
}

inline QString HelpView() {
    return sectorscope::app::HelpText().replace(QStringLiteral("\r\n"), "\n");
}

inline std::int64_t Caret(const TFormMain& form) {
    const auto& view = form.Memo1->Model();
    return view.Offset(view.Caret());
}
inline std::int64_t ViewEnd(const TFormMain& form) {
    return form.Memo1->Model().TextLength();
}

// What a file manager delivers: enter, then drop, on the widget under the pointer.
inline bool DropFiles(QWidget* target, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A tiny FDI image whose sectors carry every state, with the map pane shown.
inline std::string WriteStatesImage(const TempFolder& folder) {
    const auto image = sectorscope::testing::FdiStates();
    const std::string path = folder.File(image.FileName);
    imagebuilder::WriteFile(path, image.Bytes);
    return path;
}

inline void SetMapShownSetting(bool shown) {
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QStringLiteral("window/mapShown"), shown);
}

struct Messages {
    QStringList shown;
    QStringList errors;
};

// A window whose message boxes are recorded instead of waiting for a click.
inline std::unique_ptr<TFormMain>
MakeForm(Messages& messages, std::span<const sectorscope::FormatRow> formats = FakeFormats()) {
    auto form = std::make_unique<TFormMain>(formats);
    form->SetMessageSink([&messages](MessageKind kind, const QString& text) {
        (kind == MessageKind::Error ? messages.errors : messages.shown) << text;
    });
    return form;
}

} // namespace formtest

class FormMainTest : public QObject {
    Q_OBJECT

    // The settings live in a folder of their own; the window as it was, the pane hidden,
    // unless a test shows it.
    QTemporaryDir settings_;

  private slots:
    void initTestCase();
    void init();
    void StartsWithHelpTextInItsLayout();
    void HelpTextHasItsTenLines();
    void RussianLocaleTranslatesHelpText();
    void DropFillsReportStatusAndProgress();
    void DropOfUnknownFileWithRealAnalysers();
    void OnlyFirstDroppedFileIsHandled();
    void DropWithoutFilesIsRefused();
    void CommandLineFileIsAnalysedBeforeShow();
    void CommandLineOptionsAroundTheFile_data();
    void CommandLineOptionsAroundTheFile();
    void HelpClickRestoresHelpText();
    void WarningDoesNotBlock();
    void ErrorBoxKeepsReport();
    void BulkUpdateRedrawsOnceAtItsEnd();
    void ReportBytesShownAndSavedFaithfully();
    void DropLeavesTheReportsEndInView();
    void MinimumSizeKeepsTheLabelsApart();
    void HorizontalBarOnlyForAWiderLine();
    void ErrorBoxBeforeTheWindowShowsIsCentred();
    void KeyboardMovesSelectsAndCopies();
    void MouseSelectsWordsAndLines();
    void LongNameIsElidedInTheMiddle();
    void MapClickSelectsTheSectorsLine();
    void CaretOnALineMarksItsSectorOrTrack();
    void MapShowsSectorDetailsOnHover();
    void MapGoesWithItsReport();
    void StartedWithTheMapTheReportKeepsItsFirstColumn();
    void MapPaneStateIsKeptBetweenRuns();
    void SaveAsWritesTheChosenFormatAndTellsWhatWasLost();
};
