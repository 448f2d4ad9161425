#include "header_reader.h"

#include <exception>
#include <filesystem>

#include "common/file_layer.h"
#include "common/little_endian.h"
#include "common/options.h"
#include "common/report_text.h"
#include "common/shown_name.h"
#include "texts.h"

namespace headwarden {

namespace {

std::uint16_t Word(const HeaderBytes& header, std::size_t offset) {
    return common::LeU16(header.data() + offset);
}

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

std::uint8_t HeaderChecksum(const HeaderBytes& header) {
    std::uint8_t sum = 0x66;
    for (std::size_t i = 0; i < 31; ++i) sum = static_cast<std::uint8_t>(sum + header[i]);
    return sum;
}

DiskParams DecodeHeader(const HeaderBytes& header) {
    DiskParams params;
    params.len = header[10];
    params.den = header[11];
    params.sec = Word(header, 12);
    params.trk = Word(header, 14);
    params.spt = Word(header, 16);
    params.bsh = header[18];
    params.blm = header[19];
    params.exm = header[20];
    params.dsm = Word(header, 21);
    params.drm = Word(header, 23);
    params.al = Word(header, 25);
    params.cks = Word(header, 27);
    params.off = Word(header, 29);
    return params;
}

std::uint16_t SecSize(const DiskParams& params) {
    return static_cast<std::uint16_t>(std::uint32_t{128} << (params.len % 32));
}

std::uint32_t TrkNum(const DiskParams& params) {
    return (std::uint32_t{params.den} + 1) * params.trk;
}

std::uint32_t BlockSize(const DiskParams& params) {
    return (std::uint32_t{params.blm} + 1) * 128;
}

std::uint32_t ExtentSize(const DiskParams& params) {
    return (std::uint32_t{params.exm} + 1) * 16384;
}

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

std::string LogFileName(const std::string& imageName) {
    return common::ChangeFileExt(imageName, ".log");
}

Texts EnglishTexts() {
    return {helptext, message1, message2};
}

HeaderReader::HeaderReader(WindowOps& window, Companion& companion, Texts texts)
    : window_(window), companion_(companion), texts_(std::move(texts)) {}

void HeaderReader::FormCreate(const std::vector<std::string>& arguments) {
    if (companion_.MainWindowFound()) window_.SetCopyButtonVisible(true);
    Label2Click();
    if (arguments.empty()) return;
    if (common::HasOption(arguments, 'l', "log")) window_.SetLogWanted(true);
    if (common::FileExists(arguments.front())) FormDropFiles({arguments.front()});
    window_.MoveCaretToEnd();
}

void HeaderReader::Label2Click() {
    window_.SetCopyButtonEnabled(false);
    window_.ClearReport();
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
    DropResult result;
    try {
        if (openError) std::rethrow_exception(openError);
        ReadHeader(*dropped.File, result);
        if (window_.IsLogWanted()) {
            const std::string logName = LogFileName(name);
            // The announcement shows the name; the save uses it as it is.
            common::AnnounceAndSaveLog(window_, common::ShownName(logName),
                                       [&] { window_.SaveReport(logName, name); });
            result.Written.push_back(logName);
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
