// One self-contained HTML page over every file of a run: totals, a table to sort
// and filter, and a detail view per image drawn from compact data when opened.
// The page is written as the run goes, one record per file; no report is kept
// past its own file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sectorscope/dispatch.h"

namespace common {
class SafeOutFile;
}

namespace sectorscope::cli {

struct ImageFiles;

// The alphabet a sector is written in: its worst kind times eight plus its size
// code (7 for any larger); the page's script reads the same one.
inline constexpr std::string_view SectorLetters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+,-.:;=?@^";
static_assert(SectorLetters.size() >= SectorKinds * 8, "a letter for every kind and size code");

// A file's record as the page embeds it. `report`: the lines of its report; `files`: the
// catalogue of its disk, when one was read.
nlohmann::ordered_json PageRecord(const std::string& file, const DropResult& result,
                                  const std::vector<std::string>& report,
                                  const ImageFiles* files = nullptr);

// JSON fit to stand inside a script element: no "<" to end it early.
std::string ScriptJson(const nlohmann::ordered_json& value);

class HtmlPage {
  public:
    // protect: files the page must never replace; files: the run reads catalogues, and the
    // page shows them. Throws common::FileError.
    HtmlPage(const std::string& target, const std::vector<std::string>& protect,
             bool files = false);
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    void Add(const std::string& file, const DropResult& result,
             const std::vector<std::string>& report, const ImageFiles* files = nullptr);
    // `emptyFolders`: folders given that held nothing to handle. Replaces the target.
    void Finish(const std::vector<std::string>& emptyFolders, std::size_t outputsPassedOver);

  private:
    std::unique_ptr<common::SafeOutFile> out_;
    bool files_;
    bool first_ = true;
};

// The page's template: before and after the place of its data.
std::string_view PageTemplate();

// The line near its top by which a page this tool wrote is known, whatever its name.
inline constexpr std::string_view PageMarker =
    "<meta name=\"generator\" content=\"sectorscope-cli page\">";
// `name` is a regular file (not a link) that begins as a page of this tool does. Read without
// waiting; a file that cannot be read is none.
bool IsOwnPage(const std::string& name);

} // namespace sectorscope::cli
