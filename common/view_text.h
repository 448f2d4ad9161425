// What a report view shows, the same in every window: report lines are bytes,
// a view needs UTF-16 text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace common {

class ReportBuffer;

// A line that is valid UTF-8 is decoded; any other line is taken byte for byte as code page 866,
// the code page of the machines the images come from (an FDI comment, a name), so that it stays
// readable and never breaks the view.
// Control characters become their visible pictures (a stray CR or LF must not split the line);
// characters that some views take as line or block breaks become U+FFFD.
std::u16string ViewText(std::string_view bytes);
// The line decoded as ViewText decodes it, every character kept as it is.
std::u16string DecodedText(std::string_view bytes);
// The same, after what `text` holds: a view of many lines keeps them in one block.
void AppendViewText(std::string_view bytes, std::u16string& text);

// Lines [first, Count()) of the report, each as ViewText gives it, joined by `separator`.
std::u16string JoinedViewText(const ReportBuffer& report, std::size_t first,
                              std::u16string_view separator);

// The longest form of `text` with its middle replaced by an ellipsis that `measure` finds no
// wider than `width`; the text itself when it fits. Surrogate pairs are never cut.
std::u16string ElideMiddle(std::u16string_view text, int width,
                           const std::function<int(std::u16string_view)>& measure);

} // namespace common
