// Headwarden: reads the Korvet CP/M header of a dropped or named disk image.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "form_main.h"

#include <cstdio>
#include <cstring>

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace {

// Answered before any window or display is asked for; -1: start the window.
int AnswerAlone(int argc, char** argv) {
    if (argc != 2) return -1;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("headwarden %s\n", PROJECT_VERSION);
        return 0;
    }
    if (std::strcmp(argv[1], "--help") != 0) return -1;
    std::printf("Usage: headwarden [FILE [-l|--log]]\n"
                "Opens the CP/M header reader's window; FILE, the first argument, is read\n"
                "before it shows. -l ticks \"Save log to file\". For batch work use\n"
                "headwarden-cli.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerAlone(argc, argv); status >= 0) return status;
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
