// The engine frame drawn under Xvfb and read back: the test scene through its
// follow camera, the post-processing pass on and off, the debug view, and the
// HUD's chart and windows with clicks and drags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "G3D/Color3.h"
#include "G3D/GImage.h"
#include "G3D/Lighting.h"
#include "G3D/RenderDevice.h"
#include "G3D/Stopwatch.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "harness/frame_scene.h"
#include "tonecurve.h"
#include "vosk/camera.h"
#include "vosk/hudui_window.h"
#include "vosk/postprocess.h"
#include "vosk/world.h"

using namespace G3D;
using namespace harness;
using namespace vosk;

namespace {

std::string describe(const Color4& c) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), "(%.3f, %.3f, %.3f)", c.r, c.g, c.b);
    return buf;
}

::testing::AssertionResult near(const Color4& got, const Color4& expected, float tolerance) {
    if (std::fabs(got.r - expected.r) <= tolerance && std::fabs(got.g - expected.g) <= tolerance &&
        std::fabs(got.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << describe(got) << " expected " << describe(expected) << " +- "
                                         << tolerance;
}

Color4 rgb255(int r, int g, int b) {
    return Color4(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}

// One application (one window) for every test; each test builds its scene in
// a fresh World.
class FrameDrawing : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        try {
            s_app = new FrameTestApp(FrameTestApp::settings(), FrameSceneOptions());
        } catch (const std::exception& e) {
            s_error = e.what();
            s_app = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }

protected:
    void SetUp() override {
        if (s_app == nullptr || s_app->renderDevice == nullptr) {
            FAIL() << "No OpenGL window: " << s_error;
        }
        app()->setApplet(applet());
        World::destroyInstance();
        app()->debugController.setActive(false);
        app()->setPaused(true);
        resetStopwatches();
        // The mouse far from the HUD.
        mouse(Vector2(-100, -100), false, false);
    }
    void TearDown() override {
        World::destroyInstance();
        // A skipped test (no window) has no HUD to reset.
        if (app() != nullptr) {
            HUDUI& hud = app()->hudui;
            for (int i = 0; i < hud.windows.size(); ++i) delete hud.windows[i];
            hud.windows.clear();
            hud.windows.append(nullptr);
            hud.dragging = false;
            hud.clicksEnabled = true;
        }
        EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
    }

    FrameTestApp* app() const { return s_app; }
    FrameTestApplet* applet() const { return s_app->frameApplet; }
    RenderDevice* rd() const { return s_app->renderDevice; }

    void build(const FrameSceneOptions& o) { FrameScene::build(o, app()->dataDir); }

    // The graphics phase of one frame, left in the back buffer for reading.
    void draw() {
        rd()->beginFrame();
        rd()->pushState();
        applet()->onGraphics(rd());
        rd()->popState();
    }
    // Finishes the frame begun by draw (swaps).
    void finish() { rd()->endFrame(); }

    Color4 pixel(const Vector2& p) const { return rd()->readPixel(int(p.x), int(p.y)); }

    Vector2 project(const Vector3& p) const {
        const Vector3 s = World::instance()->gcamera->project(p, rd()->getViewport());
        return Vector2(s.x, s.y);
    }

    void resetStopwatches() {
        app()->graphicsWatch = Stopwatch();
        app()->logicWatch = Stopwatch();
        app()->networkWatch = Stopwatch();
        app()->userInputWatch = Stopwatch();
        app()->simulationWatch = Stopwatch();
        app()->waitWatch = Stopwatch();
    }

    // The application's input for this frame, handed to the HUD.
    void mouse(const Vector2& p, bool down, bool up) {
        UserInput* ui = app()->userInput;
        ui->beginEvents();
        ui->setMouseXY(p);
        if (down) ui->pressKey(UserInput::GKEY_LEFT_MOUSE);
        if (up) ui->releaseKey(UserInput::GKEY_LEFT_MOUSE);
        ui->endEvents();
    }
    void click(const Vector2& p) {
        mouse(p, true, false);
        app()->hudui.onUserInput(app()->userInput);
    }

    // A picture of the frame for a person to look at, when the test failed
    // (or VELMARIN_SAVE_FRAMES is set).
    void save(const std::string& name) {
        if (! HasFailure() && std::getenv("VELMARIN_SAVE_FRAMES") == nullptr) return;
        GImage im;
        rd()->screenshotPic(im);
        im.save(testsupport::keptPicturePath(name));
    }

    // Every test expects no failed assertion, from set-up to tear-down.
    testsupport::AssertionRecorder asserts;
    static inline FrameTestApp* s_app = nullptr;
    static inline std::string s_error;
};

}  // namespace

TEST_F(FrameDrawing, SceneThroughTheFollowCamera) {
    World::instance()->postProcess->setEnabled(false);
    build(FrameSceneOptions());
    World* world = World::instance();
    draw();
    CameraRef view = world->camera();
    ASSERT_TRUE(view.notNull());
    EXPECT_EQ(&view->g3dCamera, world->gcamera);

    // Sky at the top: the light blue of the sky images near the horizon.
    const Color4 sky = pixel(Vector2(512, 2));
    EXPECT_GT(sky.b, 0.6f) << describe(sky);
    EXPECT_GT(sky.b, sky.r + 0.05f) << describe(sky);

    // The ball where it is: its centre is drawn in its blue.
    const Vector2 ball = project(FrameScene::ballFrame().translation);
    EXPECT_NEAR(512, ball.x, 1);
    const Color4 b = pixel(ball);
    EXPECT_GT(b.g, b.r + 0.3f) << describe(b);
    EXPECT_GT(b.b, 0.5f) << describe(b);
    EXPECT_GT(b.b, b.r + 0.4f) << describe(b);

    // The lit floor between camera and ball, well away from black and sky.
    const Vector2 floorPoint = project(Vector3(1.5f, 0, 1.5f));
    const Color4 f = pixel(floorPoint);
    EXPECT_GT(f.r + f.g + f.b, 0.6f) << describe(f);
    EXPECT_FALSE(near(f, sky, 0.1f));
    // A point off the ball's rim is floor, not ball.
    EXPECT_FALSE(near(pixel(ball + Vector2(120, 0)), b, 0.1f));
    EXPECT_GE(world->opaqueCount, 2);
    finish();
    save("frame_scene.png");

    // The camera stays in force after the World is drawn (the race draws its
    // lines in world space afterwards), with the post-processing pass too.
    world->postProcess->setEnabled(true);
    rd()->beginFrame();
    world->render(rd());
    EXPECT_LT((rd()->getCameraToWorldMatrix().translation - view->frame().translation).length(), 1e-4f);
    EXPECT_FALSE(rd()->in2DMode());
    EXPECT_EQ(0, rd()->stateStackDepth());
    finish();
}

TEST_F(FrameDrawing, PostProcessingDimsTheSkyAndMapsThroughTheToneCurve) {
    build(FrameSceneOptions());
    World* world = World::instance();
    ASSERT_TRUE(world->postProcess != nullptr);
    if (PostProcess::mode() != PostProcess::MODE_GLSL) {
        GTEST_SKIP() << "No GLSL post-processing on this context";
    }
    EXPECT_EQ(0.75f, world->postProcess->dimFactor());
    LightingRef dimmed = world->postProcess->adjustLighting(world->lighting);
    EXPECT_TRUE(near(Color4(dimmed->ambientTop, 1), Color4(world->lighting->ambientTop * 0.75f, 1), 1e-5f));
    EXPECT_TRUE(near(Color4(world->postProcess->adjustSkyParameters(world->skyParameters).skyAmbient, 1),
                     Color4(0.5f, 0.5f, 0.5f, 1), 1e-5f));

    world->postProcess->setEnabled(false);
    draw();
    const Vector2 points[] = {Vector2(512, 2), Vector2(100, 40), Vector2(900, 20)};
    Color4 off[3];
    for (int i = 0; i < 3; ++i) off[i] = pixel(points[i]);
    finish();

    world->postProcess->setEnabled(true);
    draw();
    ASSERT_TRUE(world->postProcess->screenTexture().notNull());
    EXPECT_EQ(1024, world->postProcess->screenTexture()->width());
    EXPECT_EQ(768 / 8, world->postProcess->bloomTexture(0)->height());
    EXPECT_TRUE(world->postProcess->bloomTexture(1).isNull());
    for (int i = 0; i < 3; ++i) {
        // The sky is drawn at half, brightened by 1.34 and mapped through the
        // curve; it is too dark to bloom.
        const Color4 s = off[i];
        const Color4 expected(toneCurve(0.5f * s.r * 1.34f), toneCurve(0.5f * s.g * 1.34f),
                              toneCurve(0.5f * s.b * 1.34f), 1);
        EXPECT_TRUE(near(pixel(points[i]), expected, 0.04f)) << "at point " << i;
    }
    save("frame_postprocess.png");
    finish();
}

TEST_F(FrameDrawing, DebugViewShowsContactsAndHidesModels) {
    World::instance()->postProcess->setEnabled(false);
    build(FrameSceneOptions());
    World* world = World::instance();
    world->debugMode = World::RENDER_DEBUG;
    draw();
    finish();
    EXPECT_TRUE(world->recordContacts);
    // The ball settles the last hundredth onto the floor.
    for (int i = 0; i < 20; ++i) world->simulate(1.0 / 120);
    ASSERT_GT(world->contactPoints.size(), 0);
    const Vector3 contact = world->contactPoints[0];
    draw();
    EXPECT_EQ(0, world->contactPoints.size());
    // Beside the world axes, which cross at the origin.
    const Color4 c = pixel(project(contact) + Vector2(-4, -3));
    EXPECT_GT(c.r, c.g + 0.2f) << describe(c);
    EXPECT_GT(c.r, c.b + 0.1f) << describe(c);
    // The models are not drawn: no ball blue on the ball (beside the y axis).
    const Color4 b = pixel(project(FrameScene::ballFrame().translation) + Vector2(-20, 0));
    EXPECT_LT(b.g, b.r + 0.15f) << describe(b);
    save("frame_debug.png");
    finish();

    world->debugMode = World::RENDER_NORMAL;
    draw();
    finish();
    EXPECT_FALSE(world->recordContacts);
    world->simulate(1.0 / 120);
    EXPECT_EQ(0, world->contactPoints.size());
}

TEST_F(FrameDrawing, HudChartShowsEqualSlices) {
    World::instance()->postProcess->setEnabled(false);
    build(FrameSceneOptions());
    // An empty chart before any phase was timed.
    draw();
    const Vector2 aiPoint(700 + 20 * std::cos(0.2618f), 50 + 20 * std::sin(0.2618f));
    const Vector2 uiPoint(700 - 20 * std::cos(0.2618f), 50 + 20 * std::sin(0.2618f));
    EXPECT_FALSE(near(pixel(aiPoint), HUDUI::sourceColor(HUDUI::AI), 0.05f));
    finish();

    Stopwatch* watches[] = {&app()->graphicsWatch, &app()->logicWatch, &app()->networkWatch,
                            &app()->simulationWatch, &app()->userInputWatch, &app()->waitWatch};
    for (Stopwatch* w : watches) {
        w->tickAt(1.0);
        w->tockAt(1.002);
    }
    draw();
    EXPECT_TRUE(near(pixel(aiPoint), rgb255(247, 146, 30), 0.02f));
    EXPECT_TRUE(near(pixel(uiPoint), rgb255(0, 114, 187), 0.02f));
    save("frame_hud.png");
    finish();

    // The runner's HUD flag off: no chart.
    appRunner.setShowHUD(false);
    draw();
    EXPECT_FALSE(near(pixel(aiPoint), rgb255(247, 146, 30), 0.1f));
    finish();
    appRunner.setShowHUD(true);
}

TEST_F(FrameDrawing, LegendClickOpensAWindowAndDraggingMovesIt) {
    World::instance()->postProcess->setEnabled(false);
    build(FrameSceneOptions());
    HUDUI& hud = app()->hudui;
    // "Sim" on the left of the chart.
    click(HUDUI::legendButtonRect(2, hud.panel.center(), HUDUI::PANEL_SIZE).center());
    ASSERT_NE(nullptr, hud.windows.last());
    ASSERT_EQ("Simulation", hud.windows.last()->title);
    mouse(Vector2(-100, -100), false, false);
    draw();
    const Color4 tan = rgb255(194, 157, 105);
    EXPECT_TRUE(near(pixel(Vector2(450, 506)), tan, 0.02f));
    EXPECT_TRUE(near(pixel(Vector2(400, 560)), Color4(0, 0, 0, 1), 0.02f));
    // The pause button is sunk while paused: its top-left edge is black.
    const Rect2D pause = static_cast<HUDUI::PhysicsDebugger*>(hud.windows.last())->buttonRect(1);
    EXPECT_TRUE(near(pixel(pause.x0y0() + Vector2(0, 5)), Color4(0, 0, 0, 1), 0.02f));
    const Rect2D play = static_cast<HUDUI::PhysicsDebugger*>(hud.windows.last())->buttonRect(0);
    EXPECT_TRUE(near(pixel(play.x0y0() + Vector2(0, 5)), Color4(1, 1, 1, 1), 0.02f));
    finish();

    // Drag by the title bar to the far corner: clamped inside the window.
    click(Vector2(450, 506));
    EXPECT_TRUE(hud.dragging);
    mouse(Vector2(1000, 760), false, false);
    hud.onUserInput(app()->userInput);
    mouse(Vector2(1000, 760), false, true);
    hud.onUserInput(app()->userInput);
    EXPECT_FALSE(hud.dragging);
    EXPECT_EQ(Rect2D::xywh(1024 - 300, 768 - 100, 300, 100), hud.windows.last()->rect);
    mouse(Vector2(-100, -100), false, false);
    draw();
    EXPECT_TRUE(near(pixel(Vector2(800, 674)), tan, 0.02f));
    EXPECT_FALSE(near(pixel(Vector2(450, 506)), tan, 0.1f));
    finish();

    // Unfocused: grey outline, no tan title bar.
    click(Vector2(100, 300));
    mouse(Vector2(-100, -100), false, false);
    draw();
    EXPECT_FALSE(near(pixel(Vector2(800, 674)), tan, 0.1f));
    const Color4 outline = pixel(Vector2(724, 720));
    EXPECT_GT(outline.r, 0.5f) << describe(outline);
    save("frame_windows.png");
    finish();
}

TEST_F(FrameDrawing, GraphicsWindowDrawsItsLines) {
    World::instance()->postProcess->setEnabled(false);
    build(FrameSceneOptions());
    HUDUI& hud = app()->hudui;
    click(HUDUI::legendButtonRect(3, hud.panel.center(), HUDUI::PANEL_SIZE).center());
    ASSERT_EQ("Graphics", hud.windows.last()->title);
    mouse(Vector2(-100, -100), false, false);
    draw();
    // Black text in the client area: some dark pixels on the first line.
    const Rect2D client = HUDUI::clientRect(hud.windows.last()->rect);
    int dark = 0;
    for (int x = int(client.x0()) + 4; x < int(client.x0()) + 200; ++x) {
        const Color4 c = pixel(Vector2(float(x), client.y0() + 9));
        if (c.r + c.g + c.b < 0.6f) ++dark;
    }
    EXPECT_GT(dark, 10);
    save("frame_graphics_window.png");
    finish();
}

TEST_F(FrameDrawing, ALevelDrawsWithTheFrame) {
    FrameSceneOptions o;
    o.level = true;
    o.groundPlane = false;
    o.stockEntities = 10;
    build(o);
    ASSERT_TRUE(World::instance()->entity("Map").notNull());
    for (int i = 0; i < 3; ++i) {
        draw();
        finish();
    }
    EXPECT_GT(World::instance()->opaqueCount, 5);
    draw();
    save("frame_level.png");
    finish();
}
