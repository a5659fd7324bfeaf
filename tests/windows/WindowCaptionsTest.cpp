// The generated windows carry their words, as real art does: the paperdoll's, the options window's
// and the fighting style window's buttons and the options tabs name what they do, the status window
// names its values, the fighting style window its radios and sliders, and the bill its sign spot.
#include "fixtures/ArtCaption.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/OptionsPages.h"
#include "render/Blitters.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

qxfix::ReadCaptionResult readArt(int art, int left, int top, int right, int bottom, std::uint16_t ink) {
    return qxfix::ReadCaption([art](int x, int y) { return GetGumpArtPixel(art, x, y); }, left, top, right, bottom, ink);
}

constexpr std::uint16_t kLight = qxfix::CaptionInk{}.ink, kDark = qxfix::rgb(6, 4, 2);

TEST(WindowCaptions, EveryFormOfEachButtonReadsItsWordInsideItsRim) {
    gumptest::Start();
    const struct {
        int normal, pressed, hover;
        const char* caption;
    } buttons[] = {
        // The paperdoll's, top to bottom.
        {2031, 2032, 2033, "HELP"}, {2006, 2007, 2008, "OPTIONS"}, {2009, 2010, 2011, "LOG OUT"},
        {2012, 2013, 2014, "JOURNAL"}, {2015, 2016, 2017, "SKILLS"}, {2018, 2019, 2020, "CHAT"},
        {2021, 2022, 2023, "PEACE"}, {2024, 2025, 2026, "WAR"}, {2027, 2028, 2029, "STATUS"},
        // The options window's, left to right.
        {243, 241, 242, "Cancel"}, {239, 240, 238, "Apply"}, {246, 244, 245, "Defaults"}, {249, 248, 247, "OK"},
        // The fighting style window's.
        {2119, 2120, 2121, "Close"}, {2122, 2123, 2124, "Apply"}, {2125, 2126, 2127, "Default"}, {2128, 2129, 2130, "OK"},
    };
    for (const auto& b : buttons)
        for (int art : {b.normal, b.pressed, b.hover}) {
            int w = 0, h = 0;
            GetGumpArtSize(art, w, h);
            const auto read = readArt(art, 0, 0, w, h, kLight);
            EXPECT_EQ(read.text, b.caption) << art;
            // A rim of one pixel; the shadow takes one more to the right and below.
            EXPECT_TRUE(read.left >= 1 && read.top >= 1 && read.right <= w - 2 && read.bottom <= h - 2)
                << art << " ink from " << read.left << "," << read.top << " to " << read.right << "," << read.bottom;
        }
}

TEST(WindowCaptions, EachOptionsTabCarriesTheTitleOfItsPage) {
    gumptest::Start();
    constexpr int kCurrent[10] = {217, 219, 221, 223, 236, 225, 227, 229, 231, 234};
    constexpr int kOther[10] = {218, 220, 222, 224, 237, 226, 228, 230, 232, 235};
    const auto strings = qxfix::OptionsPageStrings();
    int titled = 0;
    for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
        if (!strings[i].starts_with(u"#TAB")) continue;
        const int tab = strings[i][4] - u'0';
        const std::string title(strings[i + 1].begin(), strings[i + 1].end());
        // Dark words on the current tab's bright face, light ones on the others.
        EXPECT_EQ(readArt(kCurrent[tab], 0, 0, qxfix::kTabWidth, qxfix::kTabHeight, kDark).text,
                  title);
        EXPECT_EQ(readArt(kOther[tab], 0, 0, qxfix::kTabWidth, qxfix::kTabHeight, kLight).text, title);
        ++titled;
    }
    EXPECT_EQ(titled, 8);
}

TEST(WindowCaptions, WindowBackgroundsNameWhatLiesBesideTheWords) {
    gumptest::Start();
    const struct {
        int art;
        int left, top, right, bottom;
        const char* caption;
    } words[] = {
        // The status window: each value's name left of its box, level with the value's letters (4
        // rows into its line).
        {2050, 1, 46, 82, 58, "Name"}, {2050, 1, 65, 82, 77, "Strength"}, {2050, 1, 77, 82, 89, "Dexterity"},
        {2050, 1, 89, 82, 101, "Intelligence"}, {2050, 1, 101, 82, 113, "Sex"}, {2050, 1, 113, 82, 125, "Armour"},
        {2050, 140, 65, 169, 77, "Hits"}, {2050, 140, 77, 169, 89, "Mana"}, {2050, 140, 89, 169, 101, "Stam"},
        {2050, 140, 101, 169, 113, "Gold"}, {2050, 140, 113, 169, 125, "Wt"},
        // The fighting style window: its title, under each radio its style, left of each track its value.
        {2110, 2, 2, 250, 50, "Fighting Style"}, {2110, 70, 86, 128, 104, "Plain"}, {2110, 128, 86, 200, 104, "Custom"},
        {2110, 2, 104, 81, 126, "Value 1"}, {2110, 2, 146, 81, 168, "Value 2"},
        // The buy and sell bills: the sign spot (34, 196) .. (54, 218), and the word over it.
        {2161, 35, 197, 53, 217, "x"}, {2161, 30, 180, 60, 196, "Sign"},
        {2163, 35, 197, 53, 217, "x"}, {2163, 30, 180, 60, 196, "Sign"},
    };
    for (const auto& w : words)
        EXPECT_EQ(readArt(w.art, w.left, w.top, w.right, w.bottom, kDark).text, w.caption) << w.art << " " << w.caption;
    // The sign spot stands out of the paper as a framed box of its own.
    for (int bill : {2161, 2163})
        for (const auto& [x, y] : {std::pair{34, 196}, std::pair{53, 217}, std::pair{44, 196}, std::pair{34, 207}}) {
            EXPECT_NE(GetGumpArtPixel(bill, x, y), GetGumpArtPixel(bill, 30, 222)) << bill << " at " << x << "," << y;
            EXPECT_NE(GetGumpArtPixel(bill, x, y), GetGumpArtPixel(bill, x + 1, y + 1)) << bill << " at " << x << "," << y;
        }
}

} // namespace
