#include "memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace common {

namespace {

// Already normal: no empty, "." or ".." element, no separator at the end.
bool LooksNormal(const std::string& name) {
    if (name.empty() || name.back() == '/' || name.find('\\') != std::string::npos) return false;
    for (std::size_t start = name[0] == '/' ? 1 : 0; start <= name.size();) {
        const auto end = std::min(name.find('/', start), name.size());
        const auto element = std::string_view(name).substr(start, end - start);
        if (element.empty() || element == "." || element == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string Normal(const std::string& name) {
    if (LooksNormal(name)) return name;
    std::string normal = std::filesystem::path(name).lexically_normal().generic_string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal.empty() ? "." : normal;
}

std::string Parent(const std::string& normal) {
    const auto slash = normal.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : normal.substr(0, slash);
}

std::string Leaf(const std::string& normal) {
    const auto slash = normal.rfind('/');
    return slash == std::string::npos ? normal : normal.substr(slash + 1);
}

std::error_code Error(std::errc code) {
    return std::make_error_code(code);
}

class MemoryReadableFile : public ReadableFile {
  public:
    explicit MemoryReadableFile(std::shared_ptr<const MemoryFile> file) : file_(std::move(file)) {}

    std::int64_t Size() const override { return static_cast<std::int64_t>(file_->Size()); }
    std::span<const std::uint8_t> Held() const override { return file_->Whole(); }

    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count,
                       std::error_code&) override {
        if (offset < 0) return 0;
        return file_->Read(static_cast<std::uint64_t>(offset), static_cast<std::uint8_t*>(buffer),
                           count);
    }

  private:
    std::shared_ptr<const MemoryFile> file_;
};

class MemoryWritableFile : public WritableFile {
  public:
    explicit MemoryWritableFile(std::shared_ptr<MemoryFile> file) : file_(std::move(file)) {
        file_->SetWriting(true);
    }
    ~MemoryWritableFile() override { file_->SetWriting(false); }

    void Write(const void* data, std::size_t count, std::error_code&) override {
        file_->Append(static_cast<const std::uint8_t*>(data), count);
    }
    void WriteZeros(std::uint64_t count, std::error_code&) override { file_->AppendZeros(count); }
    void Close(Durability durability, std::error_code&) override {
        if (durability == Durability::Durable) file_->MarkSynced();
        file_->SetWriting(false);
    }

  private:
    std::shared_ptr<MemoryFile> file_;
};

} // namespace

// Copied as bytes, not as chars converted one by one (a loop that instrumented builds check
// byte by byte).
MemoryFile::MemoryFile(std::string_view bytes)
    : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()),
             reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()),
      runs_{{0, 0}}, size_(bytes.size()) {}

std::span<const std::uint8_t> MemoryFile::Whole() const {
    if (bytes_.size() != size_) return {};
    return bytes_;
}

std::size_t MemoryFile::RunLength(std::size_t index) const {
    return (index + 1 < runs_.size() ? runs_[index + 1].from : bytes_.size()) - runs_[index].from;
}

void MemoryFile::Append(const std::uint8_t* data, std::size_t count) {
    if (count == 0) return;
    if (runs_.empty() || runs_.back().at + RunLength(runs_.size() - 1) != size_)
        runs_.push_back({size_, bytes_.size()});
    bytes_.insert(bytes_.end(), data, data + count);
    size_ += count;
}

std::size_t MemoryFile::Read(std::uint64_t at, std::uint8_t* out, std::size_t count) const {
    if (at >= size_) return 0;
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - at));
    // The first run that starts after `at`.
    auto next =
        std::upper_bound(runs_.begin(), runs_.end(), at,
                         [](std::uint64_t offset, const Run& run) { return offset < run.at; });
    for (std::size_t done = 0; done < got;) {
        const std::uint64_t position = at + done;
        if (next != runs_.end() && next->at == position) ++next;
        std::uint64_t take = got - done;
        const auto index = static_cast<std::size_t>(next - runs_.begin());
        const std::uint64_t into = index ? position - runs_[index - 1].at : 0;
        if (index && into < RunLength(index - 1)) {
            take = std::min<std::uint64_t>(take, RunLength(index - 1) - into);
            std::memcpy(out + done, bytes_.data() + runs_[index - 1].from + into,
                        static_cast<std::size_t>(take));
        } else {
            if (next != runs_.end()) take = std::min(take, next->at - position);
            std::memset(out + done, 0, static_cast<std::size_t>(take));
        }
        done += static_cast<std::size_t>(take);
    }
    return got;
}

MemoryFileSystem::MemoryFileSystem() : folders_{"/", "."} {}

void MemoryFileSystem::AddFolder(const std::string& name) {
    for (std::string folder = Normal(name); !folders_.count(folder); folder = Parent(folder))
        folders_.insert(folder);
}

