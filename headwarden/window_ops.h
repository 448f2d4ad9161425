// The only way the header reader reaches its window: the Qt and Win32 windows, the
// console tool and the test doubles each provide these operations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace headwarden {

class WindowOps {
  public:
    virtual ~WindowOps() = default;

    virtual void ClearReport() = 0;
    // Split at each CR LF; an empty text adds an empty line.
    virtual void AddLine(std::string_view text) = 0;
    // Removes the last `count` lines, all of them added by the latest AddLine: a
    // log announcement whose save failed.
    virtual void TakeBackLines(std::size_t count) = 0;
    // Writes the report as a log; never replaces `input`. Throws common::FileError.
    virtual void SaveReport(const std::string& fileName, const std::string& input) = 0;

    virtual bool IsLogWanted() const = 0;
    virtual void SetLogWanted(bool wanted) = 0;

    virtual void SetCopyButtonEnabled(bool enabled) = 0;
    virtual void SetCopyButtonVisible(bool visible) = 0;

    // The name of the file the report is about, without its folder; empty for none.
    virtual void ShowFileName(std::string_view name) = 0;

    virtual void MoveCaretToStart() = 0;
    virtual void MoveCaretToEnd() = 0;

    // Modal in a window.
    virtual void ShowMessage(std::string_view text) = 0;
    // An error that ended the operation.
    virtual void ShowError(std::string_view text) = 0;
};

} // namespace headwarden
