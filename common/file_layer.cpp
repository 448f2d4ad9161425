#include "file_layer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "count_text.h"

namespace common {

namespace fs = std::filesystem;

FileError::FileError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(fileName + ": " + reason), fileName_(fileName), reason_(reason) {}

fs::path ToPath(std::string_view utf8Name) {
    return fs::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

std::string FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

constexpr std::string_view NotRegularReason = "not a regular file";

[[noreturn]] void ThrowOpenError(const std::string& name, const std::error_code& error) {
    if (error == std::errc::is_a_directory) throw FileError(name, "cannot open: it is a folder");
    if (error == LinkRefused()) throw FileError(name, "cannot open: it is a symbolic link");
    if (error == NotRegularFile()) throw FileError(name, "cannot open: it is not a regular file");
    throw FileError(name, "cannot open for reading (" + error.message() + ")");
}

} // namespace

bool FileExists(std::string_view name) {
    return !name.empty() && Files().Kind(std::string(name)) == EntryKind::File;
}

std::int64_t FileSize(std::string_view name) {
    return Files().Size(std::string(name));
}

bool SameFile(std::string_view a, std::string_view b) {
    return Files().SameFile(std::string(a), std::string(b));
}

namespace {

std::string TooSmall(std::int64_t size, std::int64_t minimumSize, std::string_view what) {
    return "too small for " + std::string(what) + " (" + Bytes(size) + ", at least " +
           std::to_string(minimumSize) + " needed)";
}

// Why a name is passed over as the name shows it; empty when it looks like a file to read.
std::string IgnoreReasonByName(const std::string& name) {
    switch (Files().Kind(name)) {
    case EntryKind::File:
        return {};
    case EntryKind::Folder:
        return "is a folder";
    case EntryKind::Other:
        return std::string(NotRegularReason);
    case EntryKind::None:
        break;
    }
    return "no such file";
}

} // namespace

std::string IgnoreReason(std::string_view name, std::int64_t minimumSize, std::string_view what) {
    if (name.empty()) return "no such file";
    if (auto reason = IgnoreReasonByName(std::string(name)); !reason.empty()) return reason;
    const auto size = FileSize(name);
    if (size >= minimumSize) return {};
    return TooSmall(size, minimumSize, what);
}

DroppedFile OpenDropped(std::string_view name, std::int64_t minimumSize, std::string_view what,
                        Links links) {
    DroppedFile dropped;
    const std::string fileName(name);
    if (links == Links::Refuse && Files().IsLink(fileName)) ThrowOpenError(fileName, LinkRefused());
    // The name is looked at first, so that a device named is never opened.
    if (name.empty())
        dropped.IgnoreReason = "no such file";
    else
        dropped.IgnoreReason = IgnoreReasonByName(fileName);
    if (!dropped.IgnoreReason.empty()) return dropped;
    std::error_code error;
    auto file = Files().OpenRead(fileName, error, links);
    if (!file) {
        if (error == std::errc::no_such_file_or_directory)
            dropped.IgnoreReason = "no such file";
        else if (error == std::errc::is_a_directory)
            dropped.IgnoreReason = "is a folder";
        else if (error == NotRegularFile())
            dropped.IgnoreReason = std::string(NotRegularReason);
        else
            ThrowOpenError(fileName, error);
        return dropped;
    }
    if (file->Size() < minimumSize) {
        dropped.IgnoreReason = TooSmall(file->Size(), minimumSize, what);
        return dropped;
    }
    dropped.File = std::make_unique<InFile>(fileName, std::move(file));
    return dropped;
}

namespace {
std::size_t LastElementStart(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}
} // namespace

std::string ExtractFileExt(std::string_view name) {
    const auto start = LastElementStart(name);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < start) return {};
    return std::string(name.substr(dot));
}

std::string ExtractFileName(std::string_view name) {
    return std::string(name.substr(LastElementStart(name)));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
    const auto start = LastElementStart(name);
    const auto dot = name.rfind('.');
    const auto stem = (dot == std::string_view::npos || dot < start) ? name : name.substr(0, dot);
    return std::string(stem) + std::string(ext);
}

// ---- InFile ----

