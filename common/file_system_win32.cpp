// The disk on Windows: wide-character names, handles opened so that a console event
// can delete a temporary still being written.
#include <windows.h>

#include "file_system.h"
#include "interrupt_cleanup.h"

namespace common {

namespace {

// Calls the conversion twice, first for the length and then for the text. The byte count is passed
// in, so no terminator is counted: "é.txt" is 6 bytes in UTF-8 and becomes 5 wide characters.
std::wstring Widen(const std::string& name) {
    // The conversion treats a length of 0 as an error, so an empty name is answered before it.
    if (name.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
    return wide;
}

// The reverse of Widen, with the same two calls. `length` counts wide characters without the
// terminator, or the result would end in a zero byte.
std::string Narrow(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

class Win32Category : public std::error_category {
  public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int code) const override {
        wchar_t* text = nullptr;
        // The system allocates the text and stores its address in `text`, which is why LocalFree
        // follows. On failure the pointer stays null, which LocalFree accepts, and the message
        // falls back to the number. Inserts such as %1 are left as they are, since no arguments
        // are given for them.
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string message =
            length ? Narrow(text, static_cast<int>(length)) : "error " + std::to_string(code);
        LocalFree(text);
        // System messages usually end in a full stop and a line break: "Access is denied.\r\n"
        // becomes "Access is denied".
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == '.' || message.back() == ' '))
            message.pop_back();
        return message;
    }

    // Lets callers compare a Windows code with std::errc just as they do on POSIX. CreateFileW
    // reports an existing file as ERROR_FILE_EXISTS and CreateDirectoryW an existing entry as
    // ERROR_ALREADY_EXISTS; both compare equal to std::errc::file_exists.
    std::error_condition default_error_condition(int code) const noexcept override {
        switch (code) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::errc::file_exists;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED:
            return std::errc::permission_denied;
        default:
            // Other codes stay in this category and so equal no std::errc value; a caller that
            // needs to test for one must add a case above.
            return {code, *this};
        }
    }
};

std::error_code LastError() {
    // Error categories are compared by address, so all codes have to refer to this one object.
    static const Win32Category category;
    return std::error_code(static_cast<int>(GetLastError()), category);
}

// Sole owner of a Windows handle. It cannot be copied, as two owners would close the same handle
// twice.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // Marks the handle as closed whatever CloseHandle returned, so the destructor does not close
    // it again. Closing twice is harmless and the second call reports success.
    bool Close() {
        if (!Valid()) return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

class Win32ReadableFile : public SystemReadableFile {
  public:
    Win32ReadableFile(HANDLE handle, std::int64_t size)
        : SystemReadableFile(size), handle_(handle) {}

  protected:
    std::size_t ReadSome(std::int64_t offset, void* buffer, std::size_t count,
                         std::error_code& error) override {
        // The handle was opened for synchronous use, so this structure only carries the offset,
        // split into 32-bit halves. An offset of 5 GiB, 0x140000000, gives 0x40000000 in Offset
        // and 1 in OffsetHigh.
        OVERLAPPED place = {};
        place.Offset = static_cast<DWORD>(offset);
        place.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        // ReadFile takes a 32-bit count, and a plain cast of 4 GiB would give 0, which ReadAt
        // takes for the end of the file. At most 1 GiB is asked for at a time, and ReadAt's loop
        // fetches the rest.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handle_.Get(), buffer, wanted, &got, &place)) {
            // With an offset given, a read at or past the end fails with ERROR_HANDLE_EOF. That is
            // the normal end of the file, so it returns 0 and leaves `error` alone.
            if (GetLastError() != ERROR_HANDLE_EOF) error = LastError();
            return 0;
        }
        return got;
    }

  private:
    Handle handle_;
};

// The Handle member closes the file if Close() was not called; bytes still in the buffer are then
// not written.
class Win32WritableFile : public BufferedWritableFile {
  public:
    explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}

  protected:
    void WriteAll(const void* data, std::size_t count, std::error_code& error) override {
        const auto* bytes = static_cast<const char*>(data);
        while (count) {
            // The same 1 GiB limit as for reading, but here the loop itself has to go on until all
            // is written: 2.5 GiB takes at least three calls.
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
            DWORD put = 0;
            if (!WriteFile(handle_.Get(), bytes, wanted, &put, nullptr)) {
                error = LastError();
                return;
            }
            bytes += put;
            count -= put;
        }
    }

    void CloseFile(Durability durability, std::error_code& error) override {
        // The error is fetched before the handle is closed, because closing may replace the
        // thread's last error. The handle is closed even after a failed flush, and the first error
        // wins.
        if (durability == Durability::Durable && !FlushFileBuffers(handle_.Get()))
            error = LastError();
        if (!handle_.Close() && !error) error = LastError();
    }

  private:
    Handle handle_;
};

