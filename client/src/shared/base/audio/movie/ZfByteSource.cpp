/*
 * Gives the movie reader its bytes from a file or from memory through the same two calls, a read
 * that reports its count and a relative skip.
 */
#include "audio/movie/ZfByteSource.h"

#include "platform/mmio.h"

#include <algorithm>
#include <cstring>

ZfFileSource::ZfFileSource(std::unique_ptr<platform::MmioFile> file) : file_(std::move(file)) {}
ZfFileSource::~ZfFileSource() = default;

std::unique_ptr<ZfFileSource> ZfFileSource::Open(const std::string& path) {
    auto file = platform::MmioFile::OpenRead(path);
    // A file that refuses its buffer counts as not opened.
    if (!file || !file->SetBuffer(kBufferSize)) return nullptr;
    return std::unique_ptr<ZfFileSource>(new ZfFileSource(std::move(file)));
}

std::int64_t ZfFileSource::Read(std::span<std::uint8_t> dst) { return file_->Read(dst.data(), dst.size()); }

bool ZfFileSource::Skip(std::int64_t offset) {
    return file_->Seek(offset, platform::MmioFile::Origin::Current) >= 0;
}

std::int64_t ZfMemorySource::Read(std::span<std::uint8_t> dst) {
    // pos_ stays within the size, so the subtraction cannot wrap; at the end it gives 0.
    const std::size_t n = std::min(dst.size(), bytes_.size() - pos_);
    if (n) std::memcpy(dst.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::int64_t>(n);
}

bool ZfMemorySource::Skip(std::int64_t offset) {
    const auto target = static_cast<std::int64_t>(pos_) + offset;
    // A skip to before the start fails and leaves the position unchanged.
    if (target < 0) return false;
    pos_ = std::min(static_cast<std::size_t>(target), bytes_.size());
    return true;
}
