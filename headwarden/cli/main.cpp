// headwarden-cli: each file is read as a drop on the window would be.
#include <iostream>

#include "common/console.h"
#include "common/interrupt_cleanup.h"
#include "common/program_arguments.h"
#include "console_window.h"
#include "headwarden/diskdef.h"
#include "headwarden/header_reader.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0"
#endif

namespace {

constexpr const char* Program = "headwarden-cli";
constexpr const char* DiskdefName = "korvet";

void PrintUsage(std::ostream& out) {
    out << "Usage: " << Program << " [-l|--log] [--diskdef] FILE...\n"
        << "Read the Korvet CP/M header of disk images (plain, or inside an FDI image\n"
        << "named *.fdi), check its checksum and print the CP/M disk parameters.\n\n"
        << "  -l, --log      save the report beside each file as FILE.log\n"
        << "      --diskdef  also print a cpmtools disk definition named \"" << DiskdefName
        << "\"\n"
        << "                 (save the output as ./diskdefs, then: cpmls -f " << DiskdefName
        << " FILE)\n"
        << "  -h, --help     show this help\n"
        << "      --version  show the version\n\n"
        << "Exit status: 0 all checksums right, 1 a checksum wrong or a file ignored,\n"
        << "2 a file error, 64 a usage error.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    common::RemoveTemporariesOnInterrupt();
    const common::ConsoleOutput console;
    const auto arguments = common::ProgramArguments(argc, argv);
    // No short form for --diskdef: no argument can spell a NUL letter.
    const auto parsed = common::ParseConsoleArguments(arguments, {{'l', "log"}, {'\0', "diskdef"}});
    if (const int status =
            common::HandleConsoleBasics(parsed, Program, PROJECT_VERSION, PrintUsage);
        status >= 0)
        return status;

    const bool logWanted = parsed.optionSet[0];
    const bool diskdefWanted = parsed.optionSet[1];
    // The console has no companion program to type into.
    headwarden::NoCompanion companion;
    int status = common::ExitOk;
    common::ReportPrinter printer(std::cout, parsed.files.size() > 1);
    for (const auto& file : parsed.files) {
        headwarden::ConsoleWindow window(std::cerr, Program, logWanted);
        window.SetCurrentFile(file);
        headwarden::HeaderReader reader(window, companion);
        const auto result = reader.FormDropFiles({file});
        if (result.Outcome == headwarden::DropOutcome::Ignored) {
            std::cerr << Program << ": " << file << ": ignored: " << result.Detail << '\n';
            status = common::WorseExit(status, common::ExitStopped);
            continue;
        }
        printer.Print(file, window.Report());
        if (result.Outcome == headwarden::DropOutcome::Failed) {
            status = common::WorseExit(status, common::ExitFileError);
        } else if (result.Outcome == headwarden::DropOutcome::ChecksumWrong) {
            status = common::WorseExit(status, common::ExitStopped);
        } else if (diskdefWanted) {
            const auto diskdef = headwarden::MakeDiskdef(reader.Params(), DiskdefName);
            if (diskdef.Lines.empty()) {
                std::cerr << Program << ": " << file << ": no diskdef: " << diskdef.Problem << '\n';
                status = common::WorseExit(status, common::ExitStopped);
            } else {
                std::cout << '\n';
                common::PrintLines(std::cout, diskdef.Lines);
            }
        }
        std::cout.flush();
    }
    return status;
}
