#pragma once
// The world drawn on the headless backend: the data of a synthetic install folder started as
// start-up starts it, a back buffer of the play size, and the player entered at a location.
#include "fixtures/InstallWriter.h"
#include "platform/headless.h"
#include "world/Mobiles.h"

#include <cstdint>
#include <string>

namespace qxtest {

class WorldScene {
public:
    explicit WorldScene(const qxfix::InstallOptions& options = {}, int playWidth = 640, int playHeight = 480);
    ~WorldScene();
    WorldScene(const WorldScene&) = delete;
    WorldScene& operator=(const WorldScene&) = delete;

    // The player of a body placed in the world at (x, y, z), the view streamed and centred about it.
    CPlayerMobile* Enter(int x, int y, int z, int body = 400);
    // A mobile from its server record, standing at (x, y, z).
    CMobile* AddMobile(std::uint32_t serial, int body, int x, int y, int z, int direction, std::uint16_t hue = 0);
    // The world pass over the dirty rectangles.
    void Draw();
    // The whole play window drawn again.
    void Redraw();
    // Play-window pixel (x, y) of the back buffer, through the ring.
    std::uint16_t Pixel(int x, int y) const;
    // Play-window position of a world pixel.
    static int PlayX(int worldX);
    static int PlayY(int worldY);
    // The play window as a frame (5:5:5).
    platform::headless::Frame Image() const;

    std::string folder;
};

} // namespace qxtest
