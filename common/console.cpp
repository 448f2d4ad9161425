#include "console.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>

#include "options.h"
#include "report_text.h"
#include "shown_name.h"
#include "version_text.h"

namespace common {

namespace {

// "-ld": letters of short options given together; every letter must be one.
bool SetCombinedLetters(std::string_view argument, const std::vector<ConsoleOption>& options,
                        ConsoleArguments& parsed) {
    if (argument.size() < 3 || argument[1] == '-') return false;
    const auto option = [&](char letter) {
        std::size_t i = 0;
        while (i < options.size() && options[i].letter != letter) ++i;
        return i;
    };
    for (const char letter : argument.substr(1))
        if (letter != 'h' && option(letter) == options.size()) return false;
    for (const char letter : argument.substr(1)) {
        if (letter == 'h')
            parsed.help = true;
        else
            parsed.optionSet[option(letter)] = true;
    }
    return true;
}

} // namespace

ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& arguments,
                                       const std::vector<ConsoleOption>& options) {
    ConsoleArguments parsed;
    parsed.optionSet.assign(options.size(), false);
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        if (optionsEnded || !IsOptionArgument(argument)) {
            parsed.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        bool known = false;
        for (std::size_t i = 0; i < options.size(); ++i)
            if (MatchesOption(argument, options[i].letter, options[i].word)) {
                parsed.optionSet[i] = true;
                known = true;
            }
        if (MatchesOption(argument, 'h', "help")) {
            parsed.help = true;
            known = true;
        } else if (argument == "--version") {
            parsed.version = true;
            known = true;
        }
        if (!known) known = SetCombinedLetters(argument, options, parsed);
        if (!known && parsed.unknownOption.empty()) parsed.unknownOption = argument;
    }
    return parsed;
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.put('\n');
    }
}