namespace {

// Reads from the disk come in blocks of this size, starting on a multiple of BlockAlign
// so that a step back to the previous sector seldom needs a new block.
constexpr std::size_t BlockSize = 1 << 18;
constexpr std::int64_t BlockAlign = 1 << 16;
constexpr std::size_t FirstBlockSize = 1 << 12;

} // namespace

InFile::InFile(std::string name, Links links) : name_(std::move(name)) {
    auto& files = Files();
    std::error_code error;
    file_ = files.OpenRead(name_, error, links);
    if (!file_) {
        // Windows refuses to open a folder as a file without saying why.
        if (error != LinkRefused() && files.Kind(name_) == EntryKind::Folder)
            error = std::make_error_code(std::errc::is_a_directory);
        ThrowOpenError(name_, error);
    }
    TakeOpened();
}

InFile::InFile(std::string name, std::unique_ptr<ReadableFile> file)
    : name_(std::move(name)), file_(std::move(file)) {
    TakeOpened();
}

void InFile::TakeOpened() {
    size_ = file_->Size();
    if (const auto held = file_->Held(); held.size() == static_cast<std::size_t>(size_)) {
        blockData_ = held.data();
        blockLength_ = held.size();
        held_ = true;
    }
}

InFile::~InFile() = default;

bool InFile::Refill() {
    if (held_ || position_ >= size_) return false;
    // The first block is small: many a file is opened for its first bytes only.
    const auto blockSize = static_cast<std::size_t>(
        std::min<std::int64_t>(size_, buffer_ ? BlockSize : FirstBlockSize));
    if (bufferSize_ < blockSize) {
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize);
        bufferSize_ = blockSize;
    }
    std::int64_t start = bufferSize_ < BlockSize ? position_ : position_ - position_ % BlockAlign;
    if (static_cast<std::uint64_t>(size_ - start) < bufferSize_)
        start = std::max<std::int64_t>(0, size_ - static_cast<std::int64_t>(bufferSize_));
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(bufferSize_), size_ - start));
    std::error_code error;
    const std::size_t got = file_->ReadAt(start, buffer_.get(), wanted, error);
    if (error) throw FileError(name_, "read failed (" + error.message() + ")");
    blockData_ = buffer_.get();
    blockStart_ = start;
    blockLength_ = got;
    return InBlock(1);
}

std::size_t InFile::ReadBeyondBlock(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t left = count - done;
        const auto offset = static_cast<std::uint64_t>(position_ - blockStart_);
        if (offset < blockLength_) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, blockLength_ - offset));
            TakeFromBlock(out + done, take);
            done += take;
        } else if (!held_ && left >= BlockSize && position_ < size_) {
            // Large reads go straight to the caller's buffer.
            std::error_code error;
            const std::size_t got = file_->ReadAt(position_, out + done, left, error);
            if (error) throw FileError(name_, "read failed (" + error.message() + ")");
            position_ += static_cast<std::int64_t>(got);
            done += got;
            if (got < left) break;
        } else if (!Refill()) {
            break;
        }
    }
    return done;
}

void InFile::ReadExactBeyondBlock(void* buffer, std::size_t count) {
    const auto at = position_;
    if (ReadBeyondBlock(buffer, count) != count)
        throw FileError(name_,
                        "unexpected end of file: " + Bytes(static_cast<std::int64_t>(count)) +
                            " needed at offset " + std::to_string(at));
}

std::size_t InFile::ReadZeroFilled(void* buffer, std::size_t count) {
    const std::size_t got = Read(buffer, count);
    if (got < count) std::memset(static_cast<char*>(buffer) + got, 0, count - got);
    return got;
}

void InFile::Seek(std::int64_t position) {
    if (position < 0) throw FileError(name_, "seek before the start of the file");
    position_ = position;
}

