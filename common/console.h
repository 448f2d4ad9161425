// Pieces shared by the console tools: argument parsing, the report as it is
// streamed to standard output and to the log, the progress line, exit statuses.
#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "file_layer.h"

namespace common {

struct ConsoleOption {
    char letter;
    std::string word;
};

struct ConsoleArguments {
    std::vector<bool> optionSet; // parallel to the options asked for
    std::vector<std::string> files;
    bool help = false;
    bool version = false;
    std::string unknownOption; // non-empty: a usage error
};

// Options may stand anywhere; "--" ends them; a lone "-" is a file name. Short options
// combine ("-ld"); a single dash may also take the word ("-log").
ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& arguments,
                                       const std::vector<ConsoleOption>& options);

void PrintLines(std::ostream& out, const std::vector<std::string>& lines);

// One object on one line (JSON Lines); bytes that are not UTF-8 become U+FFFD.
void PrintJsonLine(std::ostream& out, const nlohmann::ordered_json& object);

// Characters as a terminal shows them: a UTF-8 sequence counts once.
std::size_t Columns(std::string_view text);
// The text cut to `columns`, "..." standing for what is cut: at the end, or
// with `keepTail` at the start.
std::string FitColumns(std::string_view text, std::size_t columns, bool keepTail = false);

// An error text without the "FILE: " it begins with when it is about `file`: the
// console's line names the file already.
std::string_view WithoutFileName(std::string_view text, std::string_view file);

// A usage error on standard error: the error and a line that points at --help, not the whole
// help. Returns ExitUsage.
int UsageError(const std::string& program, std::string_view text);

// Answers --help and --version, and refuses unknown options or a missing file.
// Returns the status to exit with, or -1 when the files are to be handled.
int HandleConsoleBasics(const ConsoleArguments& parsed, const std::string& program,
                        void (*printUsage)(std::ostream&));

// One updating line on standard error for long runs ("[done/total] name"),
// drawn only when standard error is a terminal. Whatever else goes to the
// terminal erases it first; the next Show draws it again.
class ProgressLine {
  public:
    // Asks the system whether standard error and standard output are terminals.
    static ProgressLine ForTerminal(std::ostream& out, std::ostream& err);
    ProgressLine(std::ostream& out, std::ostream& err, bool errTerminal, bool outTerminal,
                 std::size_t width);

    void Show(std::size_t done, std::size_t total, std::string_view name);
    // Before a line to standard output or standard error.
    void BeforeOutput();
    void BeforeDiagnostic();
    // Leaves the terminal without the line.
    void Finish() { BeforeDiagnostic(); }

  private:
    std::ostream& out_;
    std::ostream& err_;
    bool errTerminal_;
    bool outTerminal_;
    std::size_t width_;
    bool shown_ = false;
    std::size_t shownColumns_ = 0;
};

// The report of one drop after another as the core makes it: each line goes at
// once to the output (when the report is printed) and to the log's temporary
// (when a log is wanted), and none is kept. The lines of the latest Add wait
// for the next Add or the drop's end before they are printed, since the core
// may take them back (a log announcement whose save failed). The log is
// committed only when the core saves it; a log that cannot be made or
// written is that save's error.
class StreamedReport {
  public:
    // out: null when no report is printed. several: each report is headed by
    // "==> FILE <==" (as head does), after an empty line from the second on.
    StreamedReport(std::ostream* out, bool several, ProgressLine* progress = nullptr);

    // logName empty: no log; protect: files the log must never replace.
    void BeginDrop(const std::string& file, std::string logName,
                   std::vector<std::string> protect = {});
    // The core clears before its first line, so only a log begun is started anew.
    void Clear();
    void Add(std::string_view text);
    void TakeBack(std::size_t count);
    // Throws FileError; `fileName` must be the log named at BeginDrop.
    void SaveLog(const std::string& fileName);
    // Prints what waits; `heading`: a report without lines still gets its heading.
    // A log not saved is removed.
    void EndDrop(bool heading);

  private:
    void PrintHeld();
    void Print(std::string_view line);
    void Heading();
    void FlushOutput();
    void WriteLog(std::string_view line);
    void FlushLog();

    std::ostream* out_;
    bool several_;
    ProgressLine* progress_;
    bool firstReport_ = true;
    std::string file_;
    bool headed_ = false;
    // The last text's lines, printed when the next comes (TakeBack may drop them).
    std::string held_;
    std::vector<std::size_t> heldEnds_;
    std::string outBlock_;
    std::string logBlock_;
    std::string logName_;
    std::vector<std::string> protect_;
    std::unique_ptr<SafeOutFile> log_;
    std::optional<FileError> logError_;
};

// Exit statuses of the console tools, combined as the worst one met. A conversion that
// lost something came to its end: any file stopped or failed is worse, though its number
// is lower.
enum ExitStatus : int {
    ExitOk = 0,
    ExitStopped = 1,
    ExitFileError = 2,
    ExitLost = 3,
    ExitUsage = 64
};
inline int ExitRank(int status) {
    switch (status) {
    case ExitOk:
        return 0;
    case ExitLost:
        return 1;
    case ExitStopped:
        return 2;
    case ExitFileError:
        return 3;
    default:
        return 4 + status;
    }
}
inline int WorseExit(int a, int b) {
    return ExitRank(a) >= ExitRank(b) ? a : b;
}

} // namespace common
