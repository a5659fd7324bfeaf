/*
 * Checks the Iff reader against small images built in memory, either through IffWriter or by
 * joining raw bytes with text, be32 and cat. A test walks an image by entering forms and chunks,
 * reading values and leaving again in reverse order, and compares what comes back with what was
 * written. Where a walk is meant to go wrong, it looks at failed() and often at the line QXReport
 * kept last, which can name the file and the path of open forms and chunks.
 */
#include "Iff.h"

#include "core/QXReport.h"
#include "fixtures/IffWriter.h"

#include <gtest/gtest.h>

using qxfix::IffWriter;

namespace {

constexpr IffTag DATA = MakeIffTag("DATA");
constexpr IffTag LANG = MakeIffTag("LANG");
constexpr IffTag CODE = MakeIffTag("CODE");
constexpr IffTag INFO = MakeIffTag("INFO");

// The subtraction only has meaning while iff was built on this very vector, because getCurrent
// points into its storage.
std::size_t offsetOf(const Iff& iff, const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::size_t>(iff.getCurrent() - bytes.data());
}

// Most significant byte first, the order of the size fields in an image: 100 becomes 00 00 00 64.
std::vector<std::uint8_t> be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The view carries its length, so zero bytes survive when a std::string of known length is passed;
// a bare literal would stop at its first zero.
std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

} // namespace

TEST(Iff, TagHoldsTheFirstCharacterMostSignificant) { EXPECT_EQ(DATA, 0x44415441u); }

TEST(Iff, ReadsNestedFormsAndChunksBack) {
    IffWriter w;
    w.beginForm("DATA").beginForm("LANG");
    w.beginChunk("CODE").string("enu").int32(101).string("English").string("United States").endChunk();
    // This number is written with the flag set, so it has to be read back with readInt32(true);
    // the flag must agree on both sides.
    w.beginChunk("CODE").string("deu").int32(-7, true).string("Deutsch").string("").endChunk();
    w.endForm().endForm();
    const auto& bytes = w.bytes();

    Iff iff(bytes);
    ASSERT_TRUE(iff.isForm(DATA));
    ASSERT_TRUE(iff.enterForm(DATA));
    // A form's size leaves out its own tag and size field, 4 + 4 bytes, but counts the type that
    // follows them.
    EXPECT_EQ(iff.lastFormSize(), bytes.size() - 8);
    ASSERT_TRUE(iff.enterForm(0)); // any form type
    EXPECT_FALSE(iff.isForm(0));
    EXPECT_TRUE(iff.isChunk(CODE));
    EXPECT_EQ(iff.currentTag(), CODE);

    ASSERT_TRUE(iff.enterChunk(CODE));
    EXPECT_EQ(iff.readString(), "enu");
    EXPECT_EQ(iff.readInt32(false), 101);
    EXPECT_EQ(iff.readString(), "English");
    EXPECT_EQ(iff.readString(), "United States");
    EXPECT_EQ(iff.charsLeft(), 0u);
    // With true, leaving succeeds only if the chunk was read to its end, so this also proves that
    // no byte of the record was missed.
    EXPECT_TRUE(iff.exitChunk(CODE, true));

    ASSERT_TRUE(iff.enterChunk(CODE));
    EXPECT_EQ(iff.readString(), "deu");
    EXPECT_EQ(iff.readInt32(true), -7);
    EXPECT_EQ(iff.readString(), "Deutsch");
    EXPECT_EQ(iff.readString(), "");
    EXPECT_TRUE(iff.exitChunk(CODE, true));

    EXPECT_TRUE(iff.atEndOfForm());
    EXPECT_TRUE(iff.exitForm(LANG));
    // Nothing follows LANG inside DATA, so leaving the inner form lands on the end of the outer
    // one too.
    EXPECT_TRUE(iff.atEndOfForm());
    EXPECT_TRUE(iff.exitForm(DATA));
    EXPECT_EQ(offsetOf(iff, bytes), bytes.size());
    EXPECT_FALSE(iff.failed());
}

TEST(Iff, OddChunkIsFollowedByItsPadByte) {
    IffWriter w;
    w.beginForm("DATA").beginChunk("ODD5").raw("abcde").endChunk().beginChunk("NEXT").int32(9).endChunk().endForm();
    const auto& bytes = w.bytes();
    Iff iff(bytes);
    ASSERT_TRUE(iff.enterForm(DATA));
    const std::size_t start = offsetOf(iff, bytes);
    ASSERT_TRUE(iff.enterChunk(MakeIffTag("ODD5")));
    EXPECT_EQ(iff.lastChunkSize(), 5u);
    EXPECT_TRUE(iff.exitChunk(0, false));
    // 8 bytes of header, 5 of data and 1 of padding make 14. Were the pad not skipped, the NEXT
    // tag would be looked for one byte early.
    EXPECT_EQ(offsetOf(iff, bytes), start + 14);
    ASSERT_TRUE(iff.enterChunk(MakeIffTag("NEXT")));
    EXPECT_EQ(iff.readInt32(false), 9);
}

