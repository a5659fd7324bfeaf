// What the benchmarks that stream packets share: a packet handed to its handler as the dispatch
// would, the count of open top-level windows, and the generated world to stream into.
#pragma once
#include "fixtures/WorldWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "net/DispatchTable.h"
#include "render/FontManager.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"

namespace qxbench {

inline void Dispatch(const qxtest::Bytes& packet) {
    const qxtest::Bytes p = qxtest::AsHandled(packet);
    GetPacketHandler(p[0])(p);
}

inline int TopLevelCount() {
    int n = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) ++n;
    return n;
}

inline void CloseAll() {
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
}

// The world of the generated install with the player entered and the windows started.
struct World {
    qxtest::WorldScene scene;
    World() {
        scene.Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
        CGumpManager::startup();
        FontManager::startup();
    }
    ~World() { CGumpManager::shutdown(); }
};

// The same world entered once for the process; each run deletes what it made.
inline qxtest::WorldScene& SharedScene() {
    static qxtest::WorldScene* scene = [] {
        qxtest::PrepareProcess();
        auto* s = new qxtest::WorldScene({}, 800, 600);
        s->Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
        CGumpManager::startup();
        FontManager::startup();
        return s;
    }();
    return *scene;
}

} // namespace qxbench
