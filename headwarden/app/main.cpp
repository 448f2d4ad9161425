// Headwarden: reads the Korvet CP/M header of a dropped or named disk image.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "common/program_arguments.h"
#include "common/version_text.h"
#include "form_main.h"

int main(int argc, char** argv) {
    if (common::AsksForVersion(common::ProgramArguments(argc, argv)))
        return common::PrintVersion("headwarden");
    QApplication application(argc, argv);
    QApplication::setApplicationName("Headwarden");
    QTranslator translator;
    headwarden::InstallTranslation(application, QLocale(), translator);

    headwarden::TFormMain FormMain;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    FormMain.FormCreate(arguments);
    FormMain.show();
    return application.exec();
}
