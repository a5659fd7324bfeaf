// The speech budget on a fake clock: a line that fits goes at once, the next waits until the
// budget has fallen below the limit at exactly the limit's rate, whatever the limit and the step.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/SpeechSending.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpeechBudget, QueuedLinesLeaveAtTheLimitsRate) {
    struct Case {
        int limit, step;
    };
    for (const Case c : {Case{30, 76}, Case{30, 100}, Case{9, 76}, Case{9, 100}, Case{1, 76}, Case{1, 100},
                         Case{0, 76}, Case{0, 100}}) {
        SCOPED_TRACE(std::to_string(c.limit) + " at " + std::to_string(c.step) + " ms");
        platform::ScopedFakeClock clock(100000);
        cfg::SpamLimit = c.limit;
        CApp::Update(true);
        CApp::speechBudget = 0;
        CApp::speechBudgetRemainder = 0;
        CApp::speechBudgetBase = clock->ticks();
        const int limit = c.limit < 1 ? 1 : c.limit;

        SendSpeech(std::string(40, 'a').c_str(), 40, 0);
        EXPECT_EQ(CApp::speechBudget, 40) << "the check comes before the cost";
        SendSpeech("second", 6, 0);
        SendSpeech("third", 5, 0);
        EXPECT_EQ(CApp::speechBudget, 40) << "both wait";
        if (c.limit == 30) {
            EXPECT_NE(QXReport::lastLine().find("queued for 0 seconds"), std::string::npos) << QXReport::lastLine();
        }

        // The budget falls below the limit once limit x elapsed / 1000 >= 41 - limit.
        const int due = ((41 - limit) * 1000 + c.step * limit - 1) / (c.step * limit) * c.step;
        // Before the second line goes the budget only falls; sending it raises it by its cost.
        int elapsed = 0;
        for (int previous = CApp::speechBudget; elapsed < 60000;) {
            clock->advance(static_cast<std::uint32_t>(c.step));
            elapsed += c.step;
            CApp::Update(true);
            if (CApp::speechBudget > previous) break;
            previous = CApp::speechBudget;
        }
        EXPECT_EQ(elapsed, due);
        if (c.limit == 30 && c.step == 76) {
            EXPECT_EQ(elapsed, 380) << "about a third of a second";
        }
        EXPECT_EQ(CApp::speechBudget, 40 - due * limit / 1000 + 6) << "the second went, the third still waits";
    }
}

} // namespace
