// The application frame and the sky with a real window: GApp opens it,
// GApplet drives frames at 60 per second, Sky fills the background.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include "G3D/Draw.h"
#include "G3D/GApp.h"
#include "G3D/GApplet.h"
#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/LightingParameters.h"
#include "G3D/Rect2D.h"
#include "G3D/Sphere.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sky.h"
#include "G3D/System.h"
#include "G3D/UserInput.h"
#include "common/files.h"
#include "common/gltest.h"
#include "harness/scratch_folder.h"

using namespace G3D;

namespace {

GAppSettings windowSettings() {
    GAppSettings s;
    s.window.width = 320;
    s.window.height = 240;
    s.window.fsaaSamples = 4;  // as the game asks
    s.writeLicenseFile = false;
    s.logFilename = harness::makeScratchFolder("gfx_display") + "/log.txt";
    return s;
}

struct Recorder : public GApplet {
    std::vector<std::string> phases;
    std::vector<double> waits;
    int frames = 0;
    int framesWanted;
    Color4 centreSeen;
    Recorder(GApp* a, int n) : GApplet(a), framesWanted(n) {}
    void onInit() override { phases.push_back("init"); }
    void onUserInput(UserInput*) override { phases.push_back("input"); }
    void onNetwork() override { phases.push_back("network"); }
    void onSimulation(RealTime, SimTime, SimTime) override { phases.push_back("simulation"); }
    void onLogic() override { phases.push_back("logic"); }
    void onWait(RealTime t, RealTime d) override {
        phases.push_back("wait");
        waits.push_back(d - t);
        GApplet::onWait(t, d);
    }
    void onGraphics(RenderDevice* rd) override {
        phases.push_back("graphics");
        // The state is pushed around this hook; leave something changed.
        rd->setDepthWrite(false);
        rd->setColorClearValue(Color4(0, 1, 0, 1));
        rd->clear();
        centreSeen = rd->readPixel(rd->width() / 2, rd->height() / 2);
        if (++frames == framesWanted) endApplet = true;
    }
    void onCleanup() override { phases.push_back("cleanup"); }
};

// The application with its window, or null with the reason in error.
std::unique_ptr<GApp> openApp(std::string& error) {
    try {
        return std::unique_ptr<GApp>(new GApp(windowSettings()));
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

TEST(AppletWithWindow, FrameOrderAndTheWaitHoldingSixtyFramesPerSecond) {
    std::string error;
    std::unique_ptr<GApp> app = openApp(error);
    if (!app) FAIL() << "No OpenGL window: " << error;
    ASSERT_NE(nullptr, app->renderDevice);
    EXPECT_EQ(320, app->window()->width());
    Recorder r(app.get(), 30);
    double start = System::time();
    r.run();
    double elapsed = System::time() - start;
    ASSERT_EQ(30, r.frames);
    const std::vector<std::string> one = {"input", "network", "simulation", "logic", "wait", "graphics"};
    ASSERT_EQ(2 + 30 * one.size(), r.phases.size());
    EXPECT_EQ("init", r.phases.front());
    EXPECT_EQ("cleanup", r.phases.back());
    for (size_t f = 0; f < 30; ++f) {
        for (size_t p = 0; p < one.size(); ++p) EXPECT_EQ(one[p], r.phases[1 + f * one.size() + p]);
    }
    // The wait holds the rate at 60 frames per second at most: 30 frames
    // take at least 29 frame durations (a loaded machine may take longer).
    // The smoothed rate is no measure of that: the wait makes up a late
    // frame with a shorter one, so on a busy machine it rises above 60.
    EXPECT_GE(elapsed, 29.0 / 60.0);
    EXPECT_GT(app->graphicsWatch.smoothFPS(), 0.0);
    // The wait phase is told the time left in each frame.
    for (double w : r.waits) EXPECT_LE(w, 1.0 / 60.0);
    EXPECT_TRUE(gltest::colorsNear(Color4(0, 1, 0, 1), r.centreSeen));
    // popState after onGraphics restored the default.
    EXPECT_TRUE(app->renderDevice->depthWrite());
    EXPECT_EQ(0, app->renderDevice->stateStackDepth());
}

TEST(AppletWithWindow, WindowEventsReachTheInputAndAQuitEndsBothLoops) {
    std::string error;
    std::unique_ptr<GApp> app = openApp(error);
    if (!app) FAIL() << "No OpenGL window: " << error;
    struct Events : public GApplet {
        int frame = 0;
        bool sawJ = false, sawTabOnlyAsKey = false, consumedSeen = false;
        explicit Events(GApp* a) : GApplet(a) {}
        static void push(Uint32 type, SDL_Keycode sym) {
            SDL_Event e;
            SDL_zero(e);
            e.type = type;
            e.key.keysym.sym = sym;
            SDL_PushEvent(&e);
        }
        bool onEvent(const GEvent& e) override {
            // Consume 'x': it must not reach the UserInput.
            return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_x;
        }
        void onUserInput(UserInput* ui) override {
            if (ui->keyPressed('j')) sawJ = true;
            if (ui->keyPressed('x')) consumedSeen = true;
            if (ui->keyPressed(UserInput::GKEY_TAB)) sawTabOnlyAsKey = !app->debugController.active();
        }
        void onWait(RealTime, RealTime) override {}
        void onLogic() override {
            ++frame;
            if (frame == 1) {
                push(SDL_KEYDOWN, SDLK_j);
                push(SDL_KEYDOWN, SDLK_x);
                push(SDL_KEYDOWN, SDLK_TAB);  // debug mode is off: only a key
            }
            if (frame == 3) {
                SDL_Event q;
                SDL_zero(q);
                q.type = SDL_QUIT;
                SDL_PushEvent(&q);
            }
        }
        void onGraphics(RenderDevice*) override {
            if (frame > 10) endApplet = true;  // safety net
        }
    } applet(app.get());
    app->setDebugMode(false);
    applet.run();
    EXPECT_TRUE(applet.sawJ);
    EXPECT_FALSE(applet.consumedSeen);
    EXPECT_TRUE(applet.sawTabOnlyAsKey);
    EXPECT_TRUE(app->endProgram);
    EXPECT_TRUE(applet.endApplet);
    EXPECT_EQ(4, applet.frame);
}

TEST(AppletWithWindow, InDebugModeTabTogglesTheControllerAndEscapeEndsTheProgram) {
    std::string error;
    std::unique_ptr<GApp> app = openApp(error);
    if (!app) FAIL() << "No OpenGL window: " << error;
    app->setDebugMode(true);
    struct Keys : public GApplet {
        int frame = 0;
        bool activeAfterTab = false;
        explicit Keys(GApp* a) : GApplet(a) {}
        void onWait(RealTime, RealTime) override {}
        void onLogic() override {
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_KEYDOWN;
            ++frame;
            if (frame == 2) activeAfterTab = app->debugController.active();
            if (frame == 1) e.key.keysym.sym = SDLK_TAB;
            if (frame == 2) e.key.keysym.sym = SDLK_ESCAPE;
            if (frame <= 2) SDL_PushEvent(&e);
        }
        void onGraphics(RenderDevice*) override {
            if (frame > 10) endApplet = true;
        }
    } applet(app.get());
    EXPECT_FALSE(app->debugController.active());
    applet.run();
    EXPECT_TRUE(applet.activeAfterTab);
    EXPECT_TRUE(app->endProgram);
    EXPECT_FALSE(applet.endApplet);
    EXPECT_EQ(3, applet.frame);
}

// Writes a size x size face image of one colour.
void writeFace(const std::string& name, const Color3& c, int size = 8) {
    GImage im(size, size, 3);
    for (int i = 0; i < size * size; ++i) {
        im.byte()[3 * i] = uint8(c.r * 255);
        im.byte()[3 * i + 1] = uint8(c.g * 255);
        im.byte()[3 * i + 2] = uint8(c.b * 255);
    }
    im.save(name);
}

class SkyDrawing : public gltest::GLTest {};

TEST_F(SkyDrawing, SkyFillsTheBackgroundWithTheFaceInView) {
    // The faces are read from the working folder.
    testsupport::InFolder folder(harness::makeScratchFolder("gfx_sky"));
    const char* suffix[6] = {"rt", "lf", "up", "dn", "bk", "ft"};
    const Color3 colour[6] = {Color3(1, 0, 0), Color3(0, 1, 0), Color3(0, 0, 1),
                              Color3(1, 1, 0), Color3(0, 1, 1), Color3(1, 0, 1)};
    for (int f = 0; f < 6; ++f) writeFace(std::string("testsky_") + suffix[f] + ".png", colour[f]);
    SkyRef sky = Sky::create(rd(), "", "testsky_*.png", false);
    ASSERT_TRUE(sky.notNull());
    EXPECT_EQ(Texture::DIM_CUBE_MAP, sky->getEnvironmentMap()->dimension());

    LightingParameters lighting(toSeconds(10, 0, 0, AM));
    lighting.skyAmbient = Color3(1, 1, 1);
    struct View {
        Vector3 target;
        int face;
    };
    const View views[] = {{Vector3(0, 0, -1), 5}, {Vector3(0, 0, 1), 4}, {Vector3(1, 0, 0), 0},
                          {Vector3(-1, 0, 0), 1}, {Vector3(0, 1, 0.001f), 2}, {Vector3(0, -1, 0.001f), 3}};
    for (const View& v : views) {
        SCOPED_TRACE(suffix[v.face]);
        GCamera cam;
        CoordinateFrame frame(Vector3(3, 4, 5));  // the sky ignores the position
        frame.lookAt(frame.translation + v.target);
        cam.setCoordinateFrame(frame);
        rd()->setColorClearValue(Color4(0, 0, 0, 1));
        rd()->clear();
        rd()->setProjectionAndCameraMatrix(cam);
        sky->render(rd(), lighting);
        for (int y : {5, 128, 250}) {
            for (int x : {5, 128, 250}) EXPECT_TRUE(gltest::pixelNear(rd(), x, y, colour[v.face]));
        }
    }
    // The sky colour multiplies the faces.
    lighting.skyAmbient = Color3(0.5f, 0.5f, 0.5f);
    GCamera cam;
    rd()->setProjectionAndCameraMatrix(cam);
    sky->render(rd(), lighting);
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 128, Color3(0.5f, 0, 0.5f)));
    // Depth was neither tested nor written.
    EXPECT_EQ(1.0f, rd()->readDepth(128, 128));
}

TEST_F(SkyDrawing, UpFaceTopPointsTowardsFront) {
    // The "up" image: top half red, bottom half blue. Looking up with the
    // front (-z) at the top of the view shows red at the top.
    // The faces are read from the working folder.
    testsupport::InFolder folder(harness::makeScratchFolder("gfx_sky"));
    const char* suffix[6] = {"rt", "lf", "up", "dn", "bk", "ft"};
    for (int f = 0; f < 6; ++f) writeFace(std::string("orient_") + suffix[f] + ".png", Color3(0, 0, 0));
    GImage up(8, 8, 3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8* p = up.byte() + (y * 8 + x) * 3;
            p[0] = y < 4 ? 255 : 0;
            p[2] = y < 4 ? 0 : 255;
        }
    }
    up.save("orient_up.png");
    SkyRef sky = Sky::create(nullptr, "./", "orient_*.png", false);
    GCamera cam;
    CoordinateFrame frame;
    frame.lookAt(Vector3(0, 1, 0), Vector3(0, 0, -1));
    cam.setCoordinateFrame(frame);
    rd()->setProjectionAndCameraMatrix(cam);
    LightingParameters lighting;
    sky->render(rd(), lighting);
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 20, Color3(1, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 235, Color3(0, 0, 1)));
}

