#pragma once
// What the paperdoll asks of other windows: the profile request, the party window and the messages
// window. The defaults send the request and open the windows; tests may install their own.

class CMobile;

class PaperdollEntryPoints {
public:
    virtual ~PaperdollEntryPoints() = default;
    // The character-profile area: the profile request for the owner.
    virtual void RequestProfile(CMobile* owner);
    // The party-manifest area of the own paperdoll.
    virtual void OpenPartyGump();
    // The mailbag.
    virtual void OpenMessagesGump();
};

// The installed entry points (the defaults when none is installed). Not owned; null restores them.
PaperdollEntryPoints& GetPaperdollEntryPoints();
void SetPaperdollEntryPoints(PaperdollEntryPoints* entryPoints);
