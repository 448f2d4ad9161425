// One run of sectorscope-cli over its files, after the options are read.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sectorscope/convert/targets.h"

namespace sectorscope::cli {

inline constexpr const char* Program = "sectorscope-cli";

enum class Output {
    Reports, // each file's report, streamed as it is made
    Summary, // one table row per file, then the totals
    Json,    // one JSON object per file per line
};

struct RunOptions {
    bool Log = false;
    bool Dump = false;
    bool Recursive = false;
    bool Map = false;
    // With Output::Json: every track and sector of each file's disk.
    bool Sectors = false;
    // Not empty: the page over every file is written there too.
    std::string Page;
    // Each image's disk written in this format too; the conversion is told, not the report.
    std::optional<convert::Target> Convert;
    // With Convert: the folder the targets go to, a walk's tree mirrored in it.
    std::string OutFolder;
    Output Shown = Output::Reports;
    // Each image's catalogue in place of its report, and in the JSON, summary and page.
    bool Files = false;
    // With Files, not empty: each image's files are written into a folder of their own there.
    std::string ExtractFolder;
    // With Files: the cpmtools diskdef to read CP/M by, and the diskdefs file that holds it.
    std::string DiskdefName;
    std::string DiskdefsFile;
};

// Handles every file as a drop on the window would be; returns the worst exit status.
int Run(const RunOptions& options, const std::vector<std::string>& names, std::ostream& out,
        std::ostream& err);

} // namespace sectorscope::cli
