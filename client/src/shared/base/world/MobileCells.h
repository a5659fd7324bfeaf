#pragma once
// Mobiles filed by the cell they stand on, so the walking rules look at a cell's mobiles without
// a walk over every mobile in the world. A bucket holds the cells of one x & 127, y & 127: a cell
// and its wrapped twins on the main map (5120 x 4096) share it.
#include <vector>

class CMobile;

namespace MobileCells {

// Files m under its location; called after every change of a mobile's location.
void Place(CMobile* m);
void Remove(CMobile* m);
// The mobiles filed in the bucket of (x, y): a superset of those standing there.
const std::vector<CMobile*>& Near(int x, int y);

} // namespace MobileCells
