// Each target's bytes, made from its plan and the disk's sector data and handed to
// a sink in file order. A sector gets its Length: the bytes the image held, zeros
// past them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "carry.h"
#include "sectorscope/disk_model.h"

namespace sectorscope::convert {

// Where a writer's bytes go: memory, or the target file as they are made.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Put(std::span<const std::uint8_t> bytes) = 0;
    virtual void Zeros(std::uint64_t count) = 0;
};

class MemorySink final : public ByteSink {
  public:
    explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void Put(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void Zeros(std::uint64_t count) override {
        bytes_.insert(bytes_.end(), static_cast<std::size_t>(count), std::uint8_t{0});
    }

  private:
    std::vector<std::uint8_t>& bytes_;
};

// The bytes a plan makes, to size memory before they are written.
std::uint64_t EdskSize(const Plan& plan);
std::uint64_t FdiSize(const Plan& plan);
std::uint64_t TargetSize(Target target, const Plan& plan);

// Shared with the DSK rebuild: its Disk and Track Information Blocks.
void WriteEdsk(const Plan& plan, const DiskModel& disk, ByteSink& out);
// Shared with the FDI rebuild: its header records.
void WriteFdi(const Plan& plan, const DiskModel& disk, ByteSink& out);
void WriteRaw(const Plan& plan, const DiskModel& disk, ByteSink& out);
void WriteTarget(Target target, const Plan& plan, const DiskModel& disk, ByteSink& out);

} // namespace sectorscope::convert
