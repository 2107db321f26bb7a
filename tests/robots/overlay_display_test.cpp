// The segmented crawler's overlay drawn for real (under Xvfb): a green ring
// of radius 150 around the window centre and the four sector borders from
// the ring outwards.
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/Color3.h"
#include "G3D/g3dmath.h"
#include "crawlercharacter.h"
#include "gamewindow.h"
#include "gltest.h"
#include "segmentedcrawlercontroller.h"
#include "vosk/world.h"

using namespace G3D;

namespace {

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        window.reset(new gltest::Window(480, 400));
        if (!window->ok()) FAIL() << "No OpenGL window: " << window->error();
        gameWindow = window->window();
        vosk::World::destroyInstance();
    }
    void TearDown() override {
        gameWindow = nullptr;
        vosk::World::destroyInstance();
        window.reset();
    }
    RenderDevice* rd() { return window->rd(); }
    // Some pixel within one pixel of (x, y) is green.
    bool greenNear(int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (gltest::colorsNear(rd()->readPixel(x + dx, y + dy), Color4(0, 1, 0, 1), 0.1f)) return true;
            }
        }
        return false;
    }
    bool black(int x, int y) { return gltest::colorsNear(rd()->readPixel(x, y), Color4(0, 0, 0, 1)); }

    std::unique_ptr<gltest::Window> window;
};

TEST_F(Overlay, RingAndSectorBordersAreDrawnAroundTheWindowCentre) {
    SegmentedCrawlerController ctl(CrawlerCharacter::create("crawler"));
    rd()->beginFrame();
    rd()->setColorClearValue(Color4(0, 0, 0, 1));
    rd()->clear();
    const int depth = rd()->stateStackDepth();
    ctl.onGraphics(rd());
    EXPECT_EQ(depth, rd()->stateStackDepth());
    EXPECT_EQ(1.0f, rd()->lineWidth());

    const int cx = 240, cy = 200;
    // The ring, between the sector borders.
    for (double deg : {30.0, 120.0, 210.0, 300.0, 45.0}) {
        const double a = toRadians(deg);
        const int x = int(std::lround(cx + 150 * std::cos(a)));
        const int y = int(std::lround(cy + 150 * std::sin(a)));
        EXPECT_TRUE(greenNear(x, y)) << "ring at " << deg << " degrees: " << x << ", " << y;
    }
    // The borders to the right, down, left and up, beyond the ring only.
    struct Probe {
        int x, y;
        bool green;
        const char* what;
    } probes[] = {
        {cx + 200, cy, true, "right border"},   {cx + 235, cy, true, "right border at the edge"},
        {cx, cy + 175, true, "lower border"},   {cx - 200, cy, true, "left border"},
        {cx, cy - 180, true, "upper border"},   {cx + 100, cy, false, "right border inside the ring"},
        {cx, cy, false, "centre"},              {cx + 60, cy + 40, false, "inside a sector"},
        {cx + 200, cy + 120, false, "outside the ring in a sector"},
    };
    for (const Probe& p : probes) {
        if (p.green) {
            EXPECT_TRUE(greenNear(p.x, p.y)) << p.what;
        } else {
            EXPECT_TRUE(black(p.x, p.y)) << p.what << " is " << gltest::describe(rd()->readPixel(p.x, p.y));
        }
    }
}

}  // namespace
