// Headwarden: reads the Korvet CP/M header of a dropped or named disk image.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "form_main.h"

int main(int argc, char** argv) {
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