class Win32FolderLock : public FolderLock {
  public:
    explicit Win32FolderLock(HANDLE handle) : handle_(handle) {}

  private:
    Handle handle_; // closing it deletes the lock file and lets the lock go
};

bool Attributes(const std::string& name, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(Widen(name).c_str(), GetFileExInfoStandard, &data) != 0;
}

class Win32FileSystem : public FileSystem {
  public:
    EntryKind Kind(const std::string& name) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!Attributes(name, data)) return EntryKind::None;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
        return EntryKind::File;
    }

    std::int64_t Size(const std::string& name) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!Attributes(name, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return -1;
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 4294967301.
        return static_cast<std::int64_t>((std::uint64_t(data.nFileSizeHigh) << 32) |
                                         data.nFileSizeLow);
    }

    // A file index is unique only within its volume, so the volume's serial number is compared
    // too. If either name cannot be opened the answer is false.
    bool SameFile(const std::string& a, const std::string& b) override {
        BY_HANDLE_FILE_INFORMATION first, second;
        return Identity(a, first) && Identity(b, second) &&
               first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh &&
               first.nFileIndexLow == second.nFileIndexLow;
    }

    std::vector<std::string> List(const std::string& folder) override {
        std::vector<std::string> names;
        // The search takes a pattern rather than a folder: "out" becomes "out\*", and an empty
        // name ".\*", the current folder.
        const std::wstring pattern = Widen(folder.empty() ? std::string(".") : folder) + L"\\*";
        WIN32_FIND_DATAW entry;
        // This call already delivers the first entry, hence the loop that tests at its end;
        // testing first would lose that entry.
        const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::string name =
                Narrow(entry.cFileName, static_cast<int>(wcslen(entry.cFileName)));
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        return names;
    }

    std::unique_ptr<ReadableFile> OpenRead(const std::string& name, std::error_code& error,
                                           Links links) override {
        // A reparse point opened as itself is told by its attributes below.
        const DWORD flags =
            FILE_ATTRIBUTE_NORMAL | (links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
        // Shares everything, so an open reader does not keep others from writing, renaming or
        // deleting the file.
        const HANDLE handle = CreateFileW(Widen(name).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = LastError();
            return nullptr;
        }
        // Judged on the handle: the name may have been given to a pipe or device meanwhile.
        BY_HANDLE_FILE_INFORMATION info;
        LARGE_INTEGER size;
        // Pipes and consoles are turned away first, because the calls that follow are meant for
        // files on a disk.
        if (GetFileType(handle) != FILE_TYPE_DISK)
            error = NotRegularFile();
        else if (!GetFileInformationByHandle(handle, &info) || !GetFileSizeEx(handle, &size))
            error = LastError();
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT && links == Links::Refuse)
            error = LinkRefused();
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            error = std::make_error_code(std::errc::is_a_directory);
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
            error = NotRegularFile();
        // As nothing owns the handle yet, it is closed by hand. `error` must be clear on entry, or
        // an old value would discard a good file.
        if (error) {
            CloseHandle(handle);
            return nullptr;
        }
        return std::make_unique<Win32ReadableFile>(handle, size.QuadPart);
    }

    std::unique_ptr<WritableFile> CreateNew(const std::string& name,
                                            std::error_code& error) override {
        // Shared for deleting: the console event handler removes it while it is open. Not
        // shared for writing: that the handle is open is what holds the file, and
        // RemoveAbandoned's exclusive opening fails while it is.
        const HANDLE handle =
            CreateFileW(Widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // CREATE_NEW on an existing name gives ERROR_FILE_EXISTS, which Win32Category makes
            // equal to the std::errc::file_exists the interface promises.
            error = LastError();
            return nullptr;
        }
        return std::make_unique<Win32WritableFile>(handle);
    }

    bool RemoveAbandoned(const std::string& name) override {
        const std::wstring wide = Widen(name);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // Only a missing file counts as gone. A missing folder on the way gives
        // ERROR_PATH_NOT_FOUND and so false.
        if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
        if (attributes &
            (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            return false;
        // Opened by nobody else, or not at all; closing it deletes it.
        const HANDLE handle =
            CreateFileW(wide.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        // While a writer has the file open this fails with a sharing violation and the answer is
        // false. If the file vanished after its attributes were read, it is gone and the answer is
        // true.
        if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
        CloseHandle(handle);
        return true;
    }

    // A folder cannot be locked itself: a file in it, open to nobody else and deleted when
    // closed, is the lock.
    std::unique_ptr<FolderLock> LockFolder(const std::string& folder) override {
        const std::wstring name =
            Widen(folder.empty() ? std::string(".") : folder) + L"\\.outputs.lock";
        // `denied` counts refusals over the whole wait and is not reset in between.
        for (int denied = 0;;) {
            // Share mode 0 lets one handle exist at a time. OPEN_ALWAYS takes over a lock file
            // that is already there but unheld, and DELETE access is needed for deletion on close.
            // Windows closes the handles of a process that ends, so a run that crashes also lets
            // the lock go.
            const HANDLE handle = CreateFileW(
                name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (handle != INVALID_HANDLE_VALUE) return std::make_unique<Win32FolderLock>(handle);
            // Held by another run, or being deleted as that run lets it go; a folder that
            // cannot be written denies access for good.
            const DWORD code = GetLastError();
            // A sharing violation is waited out without limit. Access denied is borne 200 times,
            // about a second or more at 5 ms each, and the 201st gives null; any other error gives
            // null at once. The counter goes up only on access denied, because of the order of the
            // tests.
            if (code != ERROR_SHARING_VIOLATION && (code != ERROR_ACCESS_DENIED || ++denied > 200))
                return nullptr;
            Sleep(5);
        }
    }

    // An existing target is replaced by ReplaceFileW, which keeps its access rights and
    // attributes; a new one is moved into place, and so is a link or one that replaces a
    // link: the link itself, never the file it leads to.
    void Rename(const std::string& from, const std::string& to, std::error_code& error) override {
        const std::wstring source = Widen(from);
        const std::wstring target = Widen(to);
        // When ReplaceFileW fails, control falls through to the plain move below, so its error is
        // not reported; only a failure of the move is.
        if (Kind(to) == EntryKind::File && !IsLink(to) && !IsLink(from) &&
            ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr))
            return;
        // Replaces an existing target file and, being written through, returns only once the move
        // has been carried out on the disk. Without the copy flag, a move to another volume fails.
        if (!MoveFileExW(source.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = LastError();
    }

    void Remove(const std::string& name, std::error_code& error) override {
        // DeleteFileW removes files and links to files, not folders; a symbolic link is deleted
        // itself and its target stays.
        if (!DeleteFileW(Widen(name).c_str())) error = LastError();
    }

    // An existing entry, a reparse point included, is ERROR_ALREADY_EXISTS.
    void CreateFolder(const std::string& name, std::error_code& error) override {
        if (!CreateDirectoryW(Widen(name).c_str(), nullptr)) error = LastError();
    }

    bool IsLink(const std::string& name) override {
        // The attributes are those of the link, not of its target. INVALID_FILE_ATTRIBUTES has all
        // bits set, the reparse bit among them, so without the first test a missing name would
        // pass for a link.
        const DWORD attributes = GetFileAttributesW(Widen(name).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }

    // Making a link anew needs a privilege most users lack: the link itself moves.
    void KeepLink(const std::string& link, const std::string& to, std::error_code& error) override {
        // Without the replace flag the move fails when `to` exists, as the interface requires.
        // After success the name `link` is gone, unlike on POSIX, where it remains.
        if (!MoveFileExW(Widen(link).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH))
            error = LastError();
    }

    // The rename keeps an existing target's rights (above).
    void CopyPermissions(const std::string&, const std::string&, std::error_code&) override {}

    std::uint64_t ProcessId() override { return GetCurrentProcessId(); }

    void WatchTemporary(const std::string& name, bool watched) override {
        WatchTemporaryPath(name, watched);
    }

  private:
    // Asks for no access rights, which is enough to query a file and works where reading is
    // denied. FILE_FLAG_BACKUP_SEMANTICS is needed to open folders, and links are followed because
    // the reparse flag is absent. The Handle closes on either outcome.
    static bool Identity(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
        Handle handle(CreateFileW(Widen(name).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return handle.Valid() && GetFileInformationByHandle(handle.Get(), &info);
    }
};

} // namespace

FileSystem& DiskFileSystem() {
    // Built on first use, so it is ready even for static objects constructed before this file's
    // own.
    static Win32FileSystem disk;
    return disk;
}

} // namespace common
