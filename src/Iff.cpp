/*
 * Walks the nested FORMs and chunks of an IFF image in memory with one read position and a stack
 * of the blocks entered. isForm and isChunk look at the header at the position without moving; the
 * enter functions check that the block fits its parent, push it and step past its header; the read
 * functions advance within the innermost block, and the exit functions pop it and jump to its end.
 * Each successful enter needs its exit. Failed enters, exits and reads go through reportError,
 * which marks the reader failed.
 */
#include "Iff.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr IffTag kForm = MakeIffTag("FORM");

// The tag as four printable characters for messages; anything else shows as '?'.
std::string tagText(IffTag tag) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        // Takes the highest byte first, the order of the bytes in the image: 0x00414243 shows as
        // ?ABC.
        const char c = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F) s[i] = c;
    }
    return s;
}

} // namespace

Iff::Iff(std::span<const std::uint8_t> image) : image_(image), stack_(kInitialStackCapacity) {}

void Iff::setName(const char* fileName) {
    named_ = fileName != nullptr;
    name_ = fileName ? fileName : "";
}

bool Iff::hasData(const char* function) const {
    if (image_.data()) return true;
    QXReport::error("FILE:%s, Function:%s: no current data!\n", __FILE__, function);
    return false;
}

std::size_t Iff::limit() const { return depth_ > 0 ? entryEnd(stack_[depth_ - 1]) : image_.size(); }

std::uint32_t Iff::bigEndianAt(std::size_t offset) const { return ReadBE32(image_.data() + offset); }

IffTag Iff::currentTag() const {
    // Too few bytes for a tag answer 0, which isChunk refuses to match.
    if (position_ + 4 > limit()) return 0;
    return bigEndianAt(position_);
}

bool Iff::isForm(IffTag formType) const {
    if (!hasData("Iff::isForm")) return false;
    // The header takes 12 bytes: FORM, the size at 4 and the type at 8. A formType of 0 accepts
    // any type.
    if (position_ + 12 > limit() || bigEndianAt(position_) != kForm) return false;
    return formType == 0 || bigEndianAt(position_ + 8) == formType;
}

bool Iff::isChunk(IffTag tag) const {
    if (!hasData("Iff::isForm")) return false;
    return tag != 0 && currentTag() == tag;
}

bool Iff::push(IffTag tag, std::uint32_t size, std::size_t headerLength, const char* signature,
               const char* kind) {
    // Needs at least 8 bytes before the limit, which both callers have checked, or the unsigned
    // subtraction would wrap. With limit 100 and position 20 there is room for 72, so size 73
    // fails. A FORM of size 3 fails too, as 3 + 8 is less than its 12-byte header.
    const std::size_t room = limit() - position_ - 8;
    if (size > room || size + 8 < headerLength) {
        char message[128];
        std::snprintf(message, sizeof message, "%s '%s' of size %u does not fit its parent (%zu bytes left).",
                      kind, tagText(tag).c_str(), size, room);
        reportError(signature, message, true);
        return false;
    }
    if (depth_ == stackCapacity()) stack_.resize(stack_.size() * 2);
    stack_[depth_++] = Entry{position_, size, tag};
    position_ += headerLength;
    return true;
}

bool Iff::enterForm(IffTag formType) {
    static const char* const sig = "bool Iff::enterForm (IffTag tag)";
    if (!isForm(formType)) {
        const std::string message = "Cannot enter FORM '" + tagText(formType) + "'";
        reportError(sig, message.c_str(), true);
        return false;
    }
    const std::uint32_t size = bigEndianAt(position_ + 4);
    // The type pushed is the one read from the image, so error paths name it even when any type
    // was asked for.
    if (!push(bigEndianAt(position_ + 8), size, 12, sig, "FORM")) return false;
    lastFormSize_ = size;
    return true;
}

bool Iff::enterChunk(IffTag tag) {
    static const char* const sig = "bool Iff::enterChunk (IffTag tag)";
    // isChunk proves just the 4 tag bytes; the size needs 4 more.
    if (!isChunk(tag) || position_ + 8 > limit()) {
        const std::string message = "Cannot enter CHUNK '" + tagText(tag) + "'";
        reportError(sig, message.c_str(), true);
        return false;
    }
    const std::uint32_t size = bigEndianAt(position_ + 4);
    if (!push(tag, size, 8, sig, "CHUNK")) return false;
    lastChunkSize_ = size;
    return true;
}

