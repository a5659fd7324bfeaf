#pragma once
// What the paperdoll asks of windows that come later: the profile request, the party window and
// the messages window. The defaults of the windows not built log the request and do nothing; the
// owners install their own. The party and messages windows' defaults open them.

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
