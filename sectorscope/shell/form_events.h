// The window's own event handlers without the window: start-up, the help click and drops.
// Every window forwards its events here and provides the window operations.
#pragma once

#include <string>
#include <vector>

#include "sectorscope/dispatch.h"
#include "sectorscope/window_ops.h"

namespace sectorscope {

class FormEvents {
  public:
    // `helpText`: the help text in the window's language.
    // `formats`: what a drop is recognised by and run with.
    FormEvents(WindowOps& window, std::string helpText,
               std::span<const FormatRow> formats = Formats());

    // The help text, then the command line's options and the file among them (the first
    // argument that is not an option) when it names one (`arguments` without the program's
    // name); the caret ends at the report's end.
    // The file's drop result, so that a window can show what it learnt (Ignored without one).
    DropResult FormCreate(const std::vector<std::string>& arguments);
    // Empty status, hidden progress, the help text from its top.
    void Label2Click();
    // The drop through FormDropFiles; a handled one leaves the end of its report in view.
    DropResult HandleDrop(const std::vector<std::string>& FileNames);

  private:
    WindowOps& window_;
    std::string helpText_;
    std::span<const FormatRow> formats_;
};

} // namespace sectorscope
