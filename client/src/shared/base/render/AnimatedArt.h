#pragma once
// Animated item art, season remaps and the multi placement preview.

class animCrap {
public:
    static void Load();
};

class MultiPreview {
public:
    MultiPreview() = default;
};

extern MultiPreview* g_pMultiPreview;

// Season remap state back to its start (world reset).
void ResetSeasonRemap();
