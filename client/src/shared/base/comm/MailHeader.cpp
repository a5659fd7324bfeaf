/*
 * Turns a mail-style date into a broken-down UT time and cuts delimited fields out of a header
 * line. ParseMailDate moves one pointer through the text from field to field, converts month and
 * zone words, and folds everything into a single count of seconds since 1970-01-01. The zone
 * offset is subtracted from that count, which is then split back into calendar fields by the
 * inverse day conversion. Going through one count lets a zone shift cross a day, month or year
 * boundary without special cases. ExtractDelimitedField stands apart and shares no state with the
 * date code.
 */
#include "comm/MailHeader.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

constexpr int kMaxZoneWord = 15;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* p) {
    while (*p && isBlank(*p)) ++p;
    return p;
}

// A decimal number after blanks, with an optional sign; digits beyond what 64 bits hold saturate.
bool readNumber(const char*& p, std::int64_t& value) {
    p = skipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!isDigit(*p)) return false;
    value = 0;
    // Once value reaches a hundredth of the 64-bit maximum, further digits are consumed but
    // dropped. What remains is still far beyond int, so fitsInt rejects it later, and year - 1900
    // cannot overflow.
    for (; isDigit(*p); ++p)
        if (value < std::numeric_limits<std::int64_t>::max() / 100) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    return true;
}

// Looks only at the letters needed to tell the months apart, in either case: with J, an A in
// second place gives 0, else an N in third place gives 5, else 6. An unknown first letter gives
// -1.
int monthOf(const char m[3]) {
    switch (upper(m[0])) {
    case 'J': return upper(m[1]) == 'A' ? 0 : upper(m[2]) == 'N' ? 5 : 6;
    case 'F': return 1;
    case 'M': return upper(m[2]) == 'R' ? 2 : 4;
    case 'A': return upper(m[1]) == 'P' ? 3 : 7;
    case 'S': return 8;
    case 'O': return 9;
    case 'N': return 10;
    case 'D': return 11;
    default: return -1;
    }
}

// The zone's offset from UT in minutes, or false for a zone word of no known form.
bool zoneOffset(std::string_view zone, int& minutes) {
    // Zero is set first because several forms below return true without touching it and so count
    // as UT: single letters other than J, two-character words and three-character words starting
    // with G.
    minutes = 0;
    switch (zone.size()) {
    case 1: {
        const char c = upper(zone[0]);
        return c >= 'A' && c <= 'Z' && c != 'J';
    }
    case 2: return true;
    case 3: {
        // The middle letter separates standard from daylight time: EST gives -300, EDT gives -240.
        const bool standard = upper(zone[1]) == 'S';
        switch (upper(zone[0])) {
        case 'E': minutes = standard ? -300 : -240; return true;
        case 'C': minutes = standard ? -360 : -300; return true;
        case 'M': minutes = standard ? -420 : -360; return true;
        case 'P': minutes = standard ? -480 : -420; return true;
        case 'G': return true;
        default: return false;
        }
    }
    case 5:
        for (std::size_t i = 1; i < 5; ++i)
            if (!isDigit(zone[i])) return false;
        // Hours and minutes are two digits each: "-0530" gives (0 * 10 + 5) * 60 + 30 = 330, then
        // -330 for the sign.
        minutes = ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[3] - '0') * 10 + (zone[4] - '0');
        if (zone[0] == '-') minutes = -minutes;
        return true;
    default: return false;
    }
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March so that a leap day falls at the end of its year; January and
    // February belong to the year before. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy
    // 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, which keeps yoe within 0
    // to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years; the last line moves January and
// February back into the following calendar year.
void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool fitsInt(std::int64_t v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

} // namespace

