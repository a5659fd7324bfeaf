/*
 * Brings the test process, the gumps, the tile data and the map up once and keeps the install
 * folder's path. The other two functions read that path, so Start has to run before them.
 */
#include "fuzz/FuzzSupport.h"

#include "core/CApp.h"
#include "core/QXReport.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "world/MapManager.h"
#include "world/ObjectManager.h"

#include <fstream>

namespace qxfuzz {
namespace {
std::string g_folder;
}

void Start() {
    // A folder already set marks the set-up as done.
    if (!g_folder.empty()) return;
    qxtest::PrepareProcess();
    gumptest::Start();
    g_folder = CApp::installPath;
    // WriteInstallFile joins folder and name without a separator.
    if (!g_folder.empty() && g_folder.back() != '/') g_folder += '/';
    CObjectManager::LoadTileData();
    MapManager::startup();
}

const std::string& InstallFolder() { return g_folder; }

void WriteInstallFile(const std::string& name, std::span<const std::uint8_t> bytes) {
    std::ofstream out(g_folder + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace qxfuzz
