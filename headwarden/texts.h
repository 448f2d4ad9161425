// The translatable texts, in English. The window looks them up in its
// translations under the context "TFormMain"; the console uses them as they are.
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace headwarden {

// Eleven lines of at most 40 characters.
inline constexpr const char* helptext =
    QT_TRANSLATE_NOOP("TFormMain", "Headwarden\n"
                                   "----------------------------------------\n"
                                   "\n"
                                   "Korvet CP/M disk image header reader\n"
                                   "Contact: the floppy-tools maintainers\n"
                                   "----------------------------------------\n"
                                   "This little utility designed for control\n"
                                   "of checksum  and  receiving  DPH and DPB\n"
                                   "parameters  from  CP/M disk image header\n"
                                   "in the Korvet computer's disk standard.\n"
                                   "Thanks to all who keep Korvet disks.");

inline constexpr const char* message1 =
    QT_TRANSLATE_NOOP("TFormMain", "Parameters transferred successfully!");
inline constexpr const char* message2 = QT_TRANSLATE_NOOP("TFormMain", "Transmission error!");

// The hint of "( ? )": the help text replaces the report.
inline constexpr const char* HelpLabelHint = "Shows the help text in place of the report";

} // namespace headwarden