std::vector<std::uint8_t> InFile::ReadAll() {
    Seek(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

// ---- SafeOutFile ----

namespace {

struct TargetPlace {
    std::string folder; // "" for the current folder
    std::string leaf;
};

TargetPlace PlaceOf(std::string_view target) {
    const fs::path path = ToPath(target);
    return {path.has_parent_path() ? FromPath(path.parent_path()) : std::string(),
            FromPath(path.filename())};
}

std::string InFolder(const std::string& folder, const std::string& leaf) {
    return folder.empty() ? leaf : FromPath(ToPath(folder) / ToPath(leaf));
}

std::string Hex(std::uint64_t value, std::size_t digits = 1) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789abcdef"[value & 15]);
        value >>= 4;
    } while (value || text.size() < digits);
    return text;
}

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3;
    }
    return hash;
}

// A temporary's name is its target's name with at most 42 bytes around it; a name
// longer than this stands for the target with its start and a hash of the whole, so that
// targets whose names reach the system's limit (255 bytes) still get temporaries.
constexpr std::size_t TagLength = 200;

std::string TemporaryTag(std::string_view leaf) {
    if (leaf.size() <= TagLength) return std::string(leaf);
    std::size_t cut = TagLength - 17;
    // Not within a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
    return std::string(leaf.substr(0, cut)) + "~" + Hex(Fnv1a(leaf), 16);
}

// `entry` parsed as ".<tag>.<process id>-<hex serial>.tmp": its tag; none when it is no
// temporary.
std::optional<std::string> TemporaryTagOf(std::string_view entry) {
    constexpr std::string_view suffix = ".tmp";
    if (!entry.starts_with('.') || !entry.ends_with(suffix)) return std::nullopt;
    const auto rest = entry.substr(0, entry.size() - suffix.size());
    const auto dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot < 2) return std::nullopt;
    const auto middle = rest.substr(dot + 1);
    const auto dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 19 || dash + 1 == middle.size())
        return std::nullopt;
    for (const char c : middle.substr(0, dash))
        if (c < '0' || c > '9') return std::nullopt;
    for (const char c : middle.substr(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return std::string(rest.substr(1, dot - 1));
}

// The folder locks this process holds, by folder as the targets name it. A backup is
// written while its image's folder is held; a second lock of the folder would wait for the
// first for ever. Outputs are written on the one thread the programs have.
class FolderHold {
  public:
    FolderHold(FileSystem& files, std::string folder) : folder_(std::move(folder)) {
        auto& held = Held()[folder_];
        if (held.count++ == 0) held.lock = files.LockFolder(folder_);
        locked_ = held.lock != nullptr;
    }
    ~FolderHold() {
        auto& held = Held();
        const auto found = held.find(folder_);
        if (--found->second.count == 0) held.erase(found);
    }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // No other process replaces a file of the folder meanwhile.
    bool Locked() const { return locked_; }

  private:
    struct Entry {
        std::unique_ptr<FolderLock> lock;
        int count = 0;
    };
    static std::map<std::string, Entry>& Held() {
        static std::map<std::string, Entry> held;
        return held;
    }

    std::string folder_;
    bool locked_ = false;
};

// The temporaries found in the folders searched so far, by folder and target. A folder is
// listed once per run: listing it for every output made a run over a folder of many images
// quadratic. What a new file system put in place holds is its own.
class TemporarySearches {
  public:
    // The names of the temporaries of `place`'s target, listing its folder when this run
    // has not yet done so; none when there are none.
    std::vector<std::string>* Of(FileSystem& files, const TargetPlace& place) {
        if (serial_ != FilesInUseSerial()) {
            found_.clear();
            listed_.clear();
            serial_ = FilesInUseSerial();
        }
        if (listed_.insert(place.folder).second) {
            for (auto& entry : files.List(place.folder))
                if (auto tag = TemporaryTagOf(entry))
                    found_[{place.folder, std::move(*tag)}].push_back(std::move(entry));
        }
        const auto found = found_.find({place.folder, TemporaryTag(place.leaf)});
        return found == found_.end() ? nullptr : &found->second;
    }

  private:
    std::uint64_t serial_ = 0;
    std::set<std::string> listed_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> found_;
};

// Whoever writes a temporary holds it until its commit, which runs with the folder locked:
// one that nobody holds while the folder is locked is abandoned.
void RemoveAbandonedTemporaries(FileSystem& files, const TargetPlace& place) {
    // Outputs are opened on the one thread the programs have.
    static TemporarySearches searches;
    auto* entries = searches.Of(files, place);
    if (!entries || entries->empty()) return;
    const FolderHold hold(files, place.folder);
    // Those still held stay known: they may yet be abandoned.
    std::erase_if(*entries, [&](const std::string& entry) {
        const std::string name = InFolder(place.folder, entry);
        if (!files.IsLink(name)) return files.RemoveAbandoned(name);
        // A backup's link lives under a temporary name only inside a commit.
        if (!hold.Locked()) return false;
        std::error_code ignored;
        files.Remove(name, ignored);
        return true;
    });
}

std::atomic<std::uint64_t> temporarySerial{0};

bool SameContents(InFile& first, const std::string& b) {
    InFile second(b);
    if (first.Size() != second.Size()) return false;
    first.Seek(0);
    std::vector<std::uint8_t> one(BlockSize), two(BlockSize);
    for (;;) {
        const std::size_t got = first.Read(one.data(), one.size());
        if (second.Read(two.data(), two.size()) != got) return false;
        if (got == 0) return true;
        if (!std::equal(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(got), two.begin()))
            return false;
    }
}

// An output may replace a regular file, or a link (itself, not what it leads to) that leads
// to one or to nothing. A device, FIFO or folder standing at its name, or reached by a link
// there, is never replaced: a page over /dev/null made the node a plain file.
void CheckTarget(FileSystem& files, const std::string& target) {
    const bool link = files.IsLink(target);
    switch (files.Kind(target)) {
    case EntryKind::None:
    case EntryKind::File:
        return;
    case EntryKind::Folder:
        throw FileError(target, link ? "cannot replace: it is a link to a folder"
                                     : "cannot create: it is a folder");
    case EntryKind::Other:
        break;
    }
    throw FileError(target, link ? "cannot replace: it is a link to something not a regular file"
                                 : "cannot replace: it is not a regular file");
}

} // namespace

