// Comments of Teledisk images are DOS Cyrillic (code page 866) text.
#pragma once

#include <string>

namespace sectorscope::teledisk {

// Replaces Text by its UTF-8 form behind a byte order mark. Control bytes other
// than tab, line feed and carriage return become U+FFFD.
void DosCyrillicToUtf8(std::string& Text);

} // namespace sectorscope::teledisk
