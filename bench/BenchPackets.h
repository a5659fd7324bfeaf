// What the benchmarks that stream packets share: a packet handed to its handler as the dispatch
// would, the count of open top-level windows, and the generated world to stream into.
#pragma once
#include "core/CApp.h"
#include "core/LanguageManager.h"
#include "fixtures/WorldWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/TextManager.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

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

// Every server object but the player goes, also those in no list of the world; the count of what
// was still there is returned.
inline std::size_t ReleaseAll() {
    const std::size_t left = g_objects.dynamic.count - 1;
    CloseAll();
    CObjectManager::DeleteAll();
    for (;;) {
        CDynamicObj* o = g_objects.dynamic.head;
        if (o == pPlayerObject) o = g_objects.dynamic.Next(o);
        if (!o) break;
        o->Release();
    }
    pPlayerObject->AddToWorld(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
    return left;
}

// The world about the player on a fake clock, with the gump manager, fonts and texts started.
struct TextWorld {
    TextWorld() {
        static const bool prepared = (qxtest::PrepareProcess(), true);
        (void)prepared;
        CGumpManager::startup();
        FontManager::startup();
        LoadUnicodeFont();
        LanguageManager::startup();
        TextManager::startup();
        player = scene.Enter(qxfix::world::kStartX, qxfix::world::kStartY, qxfix::world::kStartZ);
    }
    ~TextWorld() { CGumpManager::shutdown(); }
    TextWorld(const TextWorld&) = delete;
    TextWorld& operator=(const TextWorld&) = delete;

    platform::ScopedFakeClock clock{50000};
    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
};

} // namespace qxbench
