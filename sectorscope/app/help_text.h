// The help text that the window shows at start and on "( ? )".
#pragma once

#include <QString>

class QCoreApplication;
class QLocale;

namespace sectorscope::app {

// `helptext` in the installed translation.
QString HelpText();

// Installs the translation for `locale` (the system's at start); false when
// there is none and the English text stays.
bool InstallTranslation(QCoreApplication& application, const QLocale& locale);

} // namespace sectorscope::app
