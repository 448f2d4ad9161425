// sectorscope: the analyser's window.
#include <QApplication>
#include <QLocale>

#include "common/program_arguments.h"
#include "common/version_text.h"
#include "form_main.h"
#include "help_text.h"

int main(int argc, char** argv) {
    if (common::AsksForVersion(common::ProgramArguments(argc, argv)))
        return common::PrintVersion("sectorscope");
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
