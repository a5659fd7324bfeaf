// The three creation screens on the generated install, as the README's run shows them: every
// control inside the screen, the side buttons clear of the frames, the map and the description
// boxes, and the description text readable on its box.
#include "comm/HtmlBox.h"
#include "core/CApp.h"
#include "core/LanguageManager.h"
#include "fixtures/InstallWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "login/AldMapGump.h"
#include "login/CharCreationGump.h"
#include "login/FrontEnd.h"
#include "login/ProfessionGump.h"
#include "login/SkillNames.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Side buttons are recognised by exactly this x within their screen, so moving the column means
// changing this value too.
constexpr int kSideColumnX = 14;

class CreationLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the old screens go first, the install is written before its data is
        // loaded, and fonts and language start on that data before the screen does.
        gumptest::CloseWindowsAndWorld();
        qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
        qxtest::StartInstalledData();
        FontManager::startup();
        LanguageManager::startup();
        gumptest::StartScreen();
        LoadSkillNames();
        // A global that outlives a test, so it is reset to keep an earlier choice from changing
        // which screens open.
        customProfession = false;
    }
    void TearDown() override { gumptest::CloseWindowsAndWorld(); }
};

std::string where(const ScreenRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " .. " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The visible controls of a screen lie on it, and the side column's buttons off the areas given.
void ExpectLaidOut(CGump& screen, const std::vector<ScreenRect>& keepClear) {
    int side = 0;
    // Only direct children are visited, and hidden ones are skipped because they take no room on
    // the screen.
    for (CGump* c = screen.firstChild; c; c = c->nextSibling) {
        if (!c->visible) continue;
        const ScreenRect r = c->ScreenRectangle();
        // The right and bottom edges lie one past the last pixel, so 640 and 480 are still
        // allowed.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 640 && r.bottom <= 480) << c->name << " at " << where(r);
        if (!c->IsButtonGump() || c->x != kSideColumnX) continue;
        ++side;
        for (const ScreenRect& area : keepClear)
            EXPECT_FALSE(RectsOverlap(r, area)) << "side button " << where(r) << " over " << where(area);
    }
    // Without this count the overlap check would pass on a screen where no button stands in the
    // column.
    EXPECT_GE(side, 5) << "the side buttons are there";
}

// Adds the three 5-bit channels of a 15-bit colour, giving 0 for black up to 93 for 0x7FFF; the
// top bit is ignored.
int brightness(Color16 c) { return ((c >> 10) & 31) + ((c >> 5) & 31) + (c & 31); }

// The box holds text, and each of its pixels stands well apart from the box's fill.
void ExpectReadable(const HTMLBox* box) {
    ASSERT_NE(box, nullptr);
    const FrameBitmap* f = box->Frame(0);
    ASSERT_NE(f, nullptr);
    const ScreenRect& c = box->content;
    // The fill is sampled near the bottom right corner of the content, which has to be free of
    // text for the comparison to mean anything.
    const Color16 fill = f->Pixels()[(c.bottom - 3) * f->width + c.right - 3];
    int text = 0, faint = 0;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) {
            const Color16 p = f->Pixels()[y * f->width + x];
            if (p == fill) continue;
            ++text;
            // The comparison adds 1 when it holds. With a fill of 80, text at 60 differs by 20 and
            // counts as faint, while text at 50 differs by 30 and does not.
            faint += std::abs(brightness(p) - brightness(fill)) < 24;
        }
    EXPECT_GT(text, 100) << "the box shows text";
    EXPECT_EQ(faint, 0) << "text pixels close to the fill " << fill;
}

TEST_F(CreationLayout, TheProfessionScreen) {
    OnNewCharacterButton(nullptr);
    auto* s = static_cast<ProfessionGump*>(g_pProfessionGump);
    ASSERT_NE(s, nullptr);
    // Makes sure the loop below has buttons to check.
    ASSERT_GE(s->professionButtons.size(), 5u);
    constexpr int kFrameRight = 80 + 546;
    for (const ProfessionButton* b : s->professionButtons)
        EXPECT_LE(b->ScreenRectangle().right, kFrameRight) << "inside the frame's right edge";
    ExpectReadable(s->descriptionBox);
    // Rectangles are left, top, right, bottom, so the frame covers 80,80 to 626,432.
    ExpectLaidOut(*s, {{80, 80, kFrameRight, 80 + 352}, s->descriptionBox->ScreenRectangle()});
}

TEST_F(CreationLayout, TheAppearanceScreen) {
    OpenAppearanceScreen();
    auto* s = static_cast<CCharCreationGump*>(g_pCharCreationGump);
    ASSERT_NE(s, nullptr);
    // The two frames: 82,125 to 233,435 on the left and 475,125 to 626,435 on the right.
    ExpectLaidOut(*s, {{82, 125, 82 + 151, 125 + 310}, {475, 125, 475 + 151, 125 + 310}});
}

TEST_F(CreationLayout, TheStartCityScreen) {
    OpenAppearanceScreen();
    auto* appearance = static_cast<CCharCreationGump*>(g_pCharCreationGump);
    // The name is filled in before going on, as a player would do; the map check below shows that
    // the step was accepted.
    appearance->nameField->SetText("Brand");
    OnAppearanceNext(appearance);
    auto* map = static_cast<CAldMapGump*>(g_pAldMapGump);
    ASSERT_NE(map, nullptr);
    int w = 0, h = 0;
    // The map's area follows the size of its art. A width of 0 would make an empty area that no
    // button could overlap, hence the check.
    GetGumpArtSize(5528, w, h);
    ASSERT_GT(w, 0);
    ExpectReadable(map->descriptionBox);
    ExpectLaidOut(*map, {{57, 49, 57 + w, 49 + h}, map->descriptionBox->ScreenRectangle()});
}

} // namespace
