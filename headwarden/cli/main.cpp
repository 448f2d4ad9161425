// headwarden-cli: each file is read as a drop on the window would be.
#include <iostream>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/files/listing.h"
#include "common/interrupt_cleanup.h"
#include "common/program_arguments.h"
#include "common/shown_name.h"
#include "common/wildcards.h"
#include "console_window.h"
#include "headwarden/disk_files.h"
#include "headwarden/diskdef.h"
#include "headwarden/geometry_check.h"
#include "headwarden/header_reader.h"
#include "result_json.h"

namespace {

constexpr const char* Program = "headwarden-cli";
constexpr const char* DiskdefName = "korvet";

void PrintUsage(std::ostream& out) {
    out << "Usage: " << Program << " [-l|--log] [--diskdef|--json] [--files] FILE...\n"
        << "Read the Korvet CP/M header of disk images (plain, or inside an FDI image\n"
        << "named *.fdi), check its checksum and print the CP/M disk parameters.\n\n"
        << "  -l, --log      save the report beside each file as FILE.log\n"
        << "      --diskdef  also print a cpmtools disk definition named \"" << DiskdefName
        << "\"\n"
        << "                 (save the output as ./diskdefs, then: cpmls -f " << DiskdefName
        << " FILE)\n"
        << "      --files    also list the disk's CP/M files, read by the header's values\n"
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
    // No short form for --diskdef, --json and --files: no argument can spell a NUL letter.
    const auto parsed = common::ParseConsoleArguments(
        arguments, {{'l', "log"}, {'\0', "diskdef"}, {'\0', "json"}, {'\0', "files"}});
    if (const int status = common::HandleConsoleBasics(parsed, Program, PrintUsage); status >= 0)
        return console.Finish(status, Program);

    const bool logWanted = parsed.optionSet[0];
    const bool diskdefWanted = parsed.optionSet[1];
    const bool jsonWanted = parsed.optionSet[2];
    const bool filesWanted = parsed.optionSet[3];
    if (diskdefWanted && jsonWanted) {
        return common::UsageError(Program, "--diskdef and --json cannot be combined");
    }
    // The console has no companion program to type into.
    headwarden::NoCompanion companion;
    int status = common::ExitOk;
    const auto files = common::ExpandWildcards(parsed.files);
    common::StreamedReport report(jsonWanted ? nullptr : &std::cout, files.size() > 1);
    headwarden::ConsoleWindow window(report, std::cerr, Program, logWanted);
    // Each output path this run wrote, and for which file: a.kdi and a.img both write a.log.
    std::map<std::string, std::string> writtenFor;
    for (const auto& file : files) {
        window.BeginDrop(file);
        headwarden::HeaderReader reader(window, companion);
        const auto result = reader.FormDropFiles({file});
        window.EndDrop(result.Outcome != headwarden::DropOutcome::Ignored);
        for (const auto& path : result.Written) {
            auto [earlier, first] = writtenFor.try_emplace(path, file);
            if (first || earlier->second == file) continue;
            window.Diagnose("", common::ShownName(path) + " replaces the one this run wrote for " +
                                    common::ShownName(earlier->second));
            earlier->second = file;
        }
        status = common::WorseExit(status, headwarden::ExitStatusOf(result));
        if (result.Outcome == headwarden::DropOutcome::Ignored)
            window.Diagnose("ignored: ", result.Detail);
        // A right checksum alone does not make the values usable; the report stays as it is.
        if (result.Params)
            for (const auto& problem : headwarden::GeometryProblems(*result.Params))
                window.Diagnose("the values cannot describe the disk: ", problem);
        // The files of a disk whose header was read; the header's report stays as it is.
        std::unique_ptr<headwarden::DiskFiles> disk;
        if (filesWanted && result.Outcome == headwarden::DropOutcome::ChecksumRight) {
            try {
                disk = std::make_unique<headwarden::DiskFiles>(file, reader.Params(),
                                                               result.InsideFdi);
            } catch (const std::exception& error) {
                window.Diagnose("error: ", error.what());
                status = common::WorseExit(status, common::ExitFileError);
            }
        }
        if (jsonWanted) {
            auto json = headwarden::JsonOf(file, result);
            if (filesWanted)
                json["files"] =
                    disk ? common::files::CatalogueJson(disk->Volume(), disk->Catalogue())
                         : nlohmann::ordered_json(nullptr);
            common::PrintJsonLine(std::cout, json);
        } else {
            if (diskdefWanted && result.Outcome == headwarden::DropOutcome::ChecksumRight)
                status = common::WorseExit(status, PrintDiskdef(window, reader.Params()));
            if (disk) {
                std::cout << '\n';
                common::PrintLines(
                    std::cout, common::files::CatalogueLines(disk->Volume(), disk->Catalogue()));
            }
        }
        std::cout.flush();
    }
    return console.Finish(status, Program);
}
