#pragma once
// A world with a course map item beside the player, whose map file marks cells over the whole
// 5120 x 4096 grid in runs of every length: the largest map a server can name.
#include "fixtures/CourseArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "render/FontManager.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include <cstdint>
#include <fstream>
#include <ios>

namespace qxbench {

inline void EnterCourseWorld(qxtest::WorldScene& scene, std::uint32_t mapSerial) {
    scene.Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
    CGumpManager::startup();
    FontManager::startup();
    const qxfix::Bytes file = qxfix::MakeCourseMapFile(
        5120, 4096, [](int c, int r) { return ((c * 7 + r * 13) % 23) < 11; }, 5120, 4096);
    std::ofstream(scene.folder + "/mzedurap.rle", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    CObjectManager::HandleMove(mapSerial, qxfix::course::kMapGraphic, 0, 1, qxfix::world::kStartX,
                               qxfix::world::kStartY + 1, 0, 0, 0, 0);
}

} // namespace qxbench
