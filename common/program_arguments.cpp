#include "program_arguments.h"

#include <algorithm>
#include <iostream>

#include "console.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <system_error>
#include <unistd.h>
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#endif

namespace common {

#ifdef _WIN32
namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

#endif

// Standard output written by the system's own calls, so that a failure is known for what it
// is: a reader gone, or anything else.
class ConsoleOutput::Buffer : public std::streambuf {
  public:
    Buffer() { setp(space_, space_ + sizeof space_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // How the first failed write failed, other than for a reader gone; empty when none did.
    const std::string& Failure() const { return failure_; }

  protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    // Writes out what is held; after a failure nothing more is written.
    bool Drain() {
        const char* at = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        setp(space_, space_ + sizeof space_);
        while (left > 0 && !failed_) {
            const std::size_t put = WriteSome(at, left);
            at += put;
            left -= put;
        }
        return !failed_;
    }

    // Some of the bytes, or none after a failure, which it records.
    std::size_t WriteSome(const char* bytes, std::size_t count);

    bool failed_ = false;
    std::string failure_;
    char space_[1 << 16];
};

#ifdef _WIN32

std::size_t ConsoleOutput::Buffer::WriteSome(const char* bytes, std::size_t count) {
    DWORD put = 0;
    // Consoles of old refused long writes.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 15));
    if (WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, wanted, &put, nullptr) && put > 0)
        return put;
    const DWORD code = put > 0 ? ERROR_WRITE_FAULT : GetLastError();
    failed_ = true;
    // The reader gone, as Windows and Wine each say it.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED)
        return 0;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length > 0) {
        std::wstring wide(text, length);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L'.' || wide.back() == L' '))
            wide.pop_back();
        failure_ = Utf8(wide.c_str());
    } else {
        failure_ = "error " + std::to_string(code);
    }
    LocalFree(text);
    return 0;
}

#else

std::size_t ConsoleOutput::Buffer::WriteSome(const char* bytes, std::size_t count) {
    for (;;) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes, count);
        if (put > 0) return static_cast<std::size_t>(put);
        if (put < 0 && errno == EINTR) continue;
        failed_ = true;
        if (put < 0 && errno == EPIPE) return 0;
        failure_ = put < 0 ? std::generic_category().message(errno) : "nothing written";
        return 0;
    }
}

#endif

int ConsoleOutput::Finish(int status, std::string_view program) {
    std::cout.flush();
    if (buffer_->Failure().empty()) return status;
    std::cerr << program << ": standard output: write failed (" << buffer_->Failure()
              << "); what is printed is incomplete\n";
    return WorseExit(status, ExitFileError);
}

#ifdef _WIN32

std::vector<std::string> ProgramArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

ConsoleOutput::ConsoleOutput() : buffer_(std::make_unique<Buffer>()) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    previousCodePage_ = GetConsoleOutputCP();
    if (previousCodePage_ != 0) SetConsoleOutputCP(CP_UTF8);
    previous_ = std::cout.rdbuf(buffer_.get());
}

ConsoleOutput::~ConsoleOutput() {
    std::cout.flush();
    std::cout.rdbuf(previous_);
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    if (previousCodePage_ != 0) SetConsoleOutputCP(previousCodePage_);
}

#else

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// A reader that goes away (`| head`) must not end the run by SIGPIPE before its
// logs and dumps are written: the failed write stops the output instead.
ConsoleOutput::ConsoleOutput() : buffer_(std::make_unique<Buffer>()) {
    std::signal(SIGPIPE, SIG_IGN);
    previous_ = std::cout.rdbuf(buffer_.get());
}

ConsoleOutput::~ConsoleOutput() {
    std::cout.flush();
    std::cout.rdbuf(previous_);
}

#endif

} // namespace common
