#pragma once
// What the party packets ask of the party manifest and the party chat window; the windows' own
// answer them unless a test installs others.
#include <string_view>

class PartyWindows {
public:
    virtual ~PartyWindows() = default;
    // The player leads: the open manifest gets its kick and add-member buttons.
    virtual void AddLeaderButtons() {}
    // Another leads: the open manifest loses them.
    virtual void RemoveLeaderButtons() {}
    // A party text line for the open party chat window (PartyChatGump::AddLine).
    virtual void AddChatLine(std::u16string_view line) { (void)line; }
    // Opens the party chat window (the macros' Open "PartyChat").
    virtual void OpenPartyChatGump() = 0;
};

// The installed windows, else the party windows themselves. Not owned; null restores the windows.
PartyWindows& GetPartyWindows();
void SetPartyWindows(PartyWindows* windows);
