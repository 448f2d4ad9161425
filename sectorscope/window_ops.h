// The only way the analyser's logic reaches its window: the Qt and Win32 windows, the
// console tool and the test doubles each provide these operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace sectorscope {

// A caret index past any report: MoveCaret puts the caret at the report's end.
inline constexpr std::int64_t ReportEnd = std::numeric_limits<std::int64_t>::max();

class WindowOps {
  public:
    virtual ~WindowOps() = default;

    virtual void ClearReport() = 0;
    // Split at each CR LF; an empty text adds an empty line. Bytes pass unchanged.
    virtual void AddLine(std::string_view text) = 0;
    // Removes the last `count` lines, all of them added by the latest AddLine: a
    // log announcement whose save failed. A console that streams holds the
    // latest AddLine's lines back until the next one or the drop's end.
    virtual void TakeBackLines(std::size_t count) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    virtual void SetStatusText(std::string_view text) = 0;
    virtual void SetStatusHint(std::string_view text) = 0;
    virtual void RedrawStatusBar() = 0;

    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void SetProgressMin(std::int32_t value) = 0;
    virtual void SetProgressMax(std::int32_t value) = 0;
    virtual void SetProgressPosition(std::int32_t value) = 0;

    // A warning that does not stop the analysis; modal in a window.
    virtual void ShowMessage(std::string_view text) = 0;
    // An error that ended the operation.
    virtual void ShowError(std::string_view text) = 0;

    // Writes the report as a log file; throws common::FileError.
    virtual void SaveReport(const std::string& fileName) = 0;
    virtual bool IsDumpWanted() const = 0;
    virtual bool IsLogWanted() const = 0;
    // The command line ticks the boxes; nothing unticks them.
    virtual void SetDumpWanted(bool wanted) = 0;
    virtual void SetLogWanted(bool wanted) = 0;
    // The console's --map: the drop's disk is drawn beside the file. Windows draw it themselves.
    virtual bool IsMapWanted() const { return false; }
    // The drop's sector bytes are kept in its disk model (files, conversion).
    virtual bool IsSectorDataWanted() const { return false; }
    // 0 is the start of the report; an index past its text is the end.
    virtual void MoveCaret(std::int64_t characterIndex) = 0;
};

// A window with no status bar, progress bar or caret, as the console tool and the fuzz
// targets have: those operations do nothing.
class WindowWithoutBars : public WindowOps {
  public:
    void SetStatusText(std::string_view) override {}
    void SetStatusHint(std::string_view) override {}
    void RedrawStatusBar() override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetProgressMin(std::int32_t) override {}
    void SetProgressMax(std::int32_t) override {}
    void SetProgressPosition(std::int32_t) override {}
    void MoveCaret(std::int64_t) override {}
};

// Passes every operation on to an inner window: the base of a window that changes only a
// few of them, such as the report that counts its lines.
class ForwardingWindow : public WindowOps {
  public:
    explicit ForwardingWindow(WindowOps& inner) : inner_(inner) {}

    void ClearReport() override { inner_.ClearReport(); }
    void AddLine(std::string_view text) override { inner_.AddLine(text); }
    void TakeBackLines(std::size_t count) override { inner_.TakeBackLines(count); }
    void BeginUpdate() override { inner_.BeginUpdate(); }
    void EndUpdate() override { inner_.EndUpdate(); }
    void SetStatusText(std::string_view text) override { inner_.SetStatusText(text); }
    void SetStatusHint(std::string_view text) override { inner_.SetStatusHint(text); }
    void RedrawStatusBar() override { inner_.RedrawStatusBar(); }
    void ShowProgress() override { inner_.ShowProgress(); }
    void HideProgress() override { inner_.HideProgress(); }
    void SetProgressMin(std::int32_t value) override { inner_.SetProgressMin(value); }
    void SetProgressMax(std::int32_t value) override { inner_.SetProgressMax(value); }
    void SetProgressPosition(std::int32_t value) override { inner_.SetProgressPosition(value); }
    void ShowMessage(std::string_view text) override { inner_.ShowMessage(text); }
    void ShowError(std::string_view text) override { inner_.ShowError(text); }
    void SaveReport(const std::string& fileName) override { inner_.SaveReport(fileName); }
    bool IsDumpWanted() const override { return inner_.IsDumpWanted(); }
    bool IsLogWanted() const override { return inner_.IsLogWanted(); }
    void SetDumpWanted(bool wanted) override { inner_.SetDumpWanted(wanted); }
    void SetLogWanted(bool wanted) override { inner_.SetLogWanted(wanted); }
    bool IsMapWanted() const override { return inner_.IsMapWanted(); }
    bool IsSectorDataWanted() const override { return inner_.IsSectorDataWanted(); }
    void MoveCaret(std::int64_t characterIndex) override { inner_.MoveCaret(characterIndex); }

  private:
    WindowOps& inner_;
};

// Ends the bulk update on every way out, errors included.
class BulkUpdate {
  public:
    explicit BulkUpdate(WindowOps& window) : window_(window) { window_.BeginUpdate(); }
    ~BulkUpdate() { End(); }
    BulkUpdate(const BulkUpdate&) = delete;
    BulkUpdate& operator=(const BulkUpdate&) = delete;
    void End() {
        if (active_) {
            active_ = false;
            window_.EndUpdate();
        }
    }

  private:
    WindowOps& window_;
    bool active_ = true;
};

} // namespace sectorscope
