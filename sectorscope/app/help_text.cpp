#include "help_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "sectorscope/help_text.h"

namespace sectorscope::app {

QString HelpText() {
    return QCoreApplication::translate("TFormMain", sectorscope::helptext);
}

bool InstallTranslation(QCoreApplication& application, const QLocale& locale) {
    // Owned by the application: translations stay for the program's life.
    auto* own = new QTranslator(&application);
    if (!own->load(locale, "sectorscope", "_", ":/i18n")) {
        delete own;
        return false;
    }
    QCoreApplication::installTranslator(own);
    // Qt's own texts (the message box's button) follow when they are installed.
    auto* base = new QTranslator(&application);
    if (base->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(base);
    else
        delete base;
    return true;
}

} // namespace sectorscope::app
