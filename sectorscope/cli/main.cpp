// sectorscope-cli: each file is handled as a drop on the window would be.
#include <iostream>

#include "common/console.h"
#include "common/interrupt_cleanup.h"
#include "common/program_arguments.h"
#include "common/wildcards.h"
#include "console_run.h"

namespace {

using sectorscope::cli::Program;

void PrintUsage(std::ostream& out) {
    out << "Usage: " << Program << " [-l|--log] [-d|--dump] [-r|--recursive] [--map] "
        << "[--summary|--json] FILE...\n"
        << "Analyse FDI, Teledisk (TD0) and DSK/Extended DSK images, or rebuild an FDI or\n"
        << "DSK image from a saved report (FILE.log) and its dump (FILE.xdi).\n\n"
        << "  -l, --log        save the report beside each file as FILE.log\n"
        << "  -d, --dump       save the sector data beside each image as FILE.xdi\n"
        << "      --map        draw each image's tracks and sectors beside it as FILE.svg\n"
        << "  -r, --recursive  handle every regular file in a FILE that is a folder\n"
        << "                   (sorted; hidden entries, symbolic links and this tool's\n"
        << "                   outputs, *.log *.xdi *.bak, passed over)\n"
        << "      --summary    one table row per file and a totals line, not the reports\n"
        << "      --json       one JSON object per file per line, not the reports\n"
        << "  -h, --help       show this help\n"
        << "      --version    show the version\n"
        << "Short options combine: -ld is -l -d.\n\n"
        << "Exit status: the worst over all files: 0 all handled to the end, 1 a file\n"
        << "was stopped or ignored, 2 a file error; 64 a usage error.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    common::RemoveTemporariesOnInterrupt();
    const common::ConsoleOutput console;
    const auto arguments = common::ProgramArguments(argc, argv);
    // No short forms for --summary and --json: no argument can spell a NUL letter.
    const auto parsed = common::ParseConsoleArguments(arguments, {{'l', "log"},
                                                                  {'d', "dump"},
                                                                  {'r', "recursive"},
                                                                  {'\0', "summary"},
                                                                  {'\0', "json"},
                                                                  {'\0', "map"}});
    if (const int status = common::HandleConsoleBasics(parsed, Program, PrintUsage); status >= 0)
        return status;
    if (parsed.optionSet[3] && parsed.optionSet[4]) {
        std::cerr << Program << ": --summary and --json cannot be combined\n";
        PrintUsage(std::cerr);
        return common::ExitUsage;
    }

    sectorscope::cli::RunOptions options;
    options.Log = parsed.optionSet[0];
    options.Dump = parsed.optionSet[1];
    options.Recursive = parsed.optionSet[2];
    options.Map = parsed.optionSet[5];
    if (parsed.optionSet[3]) options.Shown = sectorscope::cli::Output::Summary;
    if (parsed.optionSet[4]) options.Shown = sectorscope::cli::Output::Json;
    return sectorscope::cli::Run(options, common::ExpandWildcards(parsed.files), std::cout,
                                 std::cerr);
}
