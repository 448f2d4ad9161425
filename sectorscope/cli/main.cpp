// sectorscope-cli: each file is handled as a drop on the window would be.
#include <iostream>
#include <tuple>

#include "common/console.h"
#include "common/interrupt_cleanup.h"
#include "common/options.h"
#include "common/program_arguments.h"
#include "common/wildcards.h"
#include "console_run.h"
#include "image_files.h"
#include "sectorscope/convert/targets.h"

namespace {

using sectorscope::cli::Program;

// Handed to HandleConsoleBasics as a function, so the stream is the caller's choice. Nothing ties
// this text to the parsing in main: a new option has to be added in both places.
void PrintUsage(std::ostream& out) {
    out << "Usage: " << Program << " [-l|--log] [-d|--dump] [-r|--recursive] [--map] "
        << "[--summary|--json [--sectors]] [--html PAGE]\n"
        << "       [--files] [--extract DIR] [--diskdef NAME [--diskdefs FILE]]\n"
        << "       [--convert edsk|fdi|img [--out DIR]] FILE...\n"
        << "Analyse FDI, Teledisk (TD0) and DSK/Extended DSK images, or rebuild an FDI or\n"
        << "DSK image from a saved report (FILE.log) and its dump (FILE.xdi).\n\n"
        << "  -l, --log        save the report beside each file as FILE.log\n"
        << "  -d, --dump       save the sector data beside each image as FILE.xdi\n"
        << "      --map        draw each image's tracks and sectors beside it as FILE.svg\n"
        << "      --html PAGE  write one HTML page over all files to PAGE: totals, a table\n"
        << "                   to sort and filter, each image's map and warnings\n"
        << "  -r, --recursive  handle every regular file in a FILE that is a folder\n"
        << "                   (sorted; hidden entries, symbolic links and this tool's\n"
        << "                   outputs, *.log *.xdi *.bak *.svg and its pages, passed over)\n"
        << "      --summary    one table row per file and a totals line, not the reports\n"
        << "      --json       one JSON object per file per line, not the reports\n"
        << "      --sectors    with --json: every track and sector of each image too\n"
        << "      --files      each image's files (TR-DOS, CP/M, FAT12) with the damage that\n"
        << "                   hit them, in place of the report; in --json, --summary and\n"
        << "                   --html too\n"
        << "      --extract DIR  write each image's files into DIR/IMAGE-NAME/, listed in\n"
        << "                   files.txt and files.json there (implies --files)\n"
        << "      --diskdef NAME  read CP/M by this cpmtools diskdef\n"
        << "      --diskdefs FILE the diskdefs file holding it (default: ./diskdefs, then\n"
        << "                   cpmtools' own /etc/cpmtools/diskdefs)\n"
        << "      --convert F  write each image as Extended DSK (edsk, NAME.dsk), FDI (fdi,\n"
        << "                   NAME.fdi) or a raw sector image (img, NAME.img) beside it,\n"
        << "                   and tell what the format could not carry instead of the report\n"
        << "      --out DIR    with --convert: write there (-r mirrors the folders walked)\n"
        << "  -h, --help       show this help\n"
        << "      --version    show the version\n"
        << "Short options combine: -ld is -l -d.\n\n"
        << "Exit status: the worst over all files: 0 all handled to the end, 3 a\n"
        << "conversion lost something, 1 a file was stopped, ignored or not converted,\n"
        << "2 a file error; 64 a usage error.\n";
}

// "--WORD VALUE" or "--WORD=VALUE" taken out of the arguments, before "--"; false when
// VALUE is missing, or is an option (a forgotten value would take the next option's place).
bool TakeValueOption(std::vector<std::string>& arguments, std::string_view word,
                     std::string& value) {
    const std::string option = "--" + std::string(word);
    // The index moves only past arguments that are kept. After an erase the next argument has slid
    // into place i, so stepping on would skip it. From {"--out", "d", "a.dsk"} two entries go and
    // i stays 0, now at "a.dsk". When an option is repeated, the last value wins.
    for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--";) {
        // The "=" is part of the comparison so that one option cannot match a longer one:
        // "--diskdef=" does not begin "--diskdefs=F".
        if (arguments[i].rfind(option + "=", 0) == 0) {
            // For "--out=dir" the option is 5 characters long, so the value starts at 6: "dir".
            // This form also takes a value that begins with a dash, which the two-argument form
            // may refuse.
            value = arguments[i].substr(option.size() + 1);
            if (value.empty()) return false;
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (arguments[i] == option) {
            if (i + 1 >= arguments.size() || common::IsOptionArgument(arguments[i + 1]))
                return false;
            // Copied out before the erase, which destroys or overwrites both strings.
            value = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else {
            ++i;
        }
    }
    // True also when the option does not occur. `value` is then untouched, and main reads its
    // empty string as "not given".
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before any output on the standard streams. From here on they are buffered apart
    // from C stdio, so mixing in printf could put output out of order.
    std::ios::sync_with_stdio(false);
    common::RemoveTemporariesOnInterrupt();
    common::ConsoleOutput console;
    auto arguments = common::ProgramArguments(argc, argv);
    std::string page, extract, diskdef, diskdefs;
    // Each entry holds the option's word, the string that receives its value and the end of the
    // error message. These options are taken out before ParseConsoleArguments runs, since its
    // table below lists only options without a value.
    for (const auto& [word, value, what] :
         {std::tuple<const char*, std::string*, const char*>{"html", &page, "the page to write"},
          {"extract", &extract, "the folder to write into"},
          {"diskdef", &diskdef, "the diskdef to read CP/M by"},
          {"diskdefs", &diskdefs, "the diskdefs file"}}) {
        if (!TakeValueOption(arguments, word, *value))
            return common::UsageError(Program,
                                      "--" + std::string(word) + " needs the name of " + what);
    }
    std::string convertWord, outFolder;
    if (!TakeValueOption(arguments, "convert", convertWord))
        return common::UsageError(Program, "--convert needs a format: edsk, fdi or img");
    if (!TakeValueOption(arguments, "out", outFolder))
        return common::UsageError(Program, "--out needs the folder to write into");
    // An empty word is looked up too; only a word that was given and not recognised is an error.
    // Without --convert the target stays empty, and the run converts nothing.
    const auto target = sectorscope::convert::TargetOfWord(convertWord);
    if (!convertWord.empty() && !target)
        return common::UsageError(Program, "--convert takes edsk, fdi or img, not " + convertWord);
    if (!outFolder.empty() && !target)
        return common::UsageError(Program, "--out goes with --convert");
    // No short forms for --summary and --json: no argument can spell a NUL letter.
    const auto parsed = common::ParseConsoleArguments(arguments, {{'l', "log"},
                                                                  {'d', "dump"},
                                                                  {'r', "recursive"},
                                                                  {'\0', "summary"},
                                                                  {'\0', "json"},
                                                                  {'\0', "map"},
                                                                  {'\0', "sectors"},
                                                                  {'\0', "files"}});
    // A negative status means go on. The numbers used for optionSet below are positions in the
    // table above: 0 log, 1 dump, 2 recursive, 3 summary, 4 json, 5 map, 6 sectors, 7 files. A new
    // option belongs at the end, or every later index shifts.
    if (const int status = common::HandleConsoleBasics(parsed, Program, PrintUsage); status >= 0)
        return console.Finish(status, Program);
    if (parsed.optionSet[3] && parsed.optionSet[4]) {
        return common::UsageError(Program, "--summary and --json cannot be combined");
    }

    if (parsed.optionSet[6] && !parsed.optionSet[4]) {
        return common::UsageError(Program, "--sectors goes with --json");
    }

    // --extract writes the catalogue's files: it reads them as --files does.
    const bool files = parsed.optionSet[7] || !extract.empty();
    // Tests the combined `files`, not the --files flag, so --extract alone is enough to allow a
    // diskdef.
    if ((!diskdef.empty() || !diskdefs.empty()) && !files)
        return common::UsageError(Program, "--diskdef and --diskdefs go with --files or --extract");
    // Must be refused here: DiskdefProblem returns no problem for an empty name, so a lone
    // --diskdefs would otherwise be passed over without a word.
    if (!diskdefs.empty() && diskdef.empty())
        return common::UsageError(Program, "--diskdefs goes with --diskdef");
    // A name the diskdefs do not hold is told once, before any image is read.
    if (const auto problem = sectorscope::cli::DiskdefProblem(diskdefs, diskdef); !problem.empty())
        return common::UsageError(Program, "--diskdef " + diskdef + ": " + problem);

    sectorscope::cli::RunOptions options;
    // The combined value again, so the run reads catalogues when only --extract was given.
    options.Files = files;
    options.ExtractFolder = extract;
    options.DiskdefName = diskdef;
    options.DiskdefsFile = diskdefs;
    options.Log = parsed.optionSet[0];
    options.Dump = parsed.optionSet[1];
    options.Recursive = parsed.optionSet[2];
    options.Map = parsed.optionSet[5];
    options.Sectors = parsed.optionSet[6];
    options.Page = page;
    options.Convert = target;
    options.OutFolder = outFolder;
    // At most one of these two applies, as the pair was refused above; with neither, Shown keeps
    // the default of RunOptions.
    if (parsed.optionSet[3]) options.Shown = sectorscope::cli::Output::Summary;
    if (parsed.optionSet[4]) options.Shown = sectorscope::cli::Output::Json;
    const int status =
        sectorscope::cli::Run(options, common::ExpandWildcards(parsed.files), std::cout, std::cerr);
    // The run's status goes through the console object after all output, and what Finish returns
    // is the exit status of the process.
    return console.Finish(status, Program);
}
