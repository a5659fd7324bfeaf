#pragma once
// What the movie reader reads its chunks through: a file, or bytes in memory.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
class MmioFile;
}

class ZfByteSource {
public:
    virtual ~ZfByteSource() = default;
    // Bytes read into dst (fewer at the end, 0 there), or -1 on a read error.
    virtual std::int64_t Read(std::span<std::uint8_t> dst) = 0;
    // Moves the position by offset bytes; false when that is not possible.
    virtual bool Skip(std::int64_t offset) = 0;
};

// A movie file through the platform's buffered file input with its 16384-byte buffer.
class ZfFileSource final : public ZfByteSource {
public:
    static constexpr std::size_t kBufferSize = 16384;
    ~ZfFileSource() override;
    // None when the file cannot be opened or given its buffer.
    static std::unique_ptr<ZfFileSource> Open(const std::string& path);
    std::int64_t Read(std::span<std::uint8_t> dst) override;
    bool Skip(std::int64_t offset) override;

private:
    explicit ZfFileSource(std::unique_ptr<platform::MmioFile> file);
    std::unique_ptr<platform::MmioFile> file_;
};

// A movie held in memory; skipping past the end stops at the end.
class ZfMemorySource final : public ZfByteSource {
public:
    explicit ZfMemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Read(std::span<std::uint8_t> dst) override;
    bool Skip(std::int64_t offset) override;
    std::size_t Position() const { return pos_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};
