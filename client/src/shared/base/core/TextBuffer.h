#pragma once
// The growable, zero-terminated buffer under CStrBuf and CWideString: a buffer that is too small is
// replaced by one of the needed size plus the growth step.
#include <cstring>
#include <memory>
#include <utility>

template <typename Unit>
class TextBuffer {
public:
    explicit TextBuffer(int growth) : growth_(growth) {}
    TextBuffer(const TextBuffer& other) : growth_(other.growth_) {
        if (other.data_) assign(other.data_.get(), other.length_);
    }
    TextBuffer& operator=(const TextBuffer& other) {
        if (this != &other) assign(other.data_ ? other.data_.get() : nullptr, other.length_);
        return *this;
    }
    TextBuffer(TextBuffer&& other) noexcept
        : data_(std::move(other.data_)), length_(std::exchange(other.length_, 0)), growth_(other.growth_),
          capacity_(std::exchange(other.capacity_, 0)) {}
    TextBuffer& operator=(TextBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    // n units of text (which may lie in this buffer) after the current text.
    void append(const Unit* text, int n) {
        if (n <= 0) return;
        if (capacity_ < length_ + n + 1) {
            const int capacity = length_ + n + growth_;
            auto fresh = std::make_unique<Unit[]>(static_cast<std::size_t>(capacity));
            if (data_) std::memcpy(fresh.get(), data_.get(), sizeof(Unit) * static_cast<std::size_t>(length_));
            std::memcpy(fresh.get() + length_, text, sizeof(Unit) * static_cast<std::size_t>(n));
            data_ = std::move(fresh);
            capacity_ = capacity;
        } else {
            std::memmove(data_.get() + length_, text, sizeof(Unit) * static_cast<std::size_t>(n));
        }
        length_ += n;
        data_[length_] = 0;
    }
    // Null empties the text and keeps the buffer.
    void assign(const Unit* text, int n) {
        if (!text) {
            if (data_) data_[0] = 0;
            length_ = 0;
            return;
        }
        if (capacity_ < n + 1) allocate(n + growth_);
        std::memmove(data_.get(), text, sizeof(Unit) * static_cast<std::size_t>(n));
        data_[n] = 0;
        length_ = n;
    }
    // A fresh empty buffer of the given capacity.
    void allocate(int capacity) {
        data_ = std::make_unique<Unit[]>(static_cast<std::size_t>(capacity));
        capacity_ = capacity;
        length_ = 0;
    }
    // Drops the last n units.
    void truncate(int length) {
        if (length < 0 || length >= length_) return;
        length_ = length;
        data_[length_] = 0;
    }

    const Unit* data() const { return data_.get(); }
    int length() const { return length_; }
    int capacity() const { return capacity_; }

private:
    std::unique_ptr<Unit[]> data_;
    int length_ = 0;
    int growth_;
    int capacity_ = 0;
};
