// Report lines are bytes; the view needs text. A line that is valid UTF-8 is
// shown as such, any other line byte for byte as Latin-1, so that an image's
// own text in an old code page stays readable and never breaks the view.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_text.h"

namespace sectorscope::app {

// Control characters become their visible pictures: a stray CR or LF in a
// line must not split it in the view.
QString LineText(std::string_view bytes);

// Lines [first, end) joined by '\n', as the view holds them.
QString JoinedLines(const common::ReportBuffer& lines, std::size_t first = 0);

} // namespace sectorscope::app
