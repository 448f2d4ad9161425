// sectorscope: the analyser's window.
#include <QApplication>
#include <QLocale>

#include "form_main.h"
#include "help_text.h"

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
        std::printf("sectorscope %s\n", PROJECT_VERSION);
        return 0;
    }
    if (std::strcmp(argv[1], "--help") != 0) return -1;
    std::printf("Usage: sectorscope [FILE [-l|--log] [-d|--dump]]\n"
                "Opens the analyser's window; FILE, the first argument, is analysed before it\n"
                "shows. -l ticks \"Save log to file\", -d \"Save data dump in .xdi file\".\n"
                "For batch work use sectorscope-cli.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerAlone(argc, argv); status >= 0) return status;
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