int ParseMailDate(std::tm* out, const char* text) {
    if (!out || !text) return -1;
    const char* p = skipBlanks(text);
    if (!*p) return -1;

    // The weekday's four characters (comma included) are not used.
    for (int i = 0; i < 4; ++i)
        if (!*p++) return -2;
    p = skipBlanks(p);
    char month[3];
    for (char& c : month) {
        if (!*p) return -2;
        c = *p++;
    }
    std::int64_t day, hour, minute, second, year;
    // The order of the tests is the order of the fields. A missing colon ends the chain at once,
    // so p is not read again after stepping over a terminating zero.
    if (!readNumber(p, day) || !readNumber(p, hour) || *p++ != ':' || !readNumber(p, minute) || *p++ != ':' ||
        !readNumber(p, second) || !readNumber(p, year))
        return -2;
    p = skipBlanks(p);
    const char* zoneEnd = p;
    while (*zoneEnd && !isBlank(*zoneEnd)) ++zoneEnd;
    std::string_view zone(p, static_cast<std::size_t>(zoneEnd - p));
    // A date without a zone word is taken as UT.
    if (zone.empty()) zone = "UT";
    if (zone.size() > kMaxZoneWord) return -2;

    const int monthIndex = monthOf(month);
    int offset = 0;
    if (monthIndex < 0 || !zoneOffset(zone, offset)) return -2;

    // The fields as %d would hold them, and a year that the broken-down form can carry.
    for (const std::int64_t v : {day, hour, minute, second, year})
        if (!fitsInt(v) || !fitsInt(year - 1900)) return -3;
    // Day, hour, minute and second are checked only for fitting an int, so larger values carry
    // over: hour 25 lands at 1 o'clock on the next day. With EST the offset is -300, so 10:00
    // becomes 15:00 UT.
    const std::int64_t seconds = (daysFromCivil(year, monthIndex + 1, 1) + day - 1) * 86400 + hour * 3600 +
                                 minute * 60 + second - static_cast<std::int64_t>(offset) * 60;

    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 second becomes day -1
    // with 86399 seconds left.
    if (rest < 0) rest += 86400, --days;
    std::int64_t y = 0;
    int m = 0, d = 0;
    civilFromDays(days, y, m, d);
    // Carried fields or the zone can push the year out of range even though the input year fitted.
    // *out is written only after this last check, so a failure leaves it unchanged.
    if (!fitsInt(y - 1900)) return -4;

    *out = std::tm{};
    out->tm_sec = static_cast<int>(rest % 60);
    out->tm_min = static_cast<int>(rest / 60 % 60);
    out->tm_hour = static_cast<int>(rest / 3600);
    out->tm_mday = d;
    out->tm_mon = m - 1;
    out->tm_year = static_cast<int>(y - 1900);
    // days % 7 can be as low as -6; adding 11 makes it positive and puts day 0 at 11 % 7 = 4,
    // Thursday.
    out->tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out->tm_yday = static_cast<int>(days - daysFromCivil(y, 1, 1));
    out->tm_isdst = 0;
    return 0;
}

void ExtractDelimitedField(char16_t* destination, std::u16string_view line, char16_t opening, int maxLength) {
    if (!destination || maxLength < 1) return;
    // Cleared before the search, so every later return leaves a terminated string.
    destination[0] = 0;
    std::size_t i = 0;
    while (i < line.size() && line[i] != opening && line[i] != u'\r' && line[i] != u'\n' && line[i] != 0) ++i;
    if (i >= line.size() || line[i] != opening) return;
    const char16_t closing = opening == u'(' ? u')'
                             : opening == u'<' ? u'>'
                             : opening == u'{' ? u'}'
                             : opening == u'[' ? u']'
                                               : opening;
    int n = 0;
    // There is no nesting: "(a(b)c)" yields "a(b". One unit is kept for the terminator, so a
    // maxLength of 4 copies at most three. Without a closing character, the text up to the line's
    // end is kept.
    for (++i; i < line.size() && n < maxLength - 1; ++i) {
        const char16_t c = line[i];
        if (c == closing || c == u'\r' || c == u'\n' || c == 0) break;
        destination[n++] = c;
    }
    destination[n] = 0;
}
