#pragma once
// What the paperdoll asks of windows and stores that come later: the profile request, the party
// window, the messages window, and the saved desktop's place for the player's paperdoll. The
// defaults log the request and do nothing (no saved place); the owners install their own.
#include <cstdint>

class CMobile;

// A saved place of a window of the desktop file.
struct DesktopPlace {
    std::int32_t x = 0, y = 0;
    std::uint8_t minimized = 0;
};

class PaperdollEntryPoints {
public:
    virtual ~PaperdollEntryPoints() = default;
    // The character-profile area: the profile request for the owner.
    virtual void RequestProfile(CMobile* owner);
    // The party-manifest area of the own paperdoll.
    virtual void OpenPartyGump();
    // The mailbag.
    virtual void OpenMessagesGump();
    // While the saved desktop is restored: the first queued paperdoll entry (kind 0), taken out of
    // the queue; false when there is none.
    virtual bool TakeRestoredPaperdoll(DesktopPlace& place);
};

// The installed entry points (the defaults when none is installed). Not owned; null restores them.
PaperdollEntryPoints& GetPaperdollEntryPoints();
void SetPaperdollEntryPoints(PaperdollEntryPoints* entryPoints);