TEST_F(SkyDrawing, MissingFaceThrows) {
    EXPECT_THROW(Sky::create(rd(), "no-such-dir", "sky_*.jpg"), GImage::Error);
}

TEST_F(SkyDrawing, LensFlareOnlyWhenTheSunIsVisible) {
    // The faces are read from the working folder.
    testsupport::InFolder folder(harness::makeScratchFolder("gfx_sky"));
    const char* suffix[6] = {"rt", "lf", "up", "dn", "bk", "ft"};
    for (int f = 0; f < 6; ++f) writeFace(std::string("flare_") + suffix[f] + ".png", Color3(0.2f, 0.2f, 0.2f));
    SkyRef sky = Sky::create(rd(), "", "flare_*.png");
    LightingParameters lighting(toSeconds(10, 0, 0, AM));
    GCamera cam;
    CoordinateFrame frame;
    frame.lookAt(lighting.sunPosition);
    cam.setCoordinateFrame(frame);
    rd()->setProjectionAndCameraMatrix(cam);
    sky->render(rd(), lighting);
    sky->renderLensFlare(rd(), lighting);
    EXPECT_TRUE(sky->lensFlareDrawn());
    // The sun sits in the middle of the view, brighter than the sky.
    EXPECT_GT(rd()->readPixel(128, 128).r, 0.5f);

    // Something in front of the sun hides it.
    rd()->clear();
    sky->render(rd(), lighting);
    Draw::sphere(Sphere(lighting.sunPosition * 5, 1), rd(), Color3(1, 1, 1), Color4::clear());
    sky->renderLensFlare(rd(), lighting);
    EXPECT_FALSE(sky->lensFlareDrawn());

    // Looking away from the sun: no flare.
    frame.lookAt(-lighting.sunPosition);
    cam.setCoordinateFrame(frame);
    rd()->setProjectionAndCameraMatrix(cam);
    rd()->clear();
    sky->renderLensFlare(rd(), lighting);
    EXPECT_FALSE(sky->lensFlareDrawn());
}

}  // namespace
