#pragma once
// Colour pickers built on the hue table: the swatch grid control and the picker window (a colour
// setting, or the server's dye request).
#include "gumps/Gump.h"

#include <cstdint>
#include <string>
#include <vector>

class CThumbGump;

class CHueControl : public CGump {
public:
    // Layouts 0 .. 5 (any other is 0); random starts the selection at a random cell.
    CHueControl(int x, int y, int width, int height, int layout, CGump* notifyTarget, int backgroundArt, bool random);
    ~CHueControl() override;

    // The grid into the frame bitmap: the background, each cell in colour 16 of its hue, the mark.
    void Paint();
    int CellValue(int row, int column) const { return cells[static_cast<std::size_t>(row) * columns + column]; }

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    bool IsHueGump() const override { return true; }

    std::int32_t layout = 0;
    std::int32_t rows = 0, columns = 0;
    std::int32_t firstHue = 0, lastHue = 0;
    std::int32_t cellWidth = 0, cellHeight = 0;
    std::int32_t usedWidth = 0, usedHeight = 0;
    std::int32_t leftMargin = 0, topMargin = 0;
    std::vector<std::int32_t> cells;
    std::int32_t selectedRow = 0, selectedColumn = 0;
    std::int32_t selectedHue = 0;
    CGump* notifyTarget = nullptr;
    std::int32_t backgroundArt = 0;

private:
    void Select(int x, int y);
};

class CHueGump : public CGump {
public:
    enum class Preview { GumpArt, Text, ItemArt };
    // Told the chosen hue, or -1 for a cancelled choice, when a colour-setting picker is deleted.
    using HuePickedCallback = void (*)(int hue);

    // Grid rectangle, both edges included.
    static constexpr ScreenRect kGrid{34, 34, 193, 113};

    // For a colour setting: a gump art preview, or the sample text in text mode.
    CHueGump(int x, int y, int previewArt, bool textMode, const char* sampleText, int startHue);
    // For the server's dye request: the item's art, centred on the screen.
    CHueGump(std::uint32_t serial, std::uint16_t echoed, int itemGraphic);
    ~CHueGump() override;

    // Repaints the frame: background, grid, the selected cell's mark and the preview.
    void DrawPreview();
    // The OK button: a dye request is answered (when connected), then the picker closes.
    void Accept();
    // The shade arrows.
    void StepShade(int delta);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    bool IsHueGump() const override { return true; }

    std::int32_t selectedHue = 0;
    std::int32_t shade = 0;
    std::int32_t dragging = 0;
    bool gridPress = false;
    CThumbGump* thumb = nullptr;
    std::string sampleText;
    Preview preview = Preview::GumpArt;
    std::int32_t previewArt = 0;
    std::int32_t itemGraphic = 0;
    bool dyeMode = false;
    std::uint32_t serial = 0;
    std::uint16_t echoed = 0;
    // Set by the colour option that opened the picker.
    HuePickedCallback huePicked = nullptr;
    bool cancelled = false;

private:
    void Build();
    void PickAt(int x, int y);
    void DrawItemPreview(FrameBitmap* frame) const;
};
