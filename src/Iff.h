#pragma once
// Reader of tagged files in the IFF layout (nested FORMs and CHUNKs), held whole in memory.
//
// The reader knows the image's length: every nested size is checked against its parent and the
// image, and no read goes past the innermost open item. A structural error is logged with the
// path of open tags and leaves the reader failed; the caller then drops what it was loading.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Four tag characters in 32 bits, the first one most significant.
using IffTag = std::uint32_t;

constexpr IffTag MakeIffTag(const char (&t)[5]) {
    return (IffTag(std::uint8_t(t[0])) << 24) | (IffTag(std::uint8_t(t[1])) << 16) |
           (IffTag(std::uint8_t(t[2])) << 8) | IffTag(std::uint8_t(t[3]));
}

class Iff {
public:
    static constexpr int kInitialStackCapacity = 64;

    explicit Iff(std::span<const std::uint8_t> image);

    void setName(const char* fileName);

    IffTag currentTag() const;
    bool isForm(IffTag formType) const;
    bool isChunk(IffTag tag) const;

    bool enterForm(IffTag formType);
    bool enterChunk(IffTag tag);
    bool exitChunk(IffTag tag, bool checkAllRead);
    bool exitForm(IffTag formType);

    bool atEndOfForm() const;
    std::uint32_t charsLeft();
    // The text up to its NUL, bounded by the innermost item; the position moves past the NUL.
    std::string readString();
    std::int32_t readInt32(bool bigEndian);
    // Where the next byte would be read, for callers that read a block in place.
    const std::uint8_t* getCurrent() const;

    // Logs "File:<name>, Path:/<tags>: <message> Tag at current position = '<tag>'. <signature>";
    // fatal errors leave the reader failed.
    void reportError(const char* signature, const char* message, bool fatal);

    bool failed() const { return failed_; }
    int depth() const { return depth_; }
    int stackCapacity() const { return static_cast<int>(stack_.size()); }
    std::uint32_t lastFormSize() const { return lastFormSize_; }
    std::uint32_t lastChunkSize() const { return lastChunkSize_; }

private:
    struct Entry {
        std::size_t start; // offset of the item's "FORM" or chunk tag
        std::uint32_t size;
        IffTag tag; // the form type or chunk tag
    };

    bool hasData(const char* function) const;
    std::size_t limit() const;          // end of the innermost item, or of the image
    std::size_t entryEnd(const Entry& e) const { return e.start + 8 + e.size; }
    std::uint32_t bigEndianAt(std::size_t offset) const;
    bool push(IffTag tag, std::uint32_t size, std::size_t headerLength, const char* signature,
              const char* kind);

    std::span<const std::uint8_t> image_;
    std::size_t position_ = 0;
    std::string name_;
    bool named_ = false;
    std::uint32_t lastFormSize_ = 0;
    std::uint32_t lastChunkSize_ = 0;
    std::vector<Entry> stack_;
    int depth_ = 0;
    bool failed_ = false;
};