TEST(Iff, ExitChunkChecksAllReadOnlyWhenAsked) {
    IffWriter w;
    w.beginForm("DATA").beginChunk("INFO").int32(1).int32(2).endChunk().beginChunk("INFO").int32(3).int32(4).endChunk();
    w.endForm();
    Iff iff(w.bytes());
    iff.setName("gt_2000.enu");
    ASSERT_TRUE(iff.enterForm(DATA));
    ASSERT_TRUE(iff.enterChunk(INFO));
    EXPECT_EQ(iff.readInt32(false), 1);
    EXPECT_TRUE(iff.exitChunk(INFO, false)); // the unread int is skipped silently
    EXPECT_FALSE(iff.failed());

    ASSERT_TRUE(iff.enterChunk(INFO));
    EXPECT_EQ(iff.readInt32(false), 3);
    // The int 4 is still unread, and this time the check was asked for.
    EXPECT_FALSE(iff.exitChunk(INFO, true));
    EXPECT_TRUE(iff.failed());
    EXPECT_NE(QXReport::lastLine().find("File:gt_2000.enu, Path:/DATA/INFO: extra data in CHUNK"), std::string::npos)
        << QXReport::lastLine();
    EXPECT_EQ(iff.depth(), 1); // left all the same, so the walk stays consistent
    EXPECT_TRUE(iff.atEndOfForm());
}

TEST(Iff, SeventyNestedFormsGrowTheStackAndExitInPlace) {
    constexpr int kDepth = 70;
    IffWriter w;
    // HEAD comes before the nested form and TAIL after it, so all 70 forms are open at once in the
    // middle of the image. The first TAIL written belongs to the innermost form and holds 69, the
    // last holds 0.
    for (int i = 0; i < kDepth; ++i) w.beginForm("NEST").beginChunk("HEAD").int32(i).endChunk();
    for (int i = 0; i < kDepth; ++i) w.beginChunk("TAIL").int32(kDepth - 1 - i).endChunk().endForm();
    const auto& bytes = w.bytes();

    Iff iff(bytes);
    EXPECT_EQ(iff.stackCapacity(), 64);
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_TRUE(iff.enterForm(MakeIffTag("NEST")));
        ASSERT_TRUE(iff.enterChunk(MakeIffTag("HEAD")));
        ASSERT_EQ(iff.readInt32(false), i);
        ASSERT_TRUE(iff.exitChunk(0, true));
    }
    // Seventy open forms do not fit the first 64 entries, so the stack has doubled once, with the
    // walk back out still to come.
    EXPECT_EQ(iff.stackCapacity(), 128);
    for (int i = kDepth - 1; i >= 0; --i) {
        ASSERT_TRUE(iff.enterChunk(MakeIffTag("TAIL")));
        ASSERT_EQ(iff.readInt32(false), i); // each TAIL belongs to the form being closed
        ASSERT_TRUE(iff.exitChunk(0, true));
        ASSERT_TRUE(iff.atEndOfForm());
        ASSERT_TRUE(iff.exitForm(0));
    }
    EXPECT_EQ(iff.depth(), 0);
    EXPECT_EQ(offsetOf(iff, bytes), bytes.size());
}

TEST(Iff, ReadsIntegersInEitherByteOrder) {
    IffWriter w;
    // The explicit length 8 keeps the zero bytes, which would otherwise end the literal after its
    // first byte.
    w.beginForm("DATA").beginChunk("INTS").raw(text(std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8))).endChunk();
    w.endForm();
    Iff iff(w.bytes());
    ASSERT_TRUE(iff.enterForm(DATA));
    ASSERT_TRUE(iff.enterChunk(MakeIffTag("INTS")));
    // The same four bytes 01 00 00 00 give 1 with the low byte first and 0x01000000, or 16777216,
    // with the high byte first.
    EXPECT_EQ(iff.readInt32(false), 1);
    EXPECT_EQ(iff.readInt32(true), 16777216);
}

TEST(Iff, ReadingPastAChunkNamesTheFileAndThePath) {
    IffWriter w;
    // The empty second CODE chunk serves the message: the four bytes quoted from the reader's
    // position are "ab" and the start of the next tag, hence 'abCO'.
    w.beginForm("DATA").beginForm("LANG").beginChunk("CODE").raw("ab").endChunk().beginChunk("CODE").endChunk();
    w.endForm().endForm();
    Iff iff(w.bytes());
    iff.setName("langcode.iff");
    ASSERT_TRUE(iff.enterForm(DATA));
    ASSERT_TRUE(iff.enterForm(LANG));
    ASSERT_TRUE(iff.enterChunk(CODE));
    // Four bytes are wanted and two are left, so the read yields 0 and reports.
    EXPECT_EQ(iff.readInt32(false), 0);
    EXPECT_TRUE(iff.failed());
    EXPECT_EQ(QXReport::lastLine(), "File:langcode.iff, Path:/DATA/LANG/CODE: At end of CHUNK. Not enough data ? "
                                    "Tag at current position = 'abCO'. int Iff::readInt32\n");
    // The reader did not move: the two bytes are still there to read.
    EXPECT_EQ(iff.charsLeft(), 2u);
}

