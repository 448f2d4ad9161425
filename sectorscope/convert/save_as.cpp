/*
 * Saves an image in another format and words the result for a window. SaveAs analyses the file
 * afresh through a QuietWindow, hands the drop to ConvertDrop and sorts the result into a status
 * line, a message and an error text. A refusal comes back as a result with nothing written, a file
 * error as an exception; both end in a SaveAsOutcome, so the caller has one shape to show.
 */
#include "save_as.h"

#include <array>

#include "common/file_layer.h"
#include "common/shown_name.h"
#include "sectorscope/dispatch.h"

namespace sectorscope::convert {

namespace {

constexpr std::array<SaveAsFilter, 3> Filters = {{
    {Target::Edsk, "Extended DSK (*.dsk)", "*.dsk"},
    {Target::Fdi, "FDI (*.fdi)", "*.fdi"},
    {Target::Raw, "Raw sector image (*.img)", "*.img"},
}};

// The second analysis tells the window nothing: the report shown stays the first one's.
class QuietWindow final : public WindowWithoutBars {
  public:
    void ClearReport() override {}
    void AddLine(std::string_view) override {}
    void TakeBackLines(std::size_t) override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view) override {}
    void SaveReport(const std::string&) override {}
    bool IsDumpWanted() const override { return false; }
    bool IsLogWanted() const override { return false; }
    void SetDumpWanted(bool) override {}
    void SetLogWanted(bool) override {}
    // The one request answered with yes: conversion needs the sectors' bytes and is refused for a
    // model that kept none.
    bool IsSectorDataWanted() const override { return true; }
};

std::string Kinds(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " kind" : " kinds");
}

} // namespace

std::span<const SaveAsFilter> SaveAsFilters() {
    return Filters;
}

// A log is also a handled drop but holds no image to convert, and an analysis that began without
// completing would give only part of a disk.
bool Savable(const DropResult& drop) {
    return drop.Outcome == DropOutcome::Handled && drop.Format != "log" && drop.Disk.Begun() &&
           drop.Disk.Complete();
}

std::string ProposedName(const std::string& image, Target target) {
    const std::string beside = TargetNameBeside(image, target);
    // Saving "disk.dsk" as EDSK would propose the image's own name, so "disk-converted.dsk" is
    // proposed instead.
    if (beside != image) return beside;
    return common::ChangeFileExt(image, "") + "-converted" + std::string(InfoOf(target).Extension);
}

SaveAsOutcome SaveAs(const std::string& image, Target target, const std::string& targetName) {
    SaveAsOutcome outcome;
    const std::string name(InfoOf(target).Name);
    try {
        QuietWindow window;
        const DropResult drop = FormDropFiles(window, {image});
        const ConversionResult result = ConvertDrop(image, drop, target, targetName);
        if (result.Written.empty()) {
            outcome.Status = "Not saved as " + name;
            outcome.Message = "Not saved as " + name + ": " + result.Refused;
            return outcome;
        }
        outcome.Written = true;
        const std::string shown = common::ExtractFileName(common::ShownName(result.Written));
        // Counts kinds of loss, not sectors: 12 sectors with CRC errors alone read as "1 kind
        // lost".
        outcome.Status =
            "Saved as " + name + ": " + shown + " - " +
            (result.Shown.empty() ? "nothing lost" : Kinds(result.Shown.size()) + " lost");
        if (!result.Shown.empty()) {
            outcome.Message = "Saved as " + name + ": " + common::ShownName(result.Written) +
                              "\r\n\r\nWhat " + name + " could not carry:";
            for (const auto& loss : result.Shown) outcome.Message += "\r\n" + loss.Line;
        }
        // With losses the backup's name joins the message; without, it goes to the status line, so
        // that Message stays empty when everything was carried.
        if (!result.Backup.empty()) {
            const std::string kept = common::ShownName(result.Backup);
            if (outcome.Message.empty())
                outcome.Status += " (previous file kept as " + common::ExtractFileName(kept) + ")";
            else
                outcome.Message += "\r\n\r\nPrevious file kept as: " + kept;
        }
    } catch (const common::FileError& error) {
        outcome.Status = "Not saved as " + name;
        outcome.Error = error.what();
    }
    return outcome;
}

} // namespace sectorscope::convert
