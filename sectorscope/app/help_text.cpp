#include "help_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace sectorscope::app {

QString HelpText() {
    // One resource so translators see the whole text; the double spaces belong to it.
    return QCoreApplication::translate(
        "TFormMain",
        "Sectorscope\r\n"
        "--------------------------------------------------------------------\r\n"
        "\r\n"
        "Written by the Sectorscope developers\r\n"
        "Contact: sectorscope@users.noreply.example\r\n"
        "--------------------------------------------------------------------\r\n"
        "This little utility designed to  analyze of Disk Image files in FDI\r\n"
        "(Full Disk Image) format, a sector-by-sector disk image, and in TD0\r\n"
        "format (Teledisk by Sydex)  and  Amstrad DSK  (and EDSK) image file\r\n"
        "format.",
        "helptext");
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
