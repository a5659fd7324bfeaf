// The speech budget and the queue of speech held back while the budget is spent.
#include "core/CApp.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/SpeechSending.h"
#include "gumps/TextManager.h"

#include <cstring>
#include <list>
#include <string>

namespace {

// One held-back line: the flag tells whether wide or text holds it, and the other string stays
// empty.
struct SpeechQueueEntry {
    bool unicode = false;
    std::u16string wide;
    std::string text;
    int argument = 0; // the sender's length argument
    int mode = 0;
};

std::list<SpeechQueueEntry> g_speechQueue;

} // namespace

// The result is at least 1, which ReportSpamDelay relies on when it divides by it. The warning
// about a bad setting is logged once per run.
int CApp::SpeechLimit() {
    if (cfg::SpamLimit >= 1) return cfg::SpamLimit;
    static bool warned = false;
    if (!warned) {
        warned = true;
        QXReport::warning("CApp::SpeechLimit: SpamLimit %d is below 1. counting it as 1.\n", cfg::SpamLimit);
    }
    return 1;
}

// With a limit of 5, a budget of 4 still allows speech and a budget of 5 does not.
bool CApp::CanSpeakNow() { return speechBudget < SpeechLimit(); }

void CApp::AddSpeechCost(int n) { speechBudget += n; }

void CApp::QueueSpeech(const char* text, int argument, int mode) {
    g_speechQueue.push_back(SpeechQueueEntry{false, {}, text ? text : "", argument, mode});
}

void QueueUnicodeSpeech(std::u16string_view text, int length, int mode) {
    g_speechQueue.push_back(SpeechQueueEntry{true, std::u16string(text), {}, length, mode});
}

// Sends the oldest entries first and checks the budget again before each one.
void CApp::DrainSpeechQueue() {
    while (!g_speechQueue.empty() && CanSpeakNow()) {
        // The entry is moved out and removed before it is sent, so a send that changes the queue
        // cannot disturb it.
        const SpeechQueueEntry entry = std::move(g_speechQueue.front());
        g_speechQueue.pop_front();
        if (entry.unicode)
            SendUnicodeSpeech(entry.wide, entry.argument, entry.mode);
        else
            SendSpeech(entry.text.c_str(), entry.argument, entry.mode);
    }
}

void CApp::FreeSpeechQueue() { g_speechQueue.clear(); }

void CApp::ReportSpamDelay() {
    long long owed = speechBudget;
    for (const SpeechQueueEntry& e : g_speechQueue)
        owed += static_cast<long long>(e.unicode ? e.wide.size() : e.text.size());
    // Counts the spent budget plus the queued characters, less one limit's worth. With 30 spent,
    // 20 queued and a limit of 10, this gives (50 - 10) / 10 = 4.
    const long long seconds = (owed - SpeechLimit()) / SpeechLimit();
    const std::string line = "[Spam detected, speech queued for " + std::to_string(seconds) + " seconds]";
    TextManager::AddSystemMessage(0, 3, line.c_str());
}
