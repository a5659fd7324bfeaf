// The speech budget and the queue of speech held back while the budget is spent.
#include "core/CApp.h"

#include "core/Config.h"
#include "gumps/SpeechSending.h"
#include "gumps/TextManager.h"

#include <cstring>
#include <list>
#include <string>

namespace {

struct SpeechQueueEntry {
    bool unicode = false;
    std::u16string wide;
    std::string text;
    int argument = 0; // the sender's length argument
    int mode = 0;
};

std::list<SpeechQueueEntry> g_speechQueue;

} // namespace

bool CApp::CanSpeakNow() { return speechBudget < cfg::SpamLimit; }

void CApp::AddSpeechCost(int n) { speechBudget += n; }

void CApp::QueueSpeech(const char* text, int argument, int mode) {
    g_speechQueue.push_back(SpeechQueueEntry{false, {}, text ? text : "", argument, mode});
}

void QueueUnicodeSpeech(std::u16string_view text, int length, int mode) {
    g_speechQueue.push_back(SpeechQueueEntry{true, std::u16string(text), {}, length, mode});
}

void CApp::DrainSpeechQueue() {
    while (!g_speechQueue.empty() && CanSpeakNow()) {
        const SpeechQueueEntry entry = std::move(g_speechQueue.front());
        g_speechQueue.pop_front();
        if (entry.unicode)
            SendUnicodeSpeech(entry.wide, entry.argument, entry.mode);
        else
            SendSpeech(entry.text.c_str(), entry.argument, entry.mode);
    }
}

void CApp::ReportSpamDelay() {
    long long owed = speechBudget;
    for (const SpeechQueueEntry& e : g_speechQueue)
        owed += static_cast<long long>(e.unicode ? e.wide.size() : e.text.size());
    // A limit of 0 or less would divide by zero; nothing then decays, so no delay can be told.
    const long long seconds = cfg::SpamLimit > 0 ? (owed - cfg::SpamLimit) / cfg::SpamLimit : 0;
    const std::string line = "[Spam detected, speech queued for " + std::to_string(seconds) + " seconds]";
    TextManager::AddSystemMessage(0, 3, line.c_str());
}
