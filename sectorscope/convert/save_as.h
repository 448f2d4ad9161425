// "Save as..." in the windows: the image of the last analysis written in another format,
// with what the window then shows. Free of any toolkit; the windows add the button and the
// file dialog.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "convert.h"

namespace sectorscope::convert {

// The file dialog's choices, in the order of Targets().
struct SaveAsFilter {
    Target Kind;
    // "Extended DSK (*.dsk)".
    std::string_view Title;
    // "*.dsk".
    std::string_view Pattern;
};
std::span<const SaveAsFilter> SaveAsFilters();
inline constexpr std::string_view SaveAsCaption = "Save as...";

// Whether a drop leaves an image to save as another format: an analysis that ran to its end.
bool Savable(const DropResult& drop);
// The name the dialog proposes: the image's with the target's extension, or, where that is
// the image itself, with "-converted" before it.
std::string ProposedName(const std::string& image, Target target);

struct SaveAsOutcome {
    bool Written = false;
    // For the status bar: what was written and how much was lost, or why nothing was.
    std::string Status;
    // For a message box: every loss, or why nothing was written; empty when all was carried.
    std::string Message;
    // The file error that stopped it, for an error box; empty when none did.
    std::string Error;
};

// Analyses `image` again with its sector data, without a word to the window, and converts it
// to `targetName` (see ConvertDrop): the image saved is the file as it is now.
SaveAsOutcome SaveAs(const std::string& image, Target target, const std::string& targetName);

} // namespace sectorscope::convert
