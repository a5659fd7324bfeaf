#pragma once
// Barks: wrapped text over the object that said it (a stack above its head that follows it and
// expires) or, without an object, in the message area at the bottom-left of the play window.
// Each bark journals its text when it is made.
#include "gumps/Gump.h"

#include <cstdint>
#include <string>

class CBarkGump : public CGump {
public:
    static constexpr int kOwnerWrap = 200, kMessageAreaWrap = 320;
    static constexpr int kHoverHue = 53;

    // owner: the object, or null for the message area; gump: the open container or paperdoll gump
    // that shows the owner (labels only).
    CBarkGump(CObj* owner, const char* text, std::uint16_t hue, std::uint16_t font, CGump* gump, int userValue);
    ~CBarkGump() override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    bool IsBarkGump() const override { return true; }
    bool IsColorKeyed() const override { return true; }
    bool IsClosable() const override { return false; }
    bool IsGameAreaRelative() const override { return !inContainer; }
    CGump* BarkOwnerGump() const override { return gump; }
    bool BarkExpired(std::uint32_t now) const override { return now - startTime > lifetime; }

    // Renders the text into the bitmap in the hue (clip: the part to redo, null for all).
    virtual void RedrawText(int hue, const ScreenRect* clip);
    CObj* GetOwner() const;

    // The stack this bark belongs to follows its owner's screen point.
    static void FollowOwner(CBarkGump* bark);
    // Drops the oldest while the stack is taller than the play window, then keeps it inside.
    static void Restack(CBarkGump* bark);
    // Takes a bark off its stack and deletes it (the world's texts and the right click).
    static void Delete(CBarkGump* bark);
    // The newest bark of the message area.
    static CBarkGump* MessageAreaNewest();
    // The barks shown (made and not yet taken off their stacks).
    static int ShownCount();

    std::uint32_t startTime = 0, lifetime = 0;
    int anchorX = 0, anchorY = 0;
    int wantedX = 0, wantedY = 0;
    int userValue = 0;
    CBarkGump* older = nullptr;
    CBarkGump* newer = nullptr;
    CGump* gump = nullptr;
    bool dragging = false, leftHeld = false;
    std::uint32_t pressTime = 0;
    int clickState = 0;
    std::string text;
    std::u16string wideText;
    bool unicode = false;
    std::uint16_t hue = 0, font = 0;
    char language[4] = {};
    // An item lying in a container: placed over its gump in screen pixels.
    bool inContainer = false;
    // Part of an owner's stack (else of the message area).
    bool ownerStack = false;
    int lines = 0;
    // The width the text was wrapped at when measured; the redraw wraps it the same.
    int wrapWidth = kMessageAreaWrap;

protected:
    // For the UTF-16 form, which sets its text and then calls Make.
    CBarkGump(CObj* owner, std::uint16_t hue, std::uint16_t font, CGump* gump, int userValue);
    void Make();

private:
    bool Anchor(int& ax, int& ay, bool label) const;
    void ClampToBounds(int ax, int ay);
    int RightBound() const;
    int BottomBound() const;
    void Unstack(bool restack);
    void SingleClick();
    // The barks shown, oldest first: past the limit a new bark takes the oldest off.
    void enlistShown();
    void unlistShown();
    bool hovered = false;
    bool shown_ = false;
    CBarkGump* olderShown_ = nullptr;
    CBarkGump* newerShown_ = nullptr;
    // The owner whose newest bark this is in the index of stacks (kept when the owner is forgotten).
    const CObj* stackKey_ = nullptr;
};

class CUnicodeBarkGump : public CBarkGump {
public:
    // language: a three-letter code, or null for "enu".
    CUnicodeBarkGump(CObj* owner, const char16_t* text, std::uint16_t hue, std::uint16_t font, const char* language,
                     CGump* gump);
};

// True when a bark in front of this one overlaps it.
bool IsCovered(const CBarkGump* bark);
// The language link's answer: shows the translated text over the speaker when it still exists.
void TranslatedSpeechArrived(std::uint32_t serial, const char16_t* text);
// The same as the language link's callback (user data the speaker, value its serial).
void TranslatedSpeechCallback(void* speaker, int serial, const char16_t* prefix, const char16_t* text);
// The death fade's "You are dead." in the middle of the play window.
CBarkGump* ShowDeathText();
