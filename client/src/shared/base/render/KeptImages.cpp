/*
 * Accounts for the memory of all kept images against one 32 MiB limit. HoldImage charges an
 * image's pixels and DropImage refunds them, so pixels must not be resized elsewhere.
 */
#include "render/KeptImages.h"

namespace {

constexpr std::size_t kBudget = std::size_t{32} << 20;

struct Budget {
    std::size_t bytes = 0;
    std::vector<void (*)()> tables;
};

Budget& budget() {
    // Never freed, so it outlasts static objects that drop images at exit.
    static auto* b = new Budget;
    return *b;
}

int firstFree(const std::vector<bool>& used, int from, int to) {
    for (int value = from; value < to; ++value)
        if (value >= static_cast<int>(used.size()) || !used[static_cast<std::size_t>(value)]) return value;
    return -1;
}

} // namespace

void DropImage(KeptImage& image) {
    budget().bytes -= image.pixels.size() * sizeof(Color16);
    // Swapping releases the storage; clear would keep the capacity.
    std::vector<Color16>().swap(image.pixels);
    image.state = KeptImage::State::none;
}

bool HoldImage(KeptImage& image, std::size_t count, Color16 key) {
    DropImage(image);
    image.state = KeptImage::State::impossible;
    const std::size_t bytes = count * sizeof(Color16);
    if (count == 0 || bytes > kBudget) return false;
    Budget& b = budget();
    // The image's own bytes were already refunded, and its pixels are empty should a callback drop
    // it again.
    if (b.bytes + bytes > kBudget)
        for (auto* dropAll : b.tables) dropAll();
    image.pixels.assign(count, key);
    image.key = key;
    image.state = KeptImage::State::held;
    b.bytes += bytes;
    return true;
}

void OnBudgetPassed(void (*dropAll)()) { budget().tables.push_back(dropAll); }

// Pixels confined to 15 bits always leave 0x8000 free.
int FreeImageKey(const std::vector<bool>& used) {
    const int high = firstFree(used, 0x8000, 0x10000);
    return high >= 0 ? high : firstFree(used, 0, 0x8000);
}