void MemoryFileSystem::Put(const std::string& name, std::string_view bytes) {
    const std::string normal = Normal(name);
    if (const auto error = CheckPlace(normal)) throw std::system_error(error, name);
    files_[normal] = std::make_shared<MemoryFile>(bytes);
}

void MemoryFileSystem::RemoveTree(const std::string& folder) {
    const std::string normal = Normal(folder);
    const std::string inside = normal == "/" ? normal : normal + "/";
    const auto within = [&](const std::string& name) {
        return name == normal || name.starts_with(inside);
    };
    std::erase_if(files_, [&](const auto& file) { return within(file.first); });
    std::erase_if(folders_, within);
    folders_.insert({"/", "."});
}

std::error_code MemoryFileSystem::CheckPlace(const std::string& normal) const {
    if (folders_.count(normal)) return Error(std::errc::is_a_directory);
    const std::string parent = Parent(normal);
    if (folders_.count(parent)) return {};
    return Error(files_.count(parent) ? std::errc::not_a_directory
                                      : std::errc::no_such_file_or_directory);
}

EntryKind MemoryFileSystem::Kind(const std::string& name) {
    const std::string normal = Normal(name);
    if (files_.count(normal)) return EntryKind::File;
    return folders_.count(normal) ? EntryKind::Folder : EntryKind::None;
}

std::int64_t MemoryFileSystem::Size(const std::string& name) {
    const auto found = files_.find(Normal(name));
    return found == files_.end() ? -1 : static_cast<std::int64_t>(found->second->Size());
}

bool MemoryFileSystem::SameFile(const std::string& a, const std::string& b) {
    const std::string normal = Normal(a);
    return files_.count(normal) && normal == Normal(b);
}

std::vector<std::string> MemoryFileSystem::List(const std::string& folder) {
    const std::string normal = Normal(folder);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_)
        if (Parent(name) == normal) names.push_back(Leaf(name));
    for (const auto& name : folders_)
        if (name != normal && name != "." && Parent(name) == normal) names.push_back(Leaf(name));
    return names;
}

std::unique_ptr<ReadableFile> MemoryFileSystem::OpenRead(const std::string& name,
                                                         std::error_code& error, Links) {
    const std::string normal = Normal(name);
    const auto found = files_.find(normal);
    if (found != files_.end()) return std::make_unique<MemoryReadableFile>(found->second);
    error = Error(folders_.count(normal) ? std::errc::is_a_directory
                                         : std::errc::no_such_file_or_directory);
    return nullptr;
}

std::unique_ptr<WritableFile> MemoryFileSystem::CreateNew(const std::string& name,
                                                          std::error_code& error) {
    const std::string normal = Normal(name);
    if (files_.count(normal) || folders_.count(normal)) {
        error = Error(std::errc::file_exists);
        return nullptr;
    }
    if ((error = CheckPlace(normal))) return nullptr;
    auto file = std::make_shared<MemoryFile>();
    files_[normal] = file;
    return std::make_unique<MemoryWritableFile>(file);
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to,
                              std::error_code& error) {
    const std::string source = Normal(from);
    const std::string target = Normal(to);
    const auto found = files_.find(source);
    if (found == files_.end()) {
        error = Error(folders_.count(source) ? std::errc::operation_not_supported
                                             : std::errc::no_such_file_or_directory);
        return;
    }
    if ((error = CheckPlace(target))) return;
    auto bytes = found->second;
    files_.erase(found);
    files_[target] = std::move(bytes);
}

void MemoryFileSystem::Remove(const std::string& name, std::error_code& error) {
    const std::string normal = Normal(name);
    if (files_.erase(normal)) return;
    error = Error(folders_.count(normal) ? std::errc::is_a_directory
                                         : std::errc::no_such_file_or_directory);
}

void MemoryFileSystem::CreateFolder(const std::string& name, std::error_code& error) {
    const std::string normal = Normal(name);
    if (files_.count(normal) || folders_.count(normal)) {
        error = Error(std::errc::file_exists);
        return;
    }
    if ((error = CheckPlace(normal))) return;
    folders_.insert(normal);
}

void MemoryFileSystem::CopyPermissions(const std::string& from, const std::string& to,
                                       std::error_code& error) {
    if (!files_.count(Normal(from)) || !files_.count(Normal(to)))
        error = Error(std::errc::no_such_file_or_directory);
}

bool MemoryFileSystem::Synced(const std::string& name) const {
    const auto found = files_.find(Normal(name));
    return found != files_.end() && found->second->Synced();
}

bool MemoryFileSystem::RemoveAbandoned(const std::string& name) {
    const auto found = files_.find(Normal(name));
    if (found == files_.end()) return true;
    if (found->second->Writing()) return false;
    files_.erase(found);
    return true;
}

} // namespace common