TEST(Iff, StringsAreBoundedByTheirChunk) {
    IffWriter w;
    w.beginForm("DATA");
    w.beginChunk("TWO ").raw(text(std::string("ab\0", 3))).endChunk();  // a final string shorter than 4 bytes
    w.beginChunk("NONE").raw("xyz").endChunk().beginChunk("NEXT").string("hidden").endChunk(); // no NUL in it
    w.endForm();
    Iff iff(w.bytes());
    ASSERT_TRUE(iff.enterForm(DATA));
    ASSERT_TRUE(iff.enterChunk(MakeIffTag("TWO ")));
    EXPECT_EQ(iff.readString(), "ab");
    EXPECT_FALSE(iff.failed());
    EXPECT_TRUE(iff.exitChunk(0, true));

    ASSERT_TRUE(iff.enterChunk(MakeIffTag("NONE")));
    EXPECT_EQ(iff.readString(), "xyz"); // never runs into the pad byte or the next chunk
    EXPECT_TRUE(iff.failed());
    EXPECT_NE(QXReport::lastLine().find("At end of CHUNK. Not enough data ?"), std::string::npos);
    // Unlike the failed readInt32, a string without its NUL is consumed: the three bytes returned
    // are gone from the chunk.
    EXPECT_EQ(iff.charsLeft(), 0u);
}

TEST(Iff, CorruptSizesAreRejectedWithoutReadingOutside) {
    // A sound chunk of 8 + 4 bytes. With the form's 4-byte type the right form size would be 16,
    // which three of the cases replace.
    const auto chunk4 = cat({text("CODE"), be32(4), text("abcd")});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool formEnters;
    };
    // formEnters tells where the damage shows: at the form itself, or only at the chunk inside a
    // form that is sound so far. A chunk of 5 bytes needs 4 + 8 + 5 = 17 where the form has 16.
    // The size 0xFFFFFFF8 plus the 8-byte header is 0 in 32 bits, so a bounds check that added
    // them first would let it pass.
    const Case cases[] = {
        {"form size past the file", cat({text("FORM"), be32(100), text("DATA"), chunk4}), false},
        {"form size below its type", cat({text("FORM"), be32(2), text("DATA"), chunk4}), false},
        {"form size near 4 GiB", cat({text("FORM"), be32(0xFFFFFFFF), text("DATA"), chunk4}), false},
        {"form header cut short", cat({text("FORM"), be32(4)}), false},
        {"chunk size past its form", cat({text("FORM"), be32(16), text("DATA"), text("CODE"), be32(5), text("abcd")}), true},
        {"chunk size wraps", cat({text("FORM"), be32(16), text("DATA"), text("CODE"), be32(0xFFFFFFF8), text("abcd")}), true},
        {"chunk header cut short", cat({text("FORM"), be32(8), text("DATA"), text("CODE")}), true},
        {"empty image", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Iff iff(c.bytes);
        EXPECT_EQ(iff.enterForm(DATA), c.formEnters);
        if (c.formEnters) {
            EXPECT_FALSE(iff.enterChunk(CODE));
        }
        EXPECT_TRUE(iff.failed());
    }
}

TEST(Iff, MismatchedTagsAndUnbalancedExitsFail) {
    IffWriter w;
    w.beginForm("DATA").beginChunk("CODE").int32(1).endChunk().endForm();
    Iff iff(w.bytes());
    // A refused enter leaves the position alone, which is why the right tag still works
    // afterwards.
    EXPECT_FALSE(iff.enterForm(LANG));
    EXPECT_NE(QXReport::lastLine().find("Cannot enter FORM 'LANG'"), std::string::npos);
    ASSERT_TRUE(iff.enterForm(DATA));
    EXPECT_FALSE(iff.enterChunk(INFO));
    EXPECT_NE(QXReport::lastLine().find("Path:/DATA: Cannot enter CHUNK 'INFO' Tag at current position = 'CODE'."),
              std::string::npos);
    // For enterForm 0 stands for any type, but a chunk is not entered that way, even with CODE
    // waiting here.
    EXPECT_FALSE(iff.enterChunk(0));
    EXPECT_TRUE(iff.exitForm(DATA));
    // No form is open any more, so both kinds of exit must refuse instead of taking the depth
    // below 0.
    EXPECT_FALSE(iff.exitChunk(CODE, false));
    EXPECT_NE(QXReport::lastLine().find("depth <= 0. Cannot exit CHUNK 'CODE'"), std::string::npos);
    EXPECT_FALSE(iff.exitForm(0));
    EXPECT_NE(QXReport::lastLine().find("depth <= 0. Cannot exit FORM "), std::string::npos);
    EXPECT_EQ(iff.charsLeft(), 0u);
    EXPECT_TRUE(iff.failed());
}
