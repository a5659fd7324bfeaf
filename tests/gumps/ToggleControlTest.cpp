// The check box: its size, toggling on release wherever the pointer is, and the disabled look.
#include "gumps/ToggleControlGump.h"
#include "render/Blitters.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Parent : gumptest::TestGump {
    Parent() : TestGump("parent", 0, 0, 100, 100) {}
    void OnControlChanged(CGump* control) override { changed.push_back(control); }
    std::vector<CGump*> changed;
};

TEST(ToggleControl, TogglesOnReleaseAndReportsToItsParent) {
    gumptest::Start({{210, 15, 15, {}, 0x0010}, {211, 15, 15, {}, 0x0200}, {212, 15, 15, {}, 0x4000}});
    auto* parent = new Parent;
    parent->AddToParent(nullptr);
    auto* box = new CToggleControlGump(5, 5, parent, 210, 211, 1, 902, "", false, 212, 212);
    box->AddToParent(parent);
    EXPECT_EQ(box->width, 20); // art 15 + 4, made even
    auto boxPixel = [&] { return box->Frame(0)->Pixels()[0]; };
    EXPECT_EQ(boxPixel(), GetGumpArtPixel(210, 0, 0));

    box->OnLButtonDown(1, 1);
    box->OnLButtonUp(500, 500); // released away from the box: still a toggle
    EXPECT_TRUE(box->checked);
    EXPECT_EQ(boxPixel(), GetGumpArtPixel(211, 0, 0));
    EXPECT_EQ(parent->changed, std::vector<CGump*>{box});

    box->disabled = 1;
    box->Render();
    EXPECT_EQ(boxPixel(), GetGumpArtPixel(212, 0, 0));
    box->OnLButtonUp(1, 1);
    EXPECT_TRUE(box->checked);
    EXPECT_EQ(parent->changed.size(), 1u);
}

} // namespace