std::string BackupName(std::string_view target) {
    return std::string(target) + ".bak";
}

std::string TemporaryName(std::string_view target, std::uint64_t processId, std::uint64_t serial) {
    const TargetPlace place = PlaceOf(target);
    return InFolder(place.folder, "." + TemporaryTag(place.leaf) + "." + std::to_string(processId) +
                                      "-" + Hex(serial) + ".tmp");
}

SafeOutFile::SafeOutFile(std::string target, const std::vector<std::string>& protect,
                         Durability durability)
    : target_(std::move(target)), protect_(protect), durability_(durability) {
    for (const auto& input : protect)
        if (input == target_ || SameFile(input, target_))
            throw FileError(target_, "cannot create: it is the file being read");
    auto& files = Files();
    CheckTarget(files, target_);

    RemoveAbandonedTemporaries(files, PlaceOf(target_));
    std::error_code error;
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        error.clear();
        tempName_ = TemporaryName(target_, files.ProcessId(), temporarySerial++);
        // Watched before it exists: an interruption right after its creation removes it.
        files.WatchTemporary(tempName_, true);
        file_ = files.CreateNew(tempName_, error);
        if (!file_) files.WatchTemporary(tempName_, false);
        if (error != std::errc::file_exists) break;
    }
    if (!file_) {
        tempName_.clear();
        throw FileError(target_, "cannot create (" + error.message() + ")");
    }
}

SafeOutFile::~SafeOutFile() {
    if (!committed_) Discard();
}

void SafeOutFile::Discard() noexcept {
    file_.reset();
    if (tempName_.empty()) return;
    auto& files = Files();
    std::error_code ignored;
    files.Remove(tempName_, ignored);
    files.WatchTemporary(tempName_, false);
    tempName_.clear();
}

void SafeOutFile::Write(const void* data, std::size_t count) {
    if (committed_ || !file_) throw FileError(target_, "write after the file was completed");
    if (count == 0) return;
    std::error_code error;
    file_->Write(data, count, error);
    if (error) throw FileError(target_, "write failed (" + error.message() + ")");
    written_ += count;
}

void SafeOutFile::WriteZeros(std::uint64_t count) {
    if (committed_ || !file_) throw FileError(target_, "write after the file was completed");
    if (count == 0) return;
    std::error_code error;
    file_->WriteZeros(count, error);
    if (error) throw FileError(target_, "write failed (" + error.message() + ")");
    written_ += count;
}