void PrintJsonLine(std::ostream& out, const nlohmann::ordered_json& object) {
    out << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

std::string FitColumns(std::string_view text, std::size_t columns, bool keepTail) {
    if (Columns(text) <= columns) return std::string(text);
    if (columns <= 3) return std::string(columns, '.');
    const auto starts = [&](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    std::size_t kept = 0;
    if (keepTail) {
        std::size_t start = text.size();
        while (start > 0 && kept < columns - 3)
            if (starts(--start)) ++kept;
        return "..." + std::string(text.substr(start));
    }
    std::size_t end = 0;
    while (end < text.size() && (kept < columns - 3 || !starts(end)))
        if (starts(end++)) ++kept;
    while (end > 0 && text[end - 1] == ' ') --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string_view WithoutFileName(std::string_view text, std::string_view file) {
    if (!file.empty() && text.starts_with(file) && text.substr(file.size()).starts_with(": "))
        text.remove_prefix(file.size() + 2);
    return text;
}

int UsageError(const std::string& program, std::string_view text) {
    std::cerr << program << ": " << text << '\n'
              << "Try '" << program << " --help' for the options.\n";
    return ExitUsage;
}

int HandleConsoleBasics(const ConsoleArguments& parsed, const std::string& program,
                        void (*printUsage)(std::ostream&)) {
    if (!parsed.unknownOption.empty())
        return UsageError(program, "unknown option " + parsed.unknownOption);
    if (parsed.help) {
        printUsage(std::cout);
        return ExitOk;
    }
    if (parsed.version) {
        std::cout << VersionText(program) << '\n';
        return ExitOk;
    }
    if (parsed.files.empty()) return UsageError(program, "no file given");
    return -1;
}

namespace {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::size_t TerminalWidth() {
#ifndef _WIN32
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

} // namespace

ProgressLine ProgressLine::ForTerminal(std::ostream& out, std::ostream& err) {
    return ProgressLine(out, err, IsTerminal(stderr), IsTerminal(stdout), TerminalWidth());
}

ProgressLine::ProgressLine(std::ostream& out, std::ostream& err, bool errTerminal, bool outTerminal,
                           std::size_t width)
    : out_(out), err_(err), errTerminal_(errTerminal), outTerminal_(outTerminal), width_(width) {}

void ProgressLine::Show(std::size_t done, std::size_t total, std::string_view name) {
    if (!errTerminal_) return;
    // What was printed comes before the line that follows it.
    out_.flush();
    // Appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "[" + std::string.
    std::string text(1, '[');
    text.append(std::to_string(done)).append(1, '/').append(std::to_string(total)).append("] ");
    // One column stays free: a line that fills the terminal would wrap.
    const std::size_t room = width_ > Columns(text) + 1 ? width_ - Columns(text) - 1 : 0;
    text += FitColumns(name, room, true);
    // Spaces cover the rest of a longer line before it.
    const std::size_t columns = Columns(text);
    if (shown_ && columns < shownColumns_) text.append(shownColumns_ - columns, ' ');
    err_ << '\r' << text;
    err_.flush();
    shownColumns_ = std::max(columns, shown_ ? shownColumns_ : 0);
    shown_ = true;
}

void ProgressLine::BeforeOutput() {
    if (outTerminal_) BeforeDiagnostic();
}

void ProgressLine::BeforeDiagnostic() {
    if (!shown_) return;
    err_ << '\r' << std::string(shownColumns_, ' ') << '\r';
    err_.flush();
    shown_ = false;
    shownColumns_ = 0;
}

namespace {

// Lines go out in blocks: a stream or file call per line costs more than the copy.
constexpr std::size_t BlockSize = std::size_t{1} << 16;

} // namespace

StreamedReport::StreamedReport(std::ostream* out, bool several, ProgressLine* progress)
    : out_(out), several_(several), progress_(progress) {}

void StreamedReport::BeginDrop(const std::string& file, std::string logName,
                               std::vector<std::string> protect) {
    file_ = file;
    headed_ = false;
    held_.clear();
    heldEnds_.clear();
    logName_ = std::move(logName);
    protect_ = std::move(protect);
    log_.reset();
    logError_.reset();
}

void StreamedReport::Clear() {
    held_.clear();
    heldEnds_.clear();
    logBlock_.clear();
    log_.reset();
    logError_.reset();
}

void StreamedReport::Add(std::string_view text) {
    PrintHeld();
    // Kept in one string: a line costs no allocation.
    ForEachCrLfPiece(text, [this](std::string_view line) {
        held_.append(line);
        heldEnds_.push_back(held_.size());
        WriteLog(line);
    });
}

void StreamedReport::TakeBack(std::size_t count) {
    heldEnds_.resize(heldEnds_.size() - std::min(count, heldEnds_.size()));
    held_.resize(heldEnds_.empty() ? 0 : heldEnds_.back());
}

void StreamedReport::PrintHeld() {
    std::size_t start = 0;
    for (const auto end : heldEnds_) {
        Print(std::string_view(held_).substr(start, end - start));
        start = end;
    }
    held_.clear();
    heldEnds_.clear();
}

void StreamedReport::SaveLog(const std::string& fileName) {
    if (fileName != logName_)
        throw std::logic_error("the console kept its log for " + logName_ + ", not " + fileName);
    FlushLog();
    if (logError_) throw *logError_;
    log_->Commit();
    log_.reset();
}

void StreamedReport::EndDrop(bool heading) {
    PrintHeld();
    if (heading && !headed_) Heading();
    FlushOutput();
    logBlock_.clear();
    log_.reset();
    logError_.reset();
    logName_.clear();
}

void StreamedReport::Print(std::string_view line) {
    // Output that failed (its reader gone) is not made any more; the log still is.
    if (!out_ || !*out_) return;
    if (!headed_) Heading();
    outBlock_.append(line).push_back('\n');
    if (outBlock_.size() >= BlockSize) FlushOutput();
}

void StreamedReport::Heading() {
    headed_ = true;
    if (!out_) return;
    if (several_) {
        if (!firstReport_) outBlock_ += '\n';
        outBlock_ += "==> " + ShownName(file_) + " <==\n";
    }
    firstReport_ = false;
}

void StreamedReport::FlushOutput() {
    if (out_ && !*out_) outBlock_.clear();
    if (!out_ || outBlock_.empty()) return;
    if (progress_) progress_->BeforeOutput();
    out_->write(outBlock_.data(), static_cast<std::streamsize>(outBlock_.size()));
    outBlock_.clear();
}

void StreamedReport::WriteLog(std::string_view line) {
    if (logName_.empty() || logError_) return;
    logBlock_.append(line).append("\r\n");
    if (logBlock_.size() >= BlockSize) FlushLog();
}

// A log that cannot be made or written makes its save fail, not the analysis.
void StreamedReport::FlushLog() {
    if (logError_) return;
    try {
        if (!log_) log_ = std::make_unique<SafeOutFile>(logName_, protect_);
        log_->Write(logBlock_);
    } catch (const FileError& error) {
        logError_ = error;
        log_.reset();
    }
    logBlock_.clear();
}

} // namespace common
