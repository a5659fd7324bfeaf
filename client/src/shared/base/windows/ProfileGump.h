#pragma once
// A character's profile on a scroll: the header, the body and the footer the server sends with
// 0xB8. The player's own body is edited in the window and sent back when the window closes after
// it changed. The scroll scrolls with a thumb, grows in height and minimizes to an icon.
#include "gumps/Gump.h"

#include <cstdint>
#include <span>

class CMobile;
class CThumbGump;

class ProfileGump : public CGump {
public:
    static constexpr int kTextUnits = 1024;
    // Typing stops once the edit text holds more than this many units.
    static constexpr int kTypingLimit = 510;

    // Texts longer than the buffers are cut. The creator does not link it: the constructor does.
    ProfileGump(const char16_t* header, const char16_t* footer, const char16_t* body, bool editable,
                std::uint32_t serial);
    ~ProfileGump() override;

    // Composes frame 0: the scroll, the texts, the separators and, while editing, the caret.
    void Redraw();
    void EndEdit();

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int newWidth, int newHeight, int flag) override;
    void OnKey(int key) override;
    bool IsProfileGump() const override { return true; }
    void OnTextFocusLost() override { EndEdit(); }

    // The text the caret moves in: the body when editable, else the footer.
    char16_t* EditText() { return editable ? body : footer; }

    std::int32_t editable = 0;
    std::uint32_t serial = 0;
    CThumbGump* thumb = nullptr;
    std::int32_t moving = 0;
    std::int32_t clickState = 0;
    std::uint32_t firstClickTime = 0;
    std::int32_t scroll = 0;
    std::int32_t maximumScroll = 0;
    std::int32_t editing = 0;
    char16_t header[kTextUnits] = {};
    char16_t footer[kTextUnits] = {};
    char16_t footerAsReceived[kTextUnits] = {};
    char16_t body[kTextUnits] = {};
    char16_t bodyAsReceived[kTextUnits] = {};
    std::int32_t caret = 0;

private:
    // One pass of the redraw; false when the scroll changed and the picture must be drawn again.
    bool Compose(FrameBitmap* frame);
};

// The open profile window of a serial, or null.
ProfileGump* FindProfileGump(std::uint32_t serial);

// 0xB8 mode 0: the request for a character's profile (8 bytes).
int BuildProfileRequest(std::span<std::uint8_t> buffer, std::uint32_t serial);
// 0xB8 mode 1: the changed body, big-endian without a terminator (12 + 2n bytes).
int BuildProfileUpdate(std::span<std::uint8_t> buffer, std::uint32_t serial, const char16_t* body);
// Sends the request for the mobile's profile when the connection exists.
void RequestProfile(const CMobile* mobile);
// The server's profile: opens a window unless one for that serial is open.
void HandleProfilePacket(std::span<const std::uint8_t> packet);
