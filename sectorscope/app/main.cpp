// sectorscope: the analyser's window.
#include <QApplication>
#include <QLocale>

#include "common/program_arguments.h"
#include "common/version_text.h"
#include "form_main.h"
#include "help_text.h"

namespace {

constexpr std::string_view Usage =
    "Usage: sectorscope [-l|--log] [-d|--dump] [FILE]\n"
    "Opens the analyser's window; FILE, the first argument that is not an option,\n"
    "is analysed before it shows. -l ticks \"Save log to file\", -d \"Save data\n"
    "dump in .xdi file\". For batch work use sectorscope-cli.\n";

} // namespace

int main(int argc, char** argv) {
    const int answered =
        common::AnswerWithoutWindow(common::ProgramArguments(argc, argv), "sectorscope", Usage);
    if (answered >= 0) return answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sectorscope"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sectorscope"));
    sectorscope::app::InstallTranslation(application, QLocale());

    std::vector<std::string> arguments;
    const QStringList given = QApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(given[i].toStdString());

    sectorscope::app::TFormMain FormMain;
    FormMain.FormCreate(arguments);
    FormMain.show();
    return application.exec();
}
