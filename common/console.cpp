#include "console.h"

#include "options.h"

namespace common {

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
        if (!known && parsed.unknownOption.empty()) parsed.unknownOption = argument;
    }
    return parsed;
}

namespace {

// Lines gathered into blocks: a stream call per line costs more than the copy.
template <class Lines> void PrintRange(std::ostream& out, const Lines& lines) {
    constexpr std::size_t BlockSize = std::size_t{1} << 16;
    std::string block;
    block.reserve(BlockSize);
    const auto flush = [&] {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
    };
    for (const std::string_view line : lines) {
        if (block.size() + line.size() + 1 > BlockSize) flush();
        block.append(line).push_back('\n');
    }
    flush();
}

} // namespace

void PrintLines(std::ostream& out, const ReportBuffer& lines) {
    PrintRange(out, lines);
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
    PrintRange(out, lines);
}

int HandleConsoleBasics(const ConsoleArguments& parsed, const std::string& program,
                        const std::string& version, void (*printUsage)(std::ostream&)) {
    if (!parsed.unknownOption.empty()) {
        std::cerr << program << ": unknown option " << parsed.unknownOption << '\n';
        printUsage(std::cerr);
        return ExitUsage;
    }
    if (parsed.help) {
        printUsage(std::cout);
        return ExitOk;
    }
    if (parsed.version) {
        std::cout << program << ' ' << version << '\n';
        return ExitOk;
    }
    if (parsed.files.empty()) {
        std::cerr << program << ": no file given\n";
        printUsage(std::cerr);
        return ExitUsage;
    }
    return -1;
}

void ReportPrinter::Print(const std::string& file, const ReportBuffer& lines) {
    if (several_) {
        if (!first_) out_ << '\n';
        out_ << "==> " << file << " <==\n";
    }
    first_ = false;
    PrintLines(out_, lines);
}

} // namespace common
