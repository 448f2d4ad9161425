// For people, not CI: runs a Qt window on a generated image and saves what it shows.
//
//   window_screenshots sectorscope|headwarden OUTPUT.png
//
// sectorscope also saves OUTPUT-help.png (the help text), OUTPUT-map.png (a worn
// disk's map, one sector picked), OUTPUT-started-map.png (started with options before a
// file, the map shown), OUTPUT-files.png (a worn TR-DOS disk's files beside its map, a damaged
// file selected) and OUTPUT-ru.png (the Russian window); headwarden also saves OUTPUT-files.png
// (a worn Korvet disk's files below its values, a damaged file selected). Without a display the
// offscreen platform draws the windows.
#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <iostream>
#include <map>
#include <memory>

#include "common/qt/files_pane.h"
#include "headwarden/app/form_main.h"
#include "headwarden/testing/recording_window.h"
#include "sectorscope/app/form_main.h"
#include "sectorscope/app/help_text.h"
#include "sectorscope/app/map_pane.h"
#include "tools/imagebuilder/fdi.h"
#include "tools/imagebuilder/generators.h"

namespace {

QString Beside(const QString& target, const char* suffix) {
    return QString(target).replace(".png", QString::fromLatin1(suffix) + ".png");
}

bool Save(QWidget& window, const QString& target, int settleMs) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QTest::qWait(settleMs);
    if (!window.grab().save(target)) return false;
    std::cout << target.toStdString() << '\n';
    return true;
}

std::string MakeImage(const QTemporaryDir& folder, const char* name, const char* generator,
                      const imagebuilder::Params& params) {
    const std::string path = folder.filePath(QString::fromLatin1(name)).toStdString();
    imagebuilder::WriteFile(path, imagebuilder::FindGenerator(generator)->build(params));
    return path;
}

void PrintMessage(const QString& text) {
    std::cerr << "message: " << text.toStdString() << '\n';
}

bool Sectorscope(const QTemporaryDir& folder, const QString& target) {
    using sectorscope::app::MessageKind;
    using sectorscope::app::TFormMain;
    const auto image =
        MakeImage(folder, "disk.fdi", "fdi",
                  imagebuilder::Params({{"comment", "Screenshot disk"}, {"interleave", "2"}}));
    TFormMain form;
    form.SetMessageSink([](MessageKind, const QString& text) { PrintMessage(text); });
    form.FormCreate({image, "-l"});
    if (!Save(form, target, 200)) return false;
    form.Label2Click();
    if (!Save(form, Beside(target, "-help"), 100)) return false;
    form.SetMapShown(true);
    form.DropFiles({MakeImage(folder, "worn.fdi", "fdi-worn", {})});
    form.SelectReportLine(int(form.MapPane1->Disk().Sectors().at(9 * 2 * 20 + 3).Line));
    if (!Save(form, Beside(target, "-map"), 100)) return false;

    // Started on a file with the pane shown, as the last window was left: options before the
    // file, a name long enough to run past the report.
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QStringLiteral("window/mapShown"), true);
    TFormMain started;
    started.SetMessageSink([](MessageKind, const QString& text) { PrintMessage(text); });
    started.FormCreate({"-l", "-d",
                        MakeImage(folder, "a disk whose name runs well past the report pane.fdi",
                                  "fdi-worn", {})});
    if (!Save(started, Beside(target, "-started-map"), 200)) return false;

    // Files are read from disks dropped while their pane shows.
    form.SetFilesShown(true);
    form.DropFiles({MakeImage(folder, "worn-trdos.td0", "trdos",
                              imagebuilder::Params({{"wrap", "td0"},
                                                    {"label", "WORN"},
                                                    {"damage", "game.C:crc:1,game.C:deleted:3,"
                                                               "hello.B:crc,notes.#:missing"}}))});
    const auto& list = form.FilesPane1->List();
    for (std::size_t file = 0; file < list.Files().Files.size(); ++file)
        if (list.Files().Files[file].Name == "game.C") form.FilesPane1->ChooseFile(file);
    form.FilesPane1->View->setFocus();
    if (!Save(form, Beside(target, "-files"), 100)) return false;
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QStringLiteral("window/filesShown"), false);

    if (!sectorscope::app::InstallTranslation(*qApp, QLocale(QLocale::Russian))) return false;
    TFormMain russian;
    russian.SetMessageSink([](MessageKind, const QString& text) { PrintMessage(text); });
    russian.FormCreate({});
    return Save(russian, Beside(target, "-ru"), 100);
}

// With a companion that is there, so the copy button shows.
bool Headwarden(const QTemporaryDir& folder, const QString& target) {
    const auto image =
        MakeImage(folder, "disk.img", "korvet",
                  imagebuilder::Params(std::map<std::string, std::string>{{"size", "32"}}));
    auto companion = std::make_unique<headwarden::testing::FakeCompanion>();
    companion->mainWindow = companion->fields = true;
    headwarden::TFormMain form(std::move(companion));
    form.SetMessageSink(
        [](QWidget*, headwarden::MessageKind, const QString& text) { PrintMessage(text); });
    form.FormCreate(QStringList{QString::fromStdString(image)});
    if (!Save(form, target, 200)) return false;

    // A worn Korvet disk's files below its values, a damaged one selected.
    form.SetFilesShown(true);
    form.FormDropFiles(QStringList{QString::fromStdString(
        MakeImage(folder, "worn-korvet.fdi", "cpm",
                  imagebuilder::Params({{"format", "korvet"},
                                        {"container", "fdi"},
                                        {"files", "README.TXT:3000,GAME.COM:20000,DATA.DAT:9000:1,"
                                                  "NOTES.TXT:700"},
                                        {"damage", "GAME.COM:crc:40,DATA.DAT:missing:3"}})))});
    const auto& list = form.FilesPane1->List();
    for (std::size_t file = 0; file < list.Files().Files.size(); ++file)
        if (list.Files().Files[file].Name == "GAME.COM") form.FilesPane1->ChooseFile(file);
    form.FilesPane1->View->setFocus();
    return Save(form, Beside(target, "-files"), 100);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString program = arguments.value(1);
    if (arguments.size() != 3 || (program != "sectorscope" && program != "headwarden") ||
        !arguments[2].endsWith(".png")) {
        std::cerr << "Usage: window_screenshots sectorscope|headwarden OUTPUT.png\n";
        return 64;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::cerr << "window_screenshots: no temporary folder\n";
        return 1;
    }
    // The windows start as they would for a new user, and leave the user's settings alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    const bool saved = program == "sectorscope" ? Sectorscope(folder, arguments[2])
                                                : Headwarden(folder, arguments[2]);
    if (!saved) std::cerr << "window_screenshots: a window could not be shown or saved\n";
    return saved ? 0 : 1;
}
