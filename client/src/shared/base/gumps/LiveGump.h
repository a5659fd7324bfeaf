#pragma once
// Gump pointers kept across calls are checked before use: the gump may have been deleted since.
class CGump;

// A gump pointer that still names a live gump (false for null, freed or overwritten memory).
bool IsLiveGump(const CGump* g);
