// Code page 866 (DOS Cyrillic), the code page of the machines the images come from: their
// comments and names are stored in it.
#pragma once

namespace common {

// The character of `byte`: ASCII below 0x80, control characters included; the code page's
// letters and signs above.
char16_t CodePage866(unsigned char byte);

} // namespace common
