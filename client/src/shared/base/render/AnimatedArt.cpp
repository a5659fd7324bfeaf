#include "render/AnimatedArt.h"

#include "core/QXReport.h"

#include <map>

MultiPreview* g_pMultiPreview = nullptr;

void animCrap::Load() { QXReport::message("animCrap::Load: begin.\n"); }

const AnimCrapRecord& animCrap::Record(int) {
    static const AnimCrapRecord none;
    return none;
}
int g_season = 1;

void ResetSeasonRemap() {}

// Of the four land tables only the winter one (season 3) differs from the identity.
int RemapArtIdForSeason(int id) {
    static const std::map<int, int> kWinter = {
        {196, 282},  {197, 283},  {198, 284},  {199, 285},  {206, 1472}, {248, 282},  {249, 283},  {250, 284},
        {251, 285},  {804, 913},  {805, 914},  {806, 915},  {807, 916},  {808, 917},  {809, 918},  {1521, 282},
        {1522, 283}, {1523, 284}, {1524, 285}, {1529, 282}, {1530, 283}, {1531, 284}, {1532, 285}, {1533, 283},
        {1534, 284}, {1535, 285}, {1536, 283}, {1537, 284}, {1538, 285}, {1539, 284}, {1540, 285}};
    if (g_season != 3 || id < 0 || id >= 16384) return id;
    const auto it = kWinter.find(id);
    return it == kWinter.end() ? id : it->second;
}

void MultiPreview::Place(int, int) {}
void MultiPreview::RemoveObjects() {}
