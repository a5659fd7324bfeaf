// The generated front end's buttons carry their words, as real art does: the face names what the
// button does, inside its rim.
#include "fixtures/ArtCaption.h"
#include "render/Blitters.h"
#include "support/GumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FrontEndButtonCaptions, EveryFormOfEachButtonReadsItsWordInsideItsRim) {
    gumptest::Start();
    const struct {
        int normal, pressed, hover;
        const char* caption;
        int scale;
    } buttons[] = {
        {5540, 5542, 5541, ">", 2},          {5537, 5539, 5538, "<", 2},       {5513, 5515, 5514, "Quit", 1},
        {5519, 5521, 5520, "Site", 1},       {5522, 5524, 5523, "Reg.", 1},    {5516, 5518, 5517, "Acct", 1},
        {5510, 5512, 5511, "Intro", 1},      {5507, 5509, 5508, "Cred.", 1},   {5525, 5527, 5526, "Help", 1},
        {5608, 5610, 5609, "Play", 1},       {2363, 2364, 2365, "Time Zone", 1}, {2366, 2367, 2368, "Load", 1},
        {2369, 2370, 2371, "Ping", 1},       {5533, 5535, 5534, "New", 1},     {5530, 5532, 5531, "Delete", 1},
        {1147, 1148, 1149, "OK", 1},         {1144, 1145, 1146, "Cancel", 1},  {2074, 2075, 2076, "Yes", 1},
        {2071, 2072, 2073, "No", 1},         {4506, 4510, 4509, "Up", 1},
        // The waiting and message boxes'.
        {1150, 1152, 1151, "Cancel", 1},     {1153, 1155, 1154, "OK", 1},
    };
    for (const auto& b : buttons)
        for (int art : {b.normal, b.pressed, b.hover}) {
            int w = 0, h = 0;
            GetGumpArtSize(art, w, h);
            ASSERT_GT(w * h, 0) << art;
            const auto read = qxfix::ReadCaption([art](int x, int y) { return GetGumpArtPixel(art, x, y); }, 0, 0, w, h,
                                                 qxfix::CaptionInk{}.ink, b.scale);
            EXPECT_EQ(read.text, b.caption) << art;
            // The panel's rim is two pixels wide; the shadow takes one more to the right and below.
            EXPECT_TRUE(read.left >= 2 && read.top >= 2 && read.right <= w - 3 && read.bottom <= h - 3)
                << art << " ink from " << read.left << "," << read.top << " to " << read.right << "," << read.bottom;
        }
}

} // namespace