bool Iff::exitChunk(IffTag tag, bool checkAllRead) {
    static const char* const sig = "bool Iff::exitChunk (IffTag tag)";
    if (depth_ <= 0) {
        const std::string message =
            tag ? "depth <= 0. Cannot exit CHUNK '" + tagText(tag) + "'" : std::string("depth <= 0. Cannot exit CHUNK");
        reportError(sig, message.c_str(), true);
        return false;
    }
    const Entry& e = stack_[depth_ - 1];
    bool ok = true;
    // Unread data is reported, but the chunk is still left, so the walk can go on.
    if (checkAllRead && position_ != entryEnd(e)) {
        reportError(sig, "extra data in CHUNK", true);
        ok = false;
    }
    // An odd size is followed by a pad byte: size 5 ending at 25 goes on at 26. This is worked out
    // before the pop, while limit() below must already mean the parent.
    const std::size_t end = entryEnd(e) + (e.size & 1);
    --depth_;
    // A pad byte that the parent does not count is not read.
    position_ = std::min(end, limit());
    return ok;
}

bool Iff::exitForm(IffTag formType) {
    static const char* const sig = "bool Iff::exitForm (IffTag tag)";
    if (depth_ <= 0) {
        const std::string message = formType ? "depth <= 0. Cannot exit FORM '" + tagText(formType) + "'"
                                             : std::string("depth <= 0. Cannot exit FORM");
        reportError(sig, message.c_str(), true);
        return false;
    }
    position_ = entryEnd(stack_[--depth_]);
    return true;
}

// Tests for exact equality, which exitChunk keeps reachable by not stepping beyond the parent's
// end.
bool Iff::atEndOfForm() const { return depth_ >= 1 && position_ == entryEnd(stack_[depth_ - 1]); }

std::uint32_t Iff::charsLeft() {
    if (depth_ <= 0) {
        reportError("unsigned int Iff::charsLeft (void)", "depth <= 0", true);
        return 0;
    }
    return static_cast<std::uint32_t>(entryEnd(stack_[depth_ - 1]) - position_);
}

std::string Iff::readString() {
    const std::uint32_t left = charsLeft();
    if (depth_ <= 0) return {};
    const auto* begin = image_.data() + position_;
    std::size_t n = 0;
    while (n < left && begin[n] != 0) ++n;
    std::string text(reinterpret_cast<const char*>(begin), n);
    if (n == left) {
        // No NUL before the end of the item: what was there is returned, the reader fails.
        reportError("void Iff::readString", "At end of CHUNK. Not enough data ?", true);
        position_ += n;
    } else {
        position_ += n + 1;
    }
    return text;
}

std::int32_t Iff::readInt32(bool bigEndian) {
    // On failure the position stays and 0 is returned; failed_ is what tells it from a stored 0.
    if (limit() - position_ < 4) {
        reportError("int Iff::readInt32", "At end of CHUNK. Not enough data ?", true);
        return 0;
    }
    // The bytes 00 00 01 00 give 256 as big-endian and 65536 as little-endian.
    const std::uint32_t v = bigEndian ? bigEndianAt(position_) : ReadLE32U(image_.data() + position_);
    position_ += 4;
    return static_cast<std::int32_t>(v);
}

const std::uint8_t* Iff::getCurrent() const { return image_.data() ? image_.data() + position_ : nullptr; }

void Iff::reportError(const char* signature, const char* message, bool fatal) {
    std::string line = "File:";
    line += named_ ? name_ : "(null)";
    line += ", Path:";
    for (int i = 0; i < depth_; ++i) line += "/" + tagText(stack_[i].tag);
    line += ": ";
    line += message;
    line += " Tag at current position = '" + tagText(position_ + 4 <= image_.size() ? bigEndianAt(position_) : 0) + "'.";
    if (fatal) {
        failed_ = true;
        QXReport::error("%s %s\n", line.c_str(), signature);
    } else {
        QXReport::warning("%s %s\n", line.c_str(), signature);
    }
}
