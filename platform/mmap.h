#pragma once
// Whole files mapped into memory: read-only, or read/write at a fixed size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MappedFile {
public:
    // Where a failed mapping stopped: opening the file, or mapping it.
    enum class Failure { None, Open, Map };
    struct Error {
        Failure failure = Failure::None;
        int code = 0;              // the system's error number
        bool outOfMemory = false;  // the system ran out of memory or address space
    };

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps an existing file read-only. An empty file cannot be mapped.
    static std::unique_ptr<MappedFile> OpenRead(const std::string& path, Error* error);
    // Opens or creates the file, sets its size and maps it read/write, shared with the file.
    static std::unique_ptr<MappedFile> OpenReadWrite(const std::string& path, std::size_t size, Error* error);

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Writes the mapped pages back to the file.
    bool flush();

private:
    MappedFile(int fd, std::uint8_t* data, std::size_t size) : fd_(fd), data_(data), size_(size) {}
    int fd_;
    std::uint8_t* data_;
    std::size_t size_;
};

} // namespace platform