void SafeOutFile::Commit() {
    Finish(false, target_);
}

bool SafeOutFile::CommitKeepingBackup() {
    return Finish(true, target_);
}

bool SafeOutFile::Finish(bool keepBackup, const std::string& permissionsFrom) {
    if (committed_) return false;
    auto& files = Files();
    // Another run writing the same target waits here: it compares with, and keeps as the
    // backup, what this one leaves, never a file this one is about to replace. Temporaries
    // are removed for abandoned only under the same lock, so this one stays while closed.
    const FolderHold hold(files, PlaceOf(target_).folder);
    if (file_) {
        std::error_code error;
        file_->Close(durability_, error);
        file_.reset();
        if (error) throw FileError(target_, "write failed (" + error.message() + ")");
    }
    CheckTarget(files, target_);
    bool link = false;
    bool kept = false;
    if (keepBackup || durability_ == Durability::Derived) {
        // Opened once, without following a link: what is compared is what is kept.
        std::error_code error;
        auto opened = files.OpenRead(target_, error, Links::Refuse);
        if (error == LinkRefused())
            link = true; // kept as it is, unread: it may lead to any file the process can read
        else if (!opened && error != std::errc::no_such_file_or_directory)
            ThrowOpenError(target_, error);
        if (opened) {
            InFile previous(target_, std::move(opened));
            const bool same = SameContents(previous, tempName_);
            // Replacing a file by its equal still has it written out again (ext4 starts that
            // at the rename, synced or not); what can be made again is left as it is.
            if (same && !keepBackup) {
                Discard();
                committed_ = true;
                return false;
            }
            if (!same && keepBackup) {
                KeepBackup(previous);
                kept = true;
            }
        } else if (link && keepBackup) {
            KeepLinkAsBackup();
            kept = true;
        }
    }
    std::error_code error;
    // A file that cannot be examined, or a link, leaves the permissions a new file gets.
    if (files.Kind(permissionsFrom) == EntryKind::File && !files.IsLink(permissionsFrom))
        files.CopyPermissions(permissionsFrom, tempName_, error);
    error.clear();
    files.Rename(tempName_, target_, error);
    if (error) {
        // Where the link itself moved to the backup, it goes back.
        std::error_code ignored;
        if (kept && link && !files.IsLink(target_) && files.Kind(target_) == EntryKind::None)
            files.Rename(BackupName(target_), target_, ignored);
        throw FileError(target_, "cannot replace the file (" + error.message() + ")");
    }
    files.WatchTemporary(tempName_, false);
    tempName_.clear();
    committed_ = true;
    return kept;
}

// The backup of a link is a link the same, made beside it under a temporary name first.
void SafeOutFile::KeepLinkAsBackup() {
    auto& files = Files();
    const std::string backup = BackupName(target_);
    for (const auto& input : protect_)
        if (input == backup || SameFile(input, backup))
            throw FileError(backup, "cannot create: it is the file being read");
    CheckTarget(files, backup);
    const std::string temporary = TemporaryName(backup, files.ProcessId(), temporarySerial++);
    files.WatchTemporary(temporary, true);
    std::error_code error;
    files.KeepLink(target_, temporary, error);
    if (!error) files.Rename(temporary, backup, error);
    if (error) {
        std::error_code ignored;
        if (files.IsLink(target_) || files.Kind(target_) != EntryKind::None)
            files.Remove(temporary, ignored);
        else // moved, not copied: it goes back
            files.Rename(temporary, target_, ignored);
    }
    files.WatchTemporary(temporary, false);
    if (error) throw FileError(backup, "cannot create (" + error.message() + ")");
}

void SafeOutFile::KeepBackup(InFile& previous) {
    SafeOutFile backup(BackupName(target_), protect_);
    previous.Seek(0);
    std::vector<std::uint8_t> chunk(BlockSize);
    while (const std::size_t got = previous.Read(chunk.data(), chunk.size()))
        backup.Write(chunk.data(), got);
    backup.Finish(false, target_);
}

} // namespace common
