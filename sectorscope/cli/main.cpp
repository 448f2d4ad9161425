// sectorscope-cli: each file is handled as a drop on the window would be.
#include <iostream>

#include "common/console.h"
#include "common/interrupt_cleanup.h"
#include "common/program_arguments.h"
#include "console_window.h"
#include "sectorscope/dispatch.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace {

constexpr const char* Program = "sectorscope-cli";

void PrintUsage(std::ostream& out) {
    out << "Usage: " << Program << " [-l|--log] [-d|--dump] FILE...\n"
        << "Analyse FDI, Teledisk (TD0) and DSK/Extended DSK images, or rebuild an FDI or\n"
        << "DSK image from a saved report (FILE.log) and its dump (FILE.xdi).\n\n"
        << "  -l, --log      save the report beside each file as FILE.log\n"
        << "  -d, --dump     save the sector data beside each image as FILE.xdi\n"
        << "  -h, --help     show this help\n"
        << "      --version  show the version\n\n"
        << "Exit status: 0 all handled to the end, 1 a file was stopped or ignored,\n"
        << "2 a file error, 64 a usage error.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    common::RemoveTemporariesOnInterrupt();
    const common::ConsoleOutput console;
    const auto arguments = common::ProgramArguments(argc, argv);
    const auto parsed = common::ParseConsoleArguments(arguments, {{'l', "log"}, {'d', "dump"}});
    if (const int status =
            common::HandleConsoleBasics(parsed, Program, PROJECT_VERSION, PrintUsage);
        status >= 0)
        return status;

    const bool logWanted = parsed.optionSet[0];
    const bool dumpWanted = parsed.optionSet[1];
    int status = common::ExitOk;
    common::ReportPrinter printer(std::cout, parsed.files.size() > 1);
    for (const auto& file : parsed.files) {
        sectorscope::ConsoleWindow window(std::cerr, Program, dumpWanted, logWanted);
        window.SetCurrentFile(file);
        const auto result = sectorscope::FormDropFiles(window, {file});
        if (result.Outcome == sectorscope::DropOutcome::Ignored) {
            std::cerr << Program << ": " << file << ": ignored: " << result.Detail << '\n';
            status = common::WorseExit(status, common::ExitStopped);
            continue;
        }
        printer.Print(file, window.Report());
        std::cout.flush();
        if (result.Outcome == sectorscope::DropOutcome::Failed)
            status = common::WorseExit(status, common::ExitFileError);
        else if (result.Outcome == sectorscope::DropOutcome::Stopped)
            status = common::WorseExit(status, common::ExitStopped);
    }
    return status;
}
