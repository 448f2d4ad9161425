// Headwarden: reads the Korvet CP/M header of a dropped or named disk image.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "common/program_arguments.h"
#include "common/version_text.h"
#include "form_main.h"

namespace {

constexpr std::string_view Usage =
    "Usage: headwarden [-l|--log] [FILE]\n"
    "Opens the CP/M header reader's window; FILE, the first argument that is not\n"
    "an option, is read before it shows. -l ticks \"Save log to file\". For batch\n"
    "work use headwarden-cli.\n";

} // namespace

int main(int argc, char** argv) {
    // A result of zero or more is the exit code, returned before QApplication exists and so
    // without needing a display; a negative one lets the window open.
    const int answered =
        common::AnswerWithoutWindow(common::ProgramArguments(argc, argv), "headwarden", Usage);
    if (answered >= 0) return answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName("Headwarden");
    QTranslator translator;
    // Must come before FormMain, which fetches its texts while being constructed; `translator` is
    // declared first and so outlives the form.
    headwarden::InstallTranslation(application, QLocale(), translator);

    headwarden::TFormMain FormMain;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    FormMain.FormCreate(arguments);
    FormMain.show();
    return application.exec();
}
