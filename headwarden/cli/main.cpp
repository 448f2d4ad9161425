// headwarden-cli: each file is read as a drop on the window would be.
#include <iostream>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/interrupt_cleanup.h"
#include "common/program_arguments.h"
#include "common/wildcards.h"
#include "console_window.h"
#include "headwarden/diskdef.h"
#include "headwarden/geometry_check.h"
#include "headwarden/header_reader.h"
#include "result_json.h"

namespace {

constexpr const char* Program = "headwarden-cli";
constexpr const char* DiskdefName = "korvet";

void PrintUsage(std::ostream& out) {
    out << "Usage: " << Program << " [-l|--log] [--diskdef|--json] FILE...\n"
        << "Read the Korvet CP/M header of disk images (plain, or inside an FDI image\n"
        << "named *.fdi), check its checksum and print the CP/M disk parameters.\n\n"
        << "  -l, --log      save the report beside each file as FILE.log\n"
        << "      --diskdef  also print a cpmtools disk definition named \"" << DiskdefName
        << "\"\n"
        << "                 (save the output as ./diskdefs, then: cpmls -f " << DiskdefName
        << " FILE)\n"
        << "      --json     one JSON object per file per line, not the reports\n"
        << "  -h, --help     show this help\n"
        << "      --version  show the version\n\n"
        << "Exit status: 0 all checksums right, 1 a checksum wrong or a file ignored,\n"
        << "2 a file error, 64 a usage error.\n";
}

// Returns the status the diskdef gives the file.
int PrintDiskdef(headwarden::ConsoleWindow& window, const headwarden::DiskParams& params) {
    const auto diskdef = headwarden::MakeDiskdef(params, DiskdefName);
    if (diskdef.Lines.empty()) {
        window.Diagnose("no diskdef: ", diskdef.Problem);
        return common::ExitStopped;
    }
    std::cout << '\n';
    common::PrintLines(std::cout, diskdef.Lines);
    return common::ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    common::RemoveTemporariesOnInterrupt();
    common::ConsoleOutput console;
    const auto arguments = common::ProgramArguments(argc, argv);
    // No short form for --diskdef and --json: no argument can spell a NUL letter.
    const auto parsed =
        common::ParseConsoleArguments(arguments, {{'l', "log"}, {'\0', "diskdef"}, {'\0', "json"}});
    if (const int status = common::HandleConsoleBasics(parsed, Program, PrintUsage); status >= 0)
        return console.Finish(status, Program);

    const bool logWanted = parsed.optionSet[0];
    const bool diskdefWanted = parsed.optionSet[1];
    const bool jsonWanted = parsed.optionSet[2];
    if (diskdefWanted && jsonWanted) {
        std::cerr << Program << ": --diskdef and --json cannot be combined\n";
        PrintUsage(std::cerr);
        return common::ExitUsage;
    }
    // The console has no companion program to type into.
    headwarden::NoCompanion companion;
    int status = common::ExitOk;
    const auto files = common::ExpandWildcards(parsed.files);
    common::StreamedReport report(jsonWanted ? nullptr : &std::cout, files.size() > 1);
    headwarden::ConsoleWindow window(report, std::cerr, Program, logWanted);
    for (const auto& file : files) {
        window.BeginDrop(file);
        headwarden::HeaderReader reader(window, companion);
        const auto result = reader.FormDropFiles({file});
        window.EndDrop(result.Outcome != headwarden::DropOutcome::Ignored);
        status = common::WorseExit(status, headwarden::ExitStatusOf(result));
        if (result.Outcome == headwarden::DropOutcome::Ignored)
            window.Diagnose("ignored: ", result.Detail);
        // A right checksum alone does not make the values usable; the report stays as it is.
        if (result.Params)
            for (const auto& problem : headwarden::GeometryProblems(*result.Params))
                window.Diagnose("the values cannot describe the disk: ", problem);
        if (jsonWanted)
            common::PrintJsonLine(std::cout, headwarden::JsonOf(file, result));
        else if (diskdefWanted && result.Outcome == headwarden::DropOutcome::ChecksumRight)
            status = common::WorseExit(status, PrintDiskdef(window, reader.Params()));
        std::cout.flush();
    }
    return console.Finish(status, Program);
}
