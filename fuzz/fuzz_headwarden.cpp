// Any bytes dropped on the header reader, named as a plain or an FDI image,
// with or without the log: the report's shape must follow the outcome.
#include "fuzz_support.h"
#include "headwarden/diskdef.h"
#include "headwarden/header_reader.h"
#include "headwarden/testing/recording_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    const std::string name = mode & 1 ? "input.fdi" : "input.img";
    const fuzzing::Run run;
    const std::string path = fuzzing::WriteInput(name, data, size);

    headwarden::testing::RecordingWindow window;
    window.logWanted = mode & 2;
    headwarden::testing::FakeCompanion companion;
    companion.fields = mode & 4;
    headwarden::HeaderReader reader(window, companion);
    const auto result = reader.FormDropFiles({path});

    if ((size < 32) != (result.Outcome == headwarden::DropOutcome::Ignored)) __builtin_trap();
    if (result.Outcome == headwarden::DropOutcome::Ignored) return 0;
    if (result.Outcome == headwarden::DropOutcome::Failed) __builtin_trap();

    const bool fdi = (mode & 1) && data[0] == 'F' && data[1] == 'D' && data[2] == 'I';
    const bool right = result.Outcome == headwarden::DropOutcome::ChecksumRight;
    const std::size_t expected = (fdi ? 2 : 0) + (right ? 19 : 2) + (window.logWanted ? 3 : 0);
    if (window.Lines().size() != expected) __builtin_trap();
    if (window.buttonEnabled != (right && companion.fields)) __builtin_trap();
    if (window.logWanted != (window.savedReports.size() == 1)) __builtin_trap();
    if (!right) return 0;

    const std::size_t start = fdi ? (data[10] | data[11] << 8) : 0;
    if (start + 32 > size) __builtin_trap();
    headwarden::HeaderBytes header;
    std::copy(data + start, data + start + 32, header.begin());
    if (headwarden::HeaderChecksum(header) != header[31]) __builtin_trap();
    const auto lines = headwarden::ParameterLines(reader.Params());
    if (!std::equal(lines.begin(), lines.end(), window.Lines().begin() + (fdi ? 2 : 0)))
        __builtin_trap();

    const auto diskdef = headwarden::MakeDiskdef(reader.Params(), "korvet");
    if (diskdef.Lines.empty() == diskdef.Problem.empty()) __builtin_trap();
    return 0;
}
