// Mail dates into UT under any time zone of the process, and fields between delimiters.
#include "comm/MailHeader.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

namespace {

// One row of the date table: the input text, the expected return value and the expected UT fields.
// Rows that expect a refusal leave the fields at 0, and the test does not compare them.
struct DateCase {
    const char* text;
    int result;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0; // month 1..12
};

// The zone is taken away to reach UT: 10:00 at -0500 becomes 15:00, and 10:00 at +0130 becomes
// 8:30. Carries run through day, month and year, so Dec 31 2003 22:00 at -0300 expects Jan 1 2004
// 01:00.
const DateCase kDates[] = {
    {"Mon, Dec 13 10:00:00 1999 EST", 0, 1999, 12, 13, 15, 0, 0},
    {"Mon, Dec 13 10:00:00 1999", 0, 1999, 12, 13, 10, 0, 0},
    {"   \t Mon, Dec 13 10:00:00 1999 -0500", 0, 1999, 12, 13, 15, 0, 0},
    {"Mon, Dec 13 10:00:00 1999 +0130", 0, 1999, 12, 13, 8, 30, 0},
    {"Mon, Dec 13 10:00:00 1999 EDT", 0, 1999, 12, 13, 14, 0, 0},
    {"Thu, Jul 15 23:30:05 2004 PDT", 0, 2004, 7, 16, 6, 30, 5}, // summer, past midnight in UT
    {"Sun, Mar 14 01:59:59 2004 pst", 0, 2004, 3, 14, 9, 59, 59},
    {"Tue, Jun 01 00:00:00 2004 GMT", 0, 2004, 6, 1, 0, 0, 0},
    {"Tue, jan 01 00:00:00 2002 Z", 0, 2002, 1, 1, 0, 0, 0},
    {"Fri, Feb 29 12:00:00 2008 CST", 0, 2008, 2, 29, 18, 0, 0},
    {"Fri, Fxx 29 12:00:00 2008", 0, 2008, 2, 29, 12, 0, 0},
    {"Wed, Dec 31 22:00:00 2003 -0300", 0, 2004, 1, 1, 1, 0, 0},
    {"Mon, Aug 02 03:04:05 2010 MST", 0, 2010, 8, 2, 10, 4, 5},
    {"Mon, Qux 13 10:00:00 1999", -2},
    {"Mon, Dec 13 10:00:00 1999 J", -2},
    {"Mon, Dec 13 10:00:00 1999 1", -2},
    {"Mon, Dec 13 10:00:00 1999 XST", -2},
    {"Mon, Dec 13 10:00:00 1999 -05a0", -2},
    {"Mon, Dec 13 10:00:00 1999 EASTERN", -2},
    {"Mon, Dec 13 10:00:00 1999 ABCD", -2},
    {"Mon, Dec 13 10:00", -2},
    {"Mon, Dec 13 10 00:00 1999", -2},
    {"Mon,", -2},
    {"", -1},
    {"   ", -1},
    {"Mon, Dec 13 10:00:00 99999999999", -3},
};

// Each zone for the test's own time; the process's zone comes back after it.
class MailDate : public testing::TestWithParam<const char*> {
protected:
    // tzset makes the C library read TZ again; without it the new value might not reach the local
    // time functions.
    void SetUp() override {
        zone.emplace("TZ", GetParam());
        ::tzset();
    }
    // The variable has to be restored before tzset, or the library would take up the test's zone
    // again.
    void TearDown() override {
        zone.reset();
        ::tzset();
    }

private:
    // Optional, so the override can begin in SetUp and end in TearDown instead of lasting as long
    // as the fixture object.
    std::optional<qxtest::ScopedEnvironment> zone;
};

TEST_P(MailDate, ReadsEveryRowAsUniversalTime) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.text);
        std::tm t{};
        // ASSERT leaves the whole test at the first wrong result, so later rows are not tried;
        // SCOPED_TRACE names the row that failed.
        ASSERT_EQ(ParseMailDate(&t, c.text), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(t.tm_year + 1900, c.year);
        EXPECT_EQ(t.tm_mon + 1, c.month);
        EXPECT_EQ(t.tm_mday, c.day);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_min, c.minute);
        EXPECT_EQ(t.tm_sec, c.second);
        EXPECT_EQ(t.tm_isdst, 0);
        // timegm rewrites its argument and fills in the weekday and day of the year, so it gets a
        // copy and the parser's own values stay to be compared.
        std::tm check = t;
        // Seconds into the day divided by 3600: 15:00:00 is 54000, which gives 15.
        EXPECT_EQ(timegm(&check) % 86400 / 3600, c.hour) << "a consistent broken-down time";
        EXPECT_EQ(check.tm_yday, t.tm_yday);
        EXPECT_EQ(check.tm_wday, t.tm_wday);
    }
}

TEST_P(MailDate, AnOverlongZoneWordIsRefusedAndMissingArgumentsGiveMinusOne) {
    const std::string text = "Mon, Dec 13 10:00:00 1999 " + std::string(200, 'E');
    std::tm t{};
    EXPECT_EQ(ParseMailDate(&t, text.c_str()), -2);
    EXPECT_EQ(ParseMailDate(&t, ("Mon, Dec 13 10:00:00 1999 " + std::string(15, 'E')).c_str()), -2);
    EXPECT_EQ(ParseMailDate(nullptr, "Mon, Dec 13 10:00:00 1999"), -1);
    EXPECT_EQ(ParseMailDate(&t, nullptr), -1);
}

// The second zone has daylight saving from March to November, so a parser that leaned on local
// time would fail there while passing under UTC.
INSTANTIATE_TEST_SUITE_P(Zones, MailDate, testing::Values("UTC", "EST5EDT,M3.2.0,M11.1.0"));

TEST(ExtractDelimitedField, OpenersPartnersAndStops) {
    struct Case {
        std::u16string_view line;
        char16_t opening;
        // Counts the terminator too: 4 leaves room for "abc", and 1 for an empty string.
        int maxLength;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"\"Ann\" <12@host> (friend)", u'<', 256, u"12@host"},
        {u"\"Ann\" <12@host> (friend)", u'"', 256, u"Ann"},
        {u"\"Ann\" <12@host> (friend)", u'(', 256, u"friend"},
        {u"a {curly} b", u'{', 256, u"curly"},
        {u"a [square] b", u'[', 256, u"square"},
        {u"a |bar| b", u'|', 256, u"bar"},
        {u"\"Ann\" <12@host>", u'(', 256, u""},
        {u"\"Ann\"\r\n(after the line)", u'(', 256, u""},
        {u"<unclosed\r\n>", u'<', 256, u"unclosed"},
        {u"<unclosed\nrest>", u'<', 256, u"unclosed"},
        {u"<to the end", u'<', 256, u"to the end"},
        {u"<abcdef>", u'<', 4, u"abc"},
        {u"<abcdef>", u'<', 1, u""},
    };
    for (const Case& c : cases) {
        char16_t out[256];
        // The filler makes an expected empty result prove that a terminator was written to the
        // first unit.
        std::fill(std::begin(out), std::end(out), u'#');
        ExtractDelimitedField(out, c.line, c.opening, c.maxLength);
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    // A field of 300 units keeps 255 and its terminator.
    const std::u16string longField = u"(" + std::u16string(300, u'x') + u")";
    char16_t out[256];
    ExtractDelimitedField(out, longField, u'(', 256);
    EXPECT_EQ(std::u16string(out), std::u16string(255, u'x'));
}

} // namespace
