#pragma once
// What the party packets ask of the party manifest and the party chat window. The defaults do
// nothing (neither window is open); the windows install their own when they exist.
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
    // Opens the party chat window (the macros' Open "PartyChat"); the default logs that it is missing.
    virtual void OpenPartyChatGump();
};

// The installed windows (the default when none is installed). Not owned; null restores the default.
PartyWindows& GetPartyWindows();
void SetPartyWindows(PartyWindows* windows);
