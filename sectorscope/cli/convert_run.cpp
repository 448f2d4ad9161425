/*
 * Chooses the target's name for an image, checks it against the targets and inputs of the run, has
 * the disk converted, and words the outcome as text lines, an exit status, JSON and a summary
 * cell. Convert tells of a file error or a refusal through the result's Error and Refused, and the
 * functions after it look at Error before Refused. The targets written are remembered in the
 * Converter, so one object has to serve the whole run for a clash to be noticed.
 */
#include "convert_run.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/file_layer.h"
#include "common/shown_name.h"

namespace sectorscope::cli {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string Join(const std::string& folder, std::string_view name) {
    // "out/" and "a/x.img" give "out/a/x.img" without a doubled separator.
    if (!folder.empty() && IsSeparator(folder.back())) return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// The folders up to `target` made where they are missing, under `top` (made too); a folder
// below `top` that is a link is not gone through.
void MakeFolders(const std::string& top, const std::string& target) {
    const fs::path topPath = common::ToPath(top);
    const fs::path parent = common::ToPath(target).parent_path();
    std::error_code error;
    fs::create_directories(topPath, error);
    if (error) throw common::FileError(top, "cannot create the folder (" + error.message() + ")");
    fs::path at = topPath;
    // For top "out" and target "out/a/b/x.img" the parts are "a" and "b", each checked before the
    // next is added. A target directly in "out" gives the single part ".", which is skipped. Links
    // in `top` itself are not looked at.
    for (const auto& part : parent.lexically_relative(topPath)) {
        if (part == ".") continue;
        at /= part;
        const auto status = fs::symlink_status(at, error);
        if (status.type() == fs::file_type::symlink)
            throw common::FileError(common::FromPath(at), "a link: the copy is not put through it");
        // A missing name may leave its own error from symlink_status; create_directory sets
        // `error` afresh, so the test after it sees how the creation went.
        if (status.type() == fs::file_type::not_found) fs::create_directory(at, error);
        if (error)
            throw common::FileError(common::FromPath(at),
                                    "cannot create the folder (" + error.message() + ")");
    }
}

} // namespace

std::string Converter::TargetFor(const FileToHandle& file) const {
    const auto extension = convert::InfoOf(target_).Extension;
    if (outFolder_.empty()) return convert::TargetNameBeside(file.Name, target_);
    // A name given directly keeps none of its folders: "a/x.img" and "b/x.img" both lead to the
    // same target in the out folder, and Convert refuses the second once the first is written.
    std::string relative = common::ExtractFileName(file.Name);
    if (!file.Walked.empty() && file.Name.starts_with(file.Walked)) {
        // For the walked folder "disks", "disks/a/x.img" leaves "/a/x.img". The leading separators
        // must go as well, so that Join gets "a/x.img" and the tree is mirrored under the out
        // folder.
        relative = file.Name.substr(file.Walked.size());
        while (!relative.empty() && IsSeparator(relative.front())) relative.erase(0, 1);
    }
    return Join(outFolder_, common::ChangeFileExt(relative, extension));
}

convert::ConversionResult Converter::Convert(const FileToHandle& file, const DropResult& drop) {
    convert::ConversionResult result;
    // Set before anything can end the conversion early, as ConversionLines names the format for
    // refusals and errors too.
    result.Kind = target_;
    std::string target;
    try {
        target = TargetFor(file);
        // Checked before ConvertDrop runs, so the earlier file's target is still untouched when
        // this one is refused.
        for (const auto& earlier : written_)
            if (earlier == target || common::SameFile(earlier, target)) {
                result.Refused = "its target " + common::ShownName(target) +
                                 " was written for another file of this run";
                return result;
            }
        if (isInput_ && isInput_(file, target)) {
            result.Refused =
                "its target " + common::ShownName(target) + " is one of the files to handle";
            return result;
        }
        // The folders are made only when ConvertDrop calls back, so a conversion that ends before
        // that leaves no new folders behind.
        result = convert::ConvertDrop(file.Name, drop, target_, target, [&] {
            if (!outFolder_.empty()) MakeFolders(outFolder_, target);
        });
    } catch (const common::FileError& error) {
        result.Error = error.what();
        return result;
    }
    if (result.Refused == convert::TargetIsSource && outFolder_.empty())
        result.Refused += " (--out DIR writes it elsewhere)";
    // A refused or failed conversion is not recorded, so a later file may still take the same
    // name.
    if (!result.Written.empty()) written_.push_back(result.Written);
    return result;
}

std::vector<std::string> ConversionLines(const convert::ConversionResult& result) {
    const std::string name(convert::InfoOf(result.Kind).Name);
    if (!result.Error.empty()) return {"Not converted to " + name + ": " + result.Error};
    if (!result.Refused.empty()) return {"Not converted to " + name + ": " + result.Refused};
    std::vector<std::string> lines = {"Converted to " + name + ": " +
                                      common::ShownName(result.Written)};
    if (!result.Backup.empty())
        lines.push_back("Previous file kept as: " + common::ShownName(result.Backup));
    for (const auto& loss : result.Shown) lines.push_back("Lost: " + loss.Line);
    return lines;
}

// The gravest outcome decides: an error before a refusal, and a refusal before a loss. A target
// that was written still gives ExitLost when something was lost.
int ConversionStatus(const convert::ConversionResult& result) {
    if (!result.Error.empty()) return common::ExitFileError;
    if (!result.Refused.empty()) return common::ExitStopped;
    return result.SomethingLost() ? common::ExitLost : common::ExitOk;
}

void AddConversionJson(nlohmann::ordered_json& json, const convert::ConversionResult& result) {
    using nlohmann::ordered_json;
    // Both keys are set either way and exactly one of them is null, so a reader can test either.
    if (result.Written.empty()) {
        json["converted"] = nullptr;
        json["not_converted"] = result.Error.empty() ? result.Refused : result.Error;
    } else {
        json["converted"] = {{"target", convert::InfoOf(result.Kind).Word},
                             {"file", result.Written},
                             {"backup", result.Backup.empty() ? ordered_json(nullptr)
                                                              : ordered_json(result.Backup)}};
        json["not_converted"] = nullptr;
    }
    ordered_json lost = ordered_json::array();
    for (const auto& loss : result.Shown)
        lost.push_back({{"kind", convert::KindWord(loss.Kind)},
                        {"count", loss.Count},
                        {"text", loss.Text},
                        {"first", loss.First}});
    json["lost"] = std::move(lost);
}

// Counts the kinds of loss, not how often each occurred: one entry with a Count of 40 gives "1
// kind".
std::string LostCell(const convert::ConversionResult& result) {
    if (!result.Error.empty()) return "error";
    if (!result.Refused.empty()) return "refused";
    if (result.Shown.empty()) return "none";
    return std::to_string(result.Shown.size()) + (result.Shown.size() == 1 ? " kind" : " kinds");
}

} // namespace sectorscope::cli
