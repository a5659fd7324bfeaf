/*
 * Builds a drawable world for tests and reads back what was drawn. The constructor writes an
 * install folder, loads its data and sizes the back buffer; Enter and AddMobile then fill the
 * world, Draw or Redraw renders it, and Pixel and Image read the result. Apart from the folder
 * path, the state is global, so two scenes alive at once would share one player and screen size.
 */
#include "support/WorldScene.h"

#include "core/CApp.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"


namespace qxtest {

WorldScene::WorldScene(const qxfix::InstallOptions& options, int playWidth, int playHeight) {
    folder = qxfix::WriteInstallFolder(MakeTempDir("world"), options).folder;
    StartInstalledData();
    CObjectManager::LoadTileData();
    GraphicManager::startup();
    GraphicManager::setGameplayWindowPixelWidthAndHeight(playWidth, playHeight);
    // CreateBackBuffer takes no size, so both globals are set before it; Pixel uses them again as
    // row width and wrap length.
    g_screenWidth = playWidth;
    g_screenHeight = playHeight;
    CreateBackBuffer();
    DrawManager::ClearTable();
    MapManager::startup();
}

WorldScene::~WorldScene() {
    CObjectManager::DeleteAll();
    delete pPlayerObject;
    MapManager::Reset();
}

CPlayerMobile* WorldScene::Enter(int x, int y, int z, int body) {
    auto* p = new CPlayerMobile(0x1000, body, 0);
    pPlayerObject = p;
    p->AddToWorld(x, y, z);
    p->UpdateDrawZ();
    MapManager::SetPlayerPosition(x, y, z, 0);
    DrawManager::UpdateRoofCutoff();
    return p;
}

CMobile* WorldScene::AddMobile(std::uint32_t serial, int body, int x, int y, int z, int direction, std::uint16_t hue) {
    CObjectManager::HandleMove(serial, body, 0, 0, x, y, z, direction, hue, 0);
    CDynamicObj* o = CObjectManager::FindObject(serial);
    // The type check guards the downcast: an unknown serial or a non-mobile object gives null.
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

void WorldScene::Draw() { DrawManager::DrawWorld(); }

void WorldScene::Redraw() {
    DirtyRect_AllForced();
    Draw();
}

std::uint16_t WorldScene::Pixel(int x, int y) const {
    const int total = g_screenWidth * g_screenHeight;
    // The ring wraps at the buffer's end: at 640 x 480 with offset 640, pixel (0, 479) is (306560
    // + 640) % 307200 = 0.
    return g_backBuffer[(y * g_screenWidth + x + RingOffset()) % total];
}

int WorldScene::PlayX(int worldX) { return worldX - g_viewX; }
int WorldScene::PlayY(int worldY) { return worldY - g_viewY; }

platform::headless::Frame WorldScene::Image() const {
    platform::headless::Frame frame;
    const ScreenRect play = PlayWindowRect();
    frame.width = play.right;
    frame.height = play.bottom;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) frame.pixels.push_back(Pixel(x, y));
    return frame;
}

} // namespace qxtest
