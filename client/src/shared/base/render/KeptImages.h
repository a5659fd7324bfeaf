#pragma once
// Items drawn often, kept decoded into rows of plain pixels, so that drawing one is a row merge
// (MergeKeyedRows) many pixels a move. Pixels equal to the image's key are transparent. All
// images share one budget of memory.
#include "render/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct KeptImage {
    enum class State : std::uint8_t { none, held, impossible };
    State state = State::none;
    Color16 key = 0;
    std::vector<Color16> pixels;
};

// Lets the image go (back to none) and gives its memory back to the budget.
void DropImage(KeptImage& image);
// An image of count pixels, all the key, within the budget: past it, every table named to
// OnBudgetPassed drops its images first. False (and the image impossible) when it cannot fit.
bool HoldImage(KeptImage& image, std::size_t count, Color16 key);
// Calls dropAll, which must drop every image of one table, whenever the budget would be passed.
void OnBudgetPassed(void (*dropAll)());

// A key no pixel uses, the values with the high bit first: used[v] tells whether v is a pixel;
// -1 when every value is.
int FreeImageKey(const std::vector<bool>& used);
