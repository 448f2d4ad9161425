// Reading the Korvet CP/M header of a dropped image: checksum, parameter
// report, the log, and the companion button's state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_layer.h"
#include "headwarden/companion/companion.h"
#include "headwarden/disk_params.h"
#include "headwarden/window_ops.h"

namespace headwarden {

// The header's decoding is common's: sectorscope finds Korvet disks by it too.
using common::files::korvet::BlockSize;
using common::files::korvet::DecodeHeader;
using common::files::korvet::ExtentSize;
using common::files::korvet::HeaderBytes;
using common::files::korvet::HeaderChecksum;
using common::files::korvet::HeaderSize;
using common::files::korvet::SecSize;
using common::files::korvet::TrkNum;

// The image's name with ".log" in place of its extension.
std::string LogFileName(const std::string& imageName);

// The seventeen lines from "len: #" to "ExtentSize: #", rules included.
std::vector<std::string> ParameterLines(const DiskParams& params);

// The companion program as the reader needs it; the window-system search
// stands behind it in the programs, a double in the tests.
class Companion {
  public:
    virtual ~Companion() = default;
    virtual bool MainWindowFound() = 0;
    virtual bool FieldsFound() = 0;
    virtual TransferOutcome Transfer(const DiskParams& params) = 0;
};

class WindowSystemCompanion : public Companion {
  public:
    explicit WindowSystemCompanion(WindowSystem& windows) : windows_(windows) {}
    bool MainWindowFound() override { return FindCompanionMainWindow(windows_); }
    bool FieldsFound() override {
        CompanionEdits edits;
        return FindCompanion(windows_, edits);
    }
    TransferOutcome Transfer(const DiskParams& params) override {
        return TransferToCompanion(windows_, params);
    }

  private:
    WindowSystem& windows_;
};

// Where no companion can be reached (the console tool).
class NoCompanion : public Companion {
  public:
    bool MainWindowFound() override { return false; }
    bool FieldsFound() override { return false; }
    TransferOutcome Transfer(const DiskParams&) override {
        return TransferOutcome::CompanionNotFound;
    }
};

struct Texts {
    std::string helptext;
    std::string message1;
    std::string message2;
};
Texts EnglishTexts();

enum class DropOutcome {
    Ignored,       // missing, a folder, or under 32 bytes: nothing changed
    ChecksumRight, // the parameters were reported and kept
    ChecksumWrong, // the failure lines were reported
    Failed,        // ended by a file error, shown with ShowError
};

// What became of a drop besides its report lines, filled where the lines that
// say it are written; the console tool reads it (exit status, JSON).
struct DropResult {
    DropResult() = default;
    DropResult(DropOutcome outcome, std::string detail)
        : Outcome(outcome), Detail(std::move(detail)) {}

    DropOutcome Outcome = DropOutcome::Ignored;
    std::string Detail; // why a file was ignored, or the error text
    // Set once the checksum was compared; an error afterwards keeps it.
    std::optional<bool> ChecksumRight;
    // The values of a header whose checksum is right.
    std::optional<DiskParams> Params;
    // The header was looked for in an FDI image's data area.
    bool InsideFdi = false;
    // The log, once saved, and the backup of another file's log it took the place of.
    std::vector<std::string> Written;
    // That backup; empty: none.
    std::string Backup;
};

// The window's behaviour without the window: event handlers and the kept parameters.
class HeaderReader {
  public:
    HeaderReader(WindowOps& window, Companion& companion, Texts texts = EnglishTexts());

    // `arguments` without the program name. The file's drop result (Ignored without one), so
    // that a window can show what it learnt.
    DropResult FormCreate(const std::vector<std::string>& arguments);
    void Label2Click();
    DropResult FormDropFiles(const std::vector<std::string>& FileNames);
    TransferOutcome ButtonCopy2KalinorClick();

    const DiskParams& Params() const { return DiskParams_; }

  private:
    void ReadHeader(common::InFile& SourceStream, DropResult& result);

    WindowOps& window_;
    Companion& companion_;
    Texts texts_;
    DiskParams DiskParams_;
};

} // namespace headwarden
