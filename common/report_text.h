// Report lines are byte strings: text copied from an image passes through
// unchanged into logs and console output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Upper-case hex, zero-padded to `digits`, never cut; a negative value is
// written as its two's complement of `width` bits (32 or 64).
std::string Hex(std::int64_t value, int digits, int width = 32);

// One piece per CR LF; an empty text is one empty piece, a trailing CR LF adds an empty piece.
std::vector<std::string> SplitCrLf(std::string_view text);
// Lines ending at CR, LF or CR LF, as a saved report is read back; no empty piece after a final
// break.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of a report as a window or console holds them.
class ReportBuffer {
  public:
    void Clear() { lines_.clear(); }
    void Add(std::string_view text);
    const std::vector<std::string>& Lines() const { return lines_; }
    std::size_t Count() const { return lines_.size(); }
    std::string_view Line(std::size_t index) const { return lines_[index]; }
    // Characters of the whole text as a view joins it with line breaks.
    std::int64_t TextLength() const;

  private:
    std::vector<std::string> lines_;
};

// Writes lines joined and ended by CR LF, through a temporary file.
void SaveLines(const std::string& fileName, const std::vector<std::string>& lines,
               const std::vector<std::string>& protect = {});
std::vector<std::string> LoadLines(const std::string& fileName);

} // namespace common
