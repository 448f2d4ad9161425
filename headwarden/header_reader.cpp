#include "header_reader.h"

#include <exception>
#include <filesystem>

#include "common/file_layer.h"
#include "common/options.h"
#include "common/report_text.h"
#include "common/shown_name.h"
#include "texts.h"

namespace headwarden {

namespace {

std::string Field(std::string_view label, std::uint32_t value, int digits) {
    return std::string(label) + "#" + common::Hex(value, digits);
}

const std::string Rule10(10, '-');

// Windows names ignore letter case, and real FDI images are named in capitals.
bool IsFdiName(const std::string& name) {
    std::string ext = common::ExtractFileExt(name);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".fdi";
}

} // namespace

std::vector<std::string> ParameterLines(const DiskParams& p) {
    return {
        Field("len: ", p.len, 2),
        Field("den: ", p.den, 2),
        Field("sec: ", p.sec, 4),
        Field("trk: ", p.trk, 4),
        Rule10,
        Field("spt: ", p.spt, 4),
        Field("bsh: ", p.bsh, 2),
        Field("blm: ", p.blm, 2),
        Field("exm: ", p.exm, 2),
        Field("dsm: ", p.dsm, 4),
        Field("drm: ", p.drm, 4),
        Field("al:  ", p.al, 4),
        Field("cks: ", p.cks, 4),
        Field("off: ", p.off, 4),
        Rule10,
        Field("SecSize: ", SecSize(p), 4),
        Field("TrkNum: ", TrkNum(p), 4),
        Field("BlockSize: ", BlockSize(p), 4),
        Field("ExtentSize: ", ExtentSize(p), 6),
    };
}

namespace {

// The first line of a report this reader writes: the values, or the checksum's error,
// or the notice of an FDI image.
bool IsHeaderReport(std::string_view firstLine) {
    return firstLine.starts_with("len: #") || firstLine == "CheckSum - Error!" ||
           firstLine == "Attention! FDI File Detected.";
}

} // namespace

std::string LogFileName(const std::string& imageName) {
    return common::ChangeFileExt(imageName, ".log");
}

Texts EnglishTexts() {
    return {helptext, message1, message2};
}

HeaderReader::HeaderReader(WindowOps& window, Companion& companion, Texts texts)
    : window_(window), companion_(companion), texts_(std::move(texts)) {}

DropResult HeaderReader::FormCreate(const std::vector<std::string>& arguments) {
    if (companion_.MainWindowFound()) window_.SetCopyButtonVisible(true);
    Label2Click();
    if (arguments.empty()) return {};
    if (common::HasOption(arguments, 'l', "log")) window_.SetLogWanted(true);
    DropResult result;
    if (const auto file = common::FileArgument(arguments); file && common::FileExists(*file))
        result = FormDropFiles({*file});
    window_.MoveCaretToEnd();
    return result;
}

void HeaderReader::Label2Click() {
    window_.SetCopyButtonEnabled(false);
    window_.ClearReport();
    window_.ShowFileName("");
    // Translations may bring their own line breaks: one report line per text line.
    std::string_view text = texts_.helptext;
    for (;;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        window_.AddLine(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    window_.MoveCaretToStart();
}

DropResult HeaderReader::FormDropFiles(const std::vector<std::string>& FileNames) {
    if (FileNames.empty()) return {DropOutcome::Ignored, "no file name"};
    const std::string& name = FileNames.front();
    common::DroppedFile dropped;
    // A file that is there but cannot be opened is an error of the drop, shown as any other.
    std::exception_ptr openError;
    try {
        dropped = common::OpenDropped(name, HeaderSize, "a header");
    } catch (const std::exception&) {
        openError = std::current_exception();
    }
    if (!openError && !dropped.File) return {DropOutcome::Ignored, std::move(dropped.IgnoreReason)};

    window_.SetCopyButtonEnabled(false);
    window_.ClearReport();
    window_.ShowFileName(common::ExtractFileName(name));
    DropResult result;
    try {
        if (openError) std::rethrow_exception(openError);
        ReadHeader(*dropped.File, result);
        if (window_.IsLogWanted()) {
            const std::string logName = LogFileName(name);
            // A log this reader did not write (above all the analyser's report of an image of
            // the same name, the recipe of its rebuild) is kept, not silently replaced.
            std::string backup;
            // (The image itself in the log's place is refused by the save.)
            const bool input = logName == name || common::SameFile(logName, name);
            if (const auto first = common::FirstLineOf(logName);
                !input && first && !IsHeaderReport(*first))
                backup = common::KeepCopyAsBackup(logName, {name});
            // The announcement shows the name; the save uses it as it is.
            common::AnnounceAndSaveLog(window_, common::ShownName(logName),
                                       [&] { window_.SaveReport(logName, name); });
            result.Written.push_back(logName);
            if (!backup.empty()) {
                result.Written.push_back(backup);
                result.Backup = backup;
                window_.ShowMessage(common::ShownName(logName) +
                                    " was not made by this program: kept as " +
                                    common::ShownName(backup));
            }
        }
    } catch (const std::exception& error) {
        window_.ShowError(error.what());
        result.Outcome = DropOutcome::Failed;
        result.Detail = error.what();
    }
    // The verdict and the log's name are what the reader looks for.
    window_.MoveCaretToEnd();
    return result;
}

void HeaderReader::ReadHeader(common::InFile& SourceStream, DropResult& result) {
    const std::string& name = SourceStream.Name();
    std::int64_t start = 0;
    if (IsFdiName(name)) {
        std::array<std::uint8_t, 3> signature{};
        SourceStream.ReadExact(signature.data(), signature.size());
        if (signature == std::array<std::uint8_t, 3>{'F', 'D', 'I'}) {
            window_.AddLine("Attention! FDI File Detected.");
            result.InsideFdi = true;
            window_.AddLine(std::string(29, '-'));
            SourceStream.Seek(10);
            start = SourceStream.ReadU16();
        }
    }

    HeaderBytes header{};
    const bool inside = start + HeaderSize <= SourceStream.Size();
    if (inside) {
        SourceStream.Seek(start);
        SourceStream.ReadExact(header.data(), header.size());
    }
    if (!inside || HeaderChecksum(header) != header[31]) {
        window_.AddLine("CheckSum - Error!");
        window_.AddLine(std::string(17, '-'));
        result.Outcome = DropOutcome::ChecksumWrong;
        result.ChecksumRight = false;
        return;
    }

    DiskParams_ = DecodeHeader(header);
    for (const auto& line : ParameterLines(DiskParams_)) window_.AddLine(line);
    result.Outcome = DropOutcome::ChecksumRight;
    result.ChecksumRight = true;
    result.Params = DiskParams_;
    if (companion_.FieldsFound()) {
        window_.SetCopyButtonEnabled(true);
        window_.SetCopyButtonVisible(true);
    }
}

TransferOutcome HeaderReader::ButtonCopy2KalinorClick() {
    const TransferOutcome outcome = companion_.Transfer(DiskParams_);
    if (outcome == TransferOutcome::Transferred)
        window_.ShowMessage(texts_.message1);
    else if (outcome == TransferOutcome::Failed)
        window_.ShowMessage(texts_.message2);
    return outcome;
}

} // namespace headwarden
