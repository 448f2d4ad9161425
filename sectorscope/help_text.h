// The help text that every window shows at start and on "( ? )", in English. The windows look
// up its translation under the context "TFormMain".
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace sectorscope {

// `helptext`: ten lines joined by CR LF; the double spaces belong to it.
inline constexpr const char* helptext = QT_TRANSLATE_NOOP(
    "TFormMain", "Sectorscope\r\n"
                 "--------------------------------------------------------------------\r\n"
                 "\r\n"
                 "Written by the Sectorscope developers\r\n"
                 "Contact: sectorscope@users.noreply.example\r\n"
                 "--------------------------------------------------------------------\r\n"
                 "This little utility designed to  analyze of Disk Image files in FDI\r\n"
                 "(Full Disk Image) format, a sector-by-sector disk image, and in TD0\r\n"
                 "format (Teledisk by Sydex)  and  Amstrad DSK  (and EDSK) image file\r\n"
                 "format.");

// The hint of "( ? )": the help text replaces the report and the map.
inline constexpr const char* HelpLabelHint =
    "Shows the help text in place of the report and the disk map";

} // namespace sectorscope
