#pragma once
// The server's item menus, as a strip of item pictures or a list of texts with radio buttons, and
// its text query. The menus answer with the menu choice (0x7D), the query with its reply (0xAC).
#include "gumps/Gump.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CButtonGump;
class CInputControlGump;
class CToggleControlGump;

struct MenuEntry {
    std::uint16_t graphic = 0, hue = 0;
    std::string text;
};

class ObjPickerGump : public CGump {
public:
    static constexpr ScreenRect kStrip{40, 47, 257, 91};
    // Width of an item whose art and graphic 0's art are both missing.
    static constexpr int kNoArtWidth = 44;

    // An entry without a text is named by its tile data.
    ObjPickerGump(int x, int y, std::string_view question, std::uint32_t serial, std::uint16_t menuId,
                  std::vector<MenuEntry> entries);
    ~ObjPickerGump() override;

    // The width the strip gives an item: its art's, else graphic 0's art's, else kNoArtWidth.
    int ItemWidth(int index) const;
    // The item under a gump point, -1 for none.
    int ItemAt(int x, int y) const;
    void DrawStrip();

    void Update() override;
    void HandleMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseTick() override;
    void HandleMouseDrag(int x, int y) override;

    std::int32_t buttonHeld = 0;
    std::int32_t dragStarted = 0;
    std::int32_t clickState = 0;
    std::uint32_t firstClickTick = 0;
    std::int32_t done = 0;
    std::uint32_t serial = 0;
    std::int32_t firstShown = 0;
    std::int32_t scrolling = 0;
    std::int32_t scrollOffset = 0;
    std::int32_t scrollStep = 0;
    std::int32_t hovered = -1;
    std::int32_t chosen = 0; // 1-based, 0 none
    std::uint16_t menuId = 0;
    std::vector<MenuEntry> items;
    std::string question;
    CInputControlGump* nameField = nullptr;
    CButtonGump* scrollLeft = nullptr;
    CButtonGump* scrollRight = nullptr;
};

class StringPickerGump : public CGump {
public:
    StringPickerGump(std::string_view question, std::uint32_t serial, std::uint16_t menuId,
                     const std::vector<MenuEntry>& entries);
    ~StringPickerGump() override;

    void OnLButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnControlChanged(CGump* control) override;

    std::int32_t buttonHeld = 0;
    std::int32_t dragStarted = 0;
    std::int32_t clickState = 0;
    std::uint32_t firstClickTick = 0;
    // Per entry, in order: its id (the item graphic) and its check box.
    std::vector<std::uint16_t> ids;
    std::vector<CToggleControlGump*> boxes;
    std::uint32_t serial = 0;
    std::uint16_t menuId = 0;
};

class CStringQueryGump : public CGump {
public:
    enum InputKind { Text = 1, Number = 2 };

    // Style bit 0 adds a cancel button; an input kind other than text or number shows no field.
    CStringQueryGump(std::uint32_t serial, std::uint16_t queryId, std::string_view question, int style, int inputKind,
                     std::uint32_t maximum, std::string_view description);
    ~CStringQueryGump() override;
    // Only its own buttons (or Escape) answer the shard's query.
    bool IsClosable() const override { return false; }

    // The field's text, a number field's value as "%d"; empty without a field.
    std::string Answer();

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnEnterKey() override;
    void OnEscapeKey() override;

    std::int32_t dragging = 0;
    std::uint32_t serial = 0;
    std::uint16_t queryId = 0;
    std::int32_t inputKind = 0;
    std::int32_t style = 0;
    CInputControlGump* field = nullptr;
};
