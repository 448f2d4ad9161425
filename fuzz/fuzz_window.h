// The window of the sectorscope fuzz targets: only what the targets check. The tests'
// recording window keeps each line as a string of its own and every progress step,
// which under the fuzzer's instrumentation cost more than most analyses.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/report_text.h"
#include "sectorscope/window_ops.h"

namespace fuzzing {

// The report as the saved log's bytes (each line ended by CR LF) and where each line ends:
// a tiny image can make a hundred thousand lines, and saving them is then one write.
// The memory is handed on from execution to execution: fresh megabytes each time cost
// more in page faults than the analysis.
class ReportText {
  public:
    ReportText() : held_(Take()) {}
    ~ReportText() { Spare().push_back(std::move(held_)); }
    ReportText(const ReportText&) = delete;
    ReportText& operator=(const ReportText&) = delete;

    // One line per piece of the text between CR LF pairs, as the windows split it.
    void Add(std::string_view text) {
        common::ForEachCrLfPiece(text, [this](std::string_view line) { AddLine(line); });
    }
    void Clear() { held_.size = held_.count = 0; }
    void RemoveLast(std::size_t count) {
        held_.count -= std::min(count, held_.count);
        held_.size = held_.count ? held_.ends[held_.count - 1] : 0;
    }
    std::size_t Count() const { return held_.count; }
    std::string_view Line(std::size_t index) const {
        const std::size_t start = index ? held_.ends[index - 1] : 0;
        return {held_.text.get() + start, held_.ends[index] - 2 - start};
    }
    std::string_view Text() const { return {held_.text.get(), held_.size}; }

  private:
    struct Held {
        std::unique_ptr<char[]> text;
        std::size_t size = 0, room = 0;
        std::unique_ptr<std::size_t[]> ends;
        std::size_t count = 0, endRoom = 0;
    };

    static std::vector<Held>& Spare() {
        static std::vector<Held> spare;
        return spare;
    }
    static Held Take() {
        auto& spare = Spare();
        if (spare.empty()) return {};
        Held held = std::move(spare.back());
        spare.pop_back();
        held.size = held.count = 0;
        return held;
    }
    template <typename T>
    static void Grow(std::unique_ptr<T[]>& data, std::size_t used, std::size_t& room,
                     std::size_t needed) {
        if (needed <= room) return;
        const std::size_t larger = std::max(needed, std::max<std::size_t>(room * 2, 4096));
        auto moved = std::make_unique_for_overwrite<T[]>(larger);
        if (used) std::memcpy(moved.get(), data.get(), used * sizeof(T));
        data = std::move(moved);
        room = larger;
    }
    void AddLine(std::string_view line) {
        const std::size_t end = held_.size + line.size() + 2;
        Grow(held_.text, held_.size, held_.room, end);
        Grow(held_.ends, held_.count, held_.endRoom, held_.count + 1);
        char* at = held_.text.get() + held_.size;
        if (!line.empty()) std::memcpy(at, line.data(), line.size());
        at[line.size()] = '\r';
        at[line.size() + 1] = '\n';
        held_.size = end;
        held_.ends[held_.count++] = end;
    }

    Held held_;
};

class Window : public sectorscope::WindowWithoutBars {
  public:
    bool dumpWanted = false;
    bool logWanted = false;
    bool sectorDataWanted = false;
    int updateDepth = 0;

    const ReportText& Report() const { return report_; }
    // The last line, empty when there is none.
    std::string_view LastLine() const {
        return report_.Count() ? report_.Line(report_.Count() - 1) : std::string_view();
    }

    void ClearReport() override { report_.Clear(); }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void TakeBackLines(std::size_t count) override { report_.RemoveLast(count); }
    void BeginUpdate() override { ++updateDepth; }
    void EndUpdate() override {
        if (updateDepth == 0) throw std::logic_error("EndUpdate without BeginUpdate");
        --updateDepth;
    }
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view) override {}
    void SaveReport(const std::string& fileName) override {
        common::SafeOutFile out(fileName);
        out.Write(report_.Text());
        out.Commit();
    }
    bool IsDumpWanted() const override { return dumpWanted; }
    bool IsLogWanted() const override { return logWanted; }
    void SetDumpWanted(bool wanted) override { dumpWanted = wanted; }
    void SetLogWanted(bool wanted) override { logWanted = wanted; }
    bool IsSectorDataWanted() const override { return sectorDataWanted; }

  private:
    ReportText report_;
};

} // namespace fuzzing
