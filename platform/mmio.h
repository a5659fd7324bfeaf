#pragma once
// Buffered file input in the shape the movie player expects of multimedia file reading: open for
// reading, a read buffer of the handle's own, read, seek and close.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MmioFile {
public:
    enum class Origin { Set, Current, End };

    ~MmioFile();
    MmioFile(const MmioFile&) = delete;
    MmioFile& operator=(const MmioFile&) = delete;

    // Opens an existing file for reading; none when it cannot be opened.
    static std::unique_ptr<MmioFile> OpenRead(const std::string& path);

    // Gives the handle a read buffer of its own of the given size; false when it cannot be made.
    bool SetBuffer(std::size_t size);
    // Bytes read (fewer at the end of the file, 0 there), or -1 on a read error.
    std::int64_t Read(void* dst, std::size_t count);
    // The new position, or -1 when it would lie before the start or the system refuses.
    std::int64_t Seek(std::int64_t offset, Origin origin);
    std::int64_t Tell() const { return position_; }
    void Close();

private:
    explicit MmioFile(int fd) : fd_(fd) {}
    bool fill();

    int fd_;
    std::int64_t position_ = 0;    // the reader's position in the file
    std::int64_t bufferStart_ = 0; // file offset of buffer_[0]
    std::size_t bufferFill_ = 0;   // valid bytes in buffer_
    std::vector<std::uint8_t> buffer_;
};

} // namespace platform
