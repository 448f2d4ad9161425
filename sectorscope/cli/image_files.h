// The files on each image of a console run: its catalogue read from the disk the analysis
// kept, the listing printed in place of the report, and with --extract the files written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/files/extract.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/files/files.h"

namespace sectorscope::cli {

struct FilesWanted {
    // Not empty: every image's files are written into a folder of their own in it.
    std::string ExtractFolder;
    files::FileOptions Options;
};

// One image's catalogue as the console shows it. The volume points into the drop's disk
// model: it lives no longer than the DropResult it was read from.
struct ImageFiles {
    // Why no catalogue could be read (no sector data kept); empty when one was.
    std::string NotRead;
    common::files::Volume Volume;
    common::files::Catalogue Catalogue;
    bool Extracted = false;
    common::files::Extraction Extraction;
    // The error that ended the catalogue or its extraction; empty: none.
    std::string Error;

    // The block printed for the image.
    std::vector<std::string> Lines() const;
    // The "files" object of the image's JSON line.
    nlohmann::ordered_json Json() const;
    // 2 after an error, 1 where files were left out at the bound, else 0.
    int ExitStatus() const;
    // Files proper, and those of them that are not intact.
    common::files::CatalogueTotals Totals() const { return common::files::TotalsOf(Catalogue); }
};

// Why the diskdef `name` cannot be read from `diskdefs` (empty: where cpmtools looks): no
// such file, no such definition, a malformed one; empty when it can, or no name is given.
std::string DiskdefProblem(const std::string& diskdefs, const std::string& name);

class ImageFilesReader {
  public:
    explicit ImageFilesReader(FilesWanted wanted) : wanted_(std::move(wanted)) {}
    // File errors (a diskdefs file, a link in the way of the extraction) end in Error.
    ImageFiles Read(const std::string& file, const DropResult& result);

  private:
    FilesWanted wanted_;
    common::files::ImageFolderNames folders_;
};

} // namespace sectorscope::cli
