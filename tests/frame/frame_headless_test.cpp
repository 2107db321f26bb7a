// The engine frame without a display: pause, single step and debug keys over
// a recording entity, the application runner, the sound system, follow
// camera placement, the stock entities and the HUD's mouse handling.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "G3D/Lighting.h"
#include "G3D/LightingParameters.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/stringutils.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "common/assertionrecorder.h"
#include "common/specialfiles.h"
#include "fmod/fmod.hpp"
#include "harness/scratch_folder.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/camera.h"
#include "vosk/graphicsdata.h"
#include "vosk/hudui_window.h"
#include "vosk/postprocess.h"
#include "vosk/stockentities.h"
#include "vosk/vapp.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;
using testsupport::AssertionRecorder;

namespace {

// Settings for an app that opens no window and writes no license file, with its log in the
// "frame_headless" scratch folder; every app these tests build starts from this.
GApp::Settings headlessSettings() {
    GApp::Settings s;
    s.headless = true;
    s.writeLicenseFile = false;
    s.logFilename = harness::makeScratchFolder("frame_headless") + "/log.txt";
    return s;
}

// Records the length of every physics step it sees.
class StepRecorder : public Entity {
public:
    // The recorder only borrows the vector: the caller's vector must outlive the entity. The three
    // flags are passed to Entity as they stand.
    explicit StepRecorder(std::vector<double>* steps) : Entity("recorder", "Root", true, true, false), m_steps(steps) {}
    // One entry per physics step, so steps.size() counts steps and each value is that step's
    // length.
    void onBeforeSimulation(double dt) override { m_steps->push_back(dt); }

private:
    std::vector<double>* m_steps;
};

// An applet whose input phase presses the keys queued for the next frame, and
// which does not wait between frames.
class KeyApplet : public VApplet {
public:
    explicit KeyApplet(VApp* app) : VApplet(app) {}
    // Mouse position and queued keys are injected before the base handler runs, so the base
    // handler sees them in this same frame. Clearing the queue makes each press last exactly one
    // frame.
    void onUserInput(UserInput* ui) override {
        ui->setMouseXY(mouse);
        for (int k : keys) ui->pressKey(k);
        keys.clear();
        VApplet::onUserInput(ui);
    }
    // No sleeping between frames: time moves only through the injected clock, so every frame()
    // call is exactly 1/60 s.
    void onWait(RealTime, RealTime) override {}
    std::vector<int> keys;
    // A negative position lies outside the HUD panel, which spans (600,20)-(800,80), so a plain
    // left click in a test hits nothing unless the test moves the mouse.
    Vector2 mouse = Vector2(-100, -100);
};

class FrameLogic : public ::testing::Test {
protected:
    // The World singleton is destroyed first so that entities from an earlier test are not carried
    // over. The clock lambda captures this, so the app reads the fixture's clock field and frame()
    // alone decides how much time passes.
    void SetUp() override {
        World::destroyInstance();
        app = new VApp(headlessSettings());
        app->setClock([this]() { return clock; });
        applet = new KeyApplet(app);
        app->setApplet(applet);
        World::instance()->insertEntity(new StepRecorder(&steps), CoordinateFrame());
        applet->beginRun();
    }
    // The applet is detached before it is deleted so the app never holds a pointer to a freed
    // applet. The app is deleted before the World it filled is destroyed.
    void TearDown() override {
        app->setApplet(nullptr);
        delete applet;
        delete app;
        World::destroyInstance();
    }
    // One frame, 1/60 s after the last, with keys pressed in its input phase.
    void frame(std::vector<int> keys = {}) {
        // Copied into the applet's queue, which onUserInput drains during this frame's input
        // phase.
        applet->keys = keys;
        // One 1/60 s frame; when running, the tests below expect two halfStep physics steps from
        // it.
        clock += 1.0 / 60;
        applet->oneFrame();
    }

    // Catches assertion failures raised inside the engine, so tests can read rec.failures instead
    // of aborting.
    AssertionRecorder rec;
    double clock = 0;
    VApp* app = nullptr;
    KeyApplet* applet = nullptr;
    std::vector<double> steps;
};

// Tolerance is on the distance between the points, not on each component.
bool same(const Vector3& a, const Vector3& b) {
    return (a - b).length() < 1e-4f;
}

// Each channel is compared separately with the same 1e-4 tolerance.
bool same(const Color3& a, const Color3& b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

const int F5 = 286;
const int F8 = 289;
const int F10 = 291;
// Half of one 1/60 s frame. Every physics step the recorder sees is expected to be this length.
const double halfStep = 1.0 / 120;

}  // namespace

// The app starts paused with a sim time rate of 0, so frames go by without physics steps and ideal
// sim time stays at 0.
TEST_F(FrameLogic, StartsPausedAndStandsStill) {
    EXPECT_TRUE(app->paused());
    EXPECT_EQ(0.0, applet->simTimeRate());
    EXPECT_FLOAT_EQ(60.0f, applet->desiredFrameRate());
    frame();
    frame();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(0.0, applet->idealSimTime());
}

// While paused, F10 allows exactly one halfStep step. Afterwards the single-step flag is already
// cleared and the app is still paused, so the next frame adds no step.
TEST_F(FrameLogic, F10WhilePausedRunsExactlyOneHalfStep) {
    frame({F10});
    ASSERT_EQ(1u, steps.size());
    EXPECT_DOUBLE_EQ(halfStep, steps[0]);
    EXPECT_TRUE(app->paused());
    EXPECT_FALSE(app->singleStep());
    EXPECT_EQ(0.0, applet->simTimeRate());
    frame();
    EXPECT_EQ(1u, steps.size());
}

// An F5 frame unpauses, and a 1/60 s frame then holds two halfStep steps. F10 adds one more step
// (3 in all) and leaves the app paused.
TEST_F(FrameLogic, F10WhileRunningRunsOneHalfStepAndPauses) {
    frame({F5});
    ASSERT_EQ(2u, steps.size());
    EXPECT_DOUBLE_EQ(halfStep, steps[0]);
    EXPECT_DOUBLE_EQ(halfStep, steps[1]);
    frame({F10});
    EXPECT_EQ(3u, steps.size());
    EXPECT_TRUE(app->paused());
}

// Running frames each add two steps (2 + 2 = 4). The frame that pauses adds none, and neither does
// the paused frame after it.
TEST_F(FrameLogic, F5TogglesPause) {
    frame({F5});
    EXPECT_FALSE(app->paused());
    EXPECT_EQ(1.0, applet->simTimeRate());
    frame();
    EXPECT_EQ(4u, steps.size());
    frame({F5});
    EXPECT_TRUE(app->paused());
    frame();
    EXPECT_EQ(4u, steps.size());
}

// F8 toggles between only two modes, so three presses end in RENDER_DEBUG.
TEST_F(FrameLogic, F8CyclesTheDebugView) {
    World* world = World::instance();
    EXPECT_EQ(World::RENDER_NORMAL, world->debugMode);
    frame({F8});
    EXPECT_EQ(World::RENDER_DEBUG, world->debugMode);
    frame({F8});
    EXPECT_EQ(World::RENDER_NORMAL, world->debugMode);
    frame({F8});
    EXPECT_EQ(World::RENDER_DEBUG, world->debugMode);
}

TEST_F(FrameLogic, F8F5F10InOneFrame) {
    // From the paused start: F5 unpauses, F10 lets one half step through.
    frame({F8, F5, F10});
    EXPECT_EQ(World::RENDER_DEBUG, World::instance()->debugMode);
    // Even with F5 in the same frame, F10 limits the frame to one step and leaves the app paused.
    EXPECT_EQ(1u, steps.size());
    EXPECT_TRUE(app->paused());
    // Running: F5 pauses, then F10 unpauses for one half step.
    frame({F5});
    // From paused, F5 alone resumes a full frame: two steps, 1 → 3.
    EXPECT_EQ(3u, steps.size());
    // The second F8 turns debug view back to normal. F5 and F10 together again add one step (3 →
    // 4) and end paused.
    frame({F8, F5, F10});
    EXPECT_EQ(World::RENDER_NORMAL, World::instance()->debugMode);
    EXPECT_EQ(4u, steps.size());
    EXPECT_TRUE(app->paused());
}

// setApplet overwrites the new applet's own sim rate and frame rate with the app's state: paused
// gives rate 0 and 60 fps, discarding the 1.0 and 30 set just before.
TEST_F(FrameLogic, NewAppletTakesThePauseState) {
    KeyApplet other(app);
    other.setSimTimeRate(1.0);
    other.setDesiredFrameRate(30);
    app->setApplet(&other);
    EXPECT_EQ(0.0, other.simTimeRate());
    EXPECT_FLOAT_EQ(60.0f, other.desiredFrameRate());
    // setPaused acts on the currently attached applet, here other.
    app->setPaused(false);
    EXPECT_EQ(1.0, other.simTimeRate());
    // The fixture's applet is restored so that TearDown detaches and deletes the right object, and
    // other, a local, is no longer attached when it goes out of scope.
    app->setApplet(applet);
}

// Each frame chooses the graphics camera. The debug camera is used when the debug controller is
// active or when the world has no camera. Otherwise the world camera's g3dCamera is used.
TEST_F(FrameLogic, GraphicsUsesTheDebugCameraWithoutAnActiveCamera) {
    World* world = World::instance();
    app->debugController.setActive(false);
    frame();
    // No world camera is set yet, so the debug camera is used even though its controller is
    // inactive.
    EXPECT_EQ(&app->debugCamera, world->gcamera);

    CameraRef cam = Camera::create("");
    world->insertEntity(cam, CoordinateFrame(Vector3(1, 2, 3)));
    world->setCamera(cam);
    frame();
    EXPECT_EQ(&cam->g3dCamera, world->gcamera);

    // An active debug controller takes precedence over a world camera that is set.
    app->debugController.setActive(true);
    frame();
    EXPECT_EQ(&app->debugCamera, world->gcamera);
}

// Hiding the HUD does not stop it from handling the mouse: a click on the "Sim" legend slot still
// opens the physics window, at index 0.
TEST_F(FrameLogic, HiddenHudStillTakesTheMouse) {
    appRunner.setShowHUD(false);
    // Slot 2 is the "Sim" button, whose window type is PHYSICS_WINDOW (see
    // LegendButtonsAreWhereTheyAreDrawn).
    applet->mouse = HUDUI::legendButtonRect(2, app->hudui.panel.center(), HUDUI::PANEL_SIZE).center();
    frame({UserInput::GKEY_LEFT_MOUSE});
    // appRunner is global, so the HUD is shown again for later tests; the AppRunner test expects
    // showHUD() to be true.
    appRunner.setShowHUD(true);
    EXPECT_EQ(0, app->hudui.findWindow(HUDUI::PHYSICS_WINDOW));
}

// The fixture never unpauses, so this shows that entity logic runs once per frame even while
// physics is paused.
TEST_F(FrameLogic, LogicRunsTheEntitiesLogic) {
    struct Counter : Entity {
        Counter() : Entity("counter", "Root", false, false, false) {}
        void onLogic() override { ++count; }
        int count = 0;
    };
    Counter* c = new Counter();
    World::instance()->insertEntity(c, CoordinateFrame());
    frame();
    frame();
    EXPECT_EQ(2, c->count);
}

// ---- Application, runner, sound ----------------------------------------------------

namespace {

// An app whose main records whether the runner has made it the current app and then throws a
// string literal, not a std::exception.
class ThrowingApp : public VApp {
public:
    explicit ThrowingApp(bool* deleted) : VApp(headlessSettings()), m_deleted(deleted) {}
    // Lets the test see that the runner deleted the app even though main threw.
    ~ThrowingApp() override { *m_deleted = true; }
    void main() override {
        ran = appRunner.app == this;
        throw "No such character.";
    }
    bool ran = false;

private:
    bool* m_deleted;
};

}  // namespace

// The runner catches the thrown const char*, reports it as exactly one assertion failure carrying
// that text, deletes the app and clears appRunner.app.
TEST(AppRunner, ReportsWhatMainThrowsAndDeletesTheApp) {
    AssertionRecorder rec;
    bool deleted = false;
    ThrowingApp* app = new ThrowingApp(&deleted);
    EXPECT_TRUE(appRunner.showHUD());
    appRunner.run(app);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(nullptr, appRunner.app);
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("No such character.", rec.failures[0].message);
    // The app leaves the World singleton behind, so it is destroyed here for the next test.
    World::destroyInstance();
}

// Four ways the debug font can fail to load. Each must stop VApp construction with a runtime_error
// whose message names the font and gives the reason, with no assertion raised on the way.
TEST(AppRunner, DebugFontThatCannotBeLoadedStopsTheAppWithAnErrorNamingIt) {
    const std::string folder = harness::makeScratchFolder("debugfont") + "/";
    {
        // The file has the format tag and then nothing valid, so loading fails with "Unsupported
        // font version".
        std::ofstream out(folder + "broken.fnt", std::ios::binary);
        out << "VFNT but nothing after";
    }
    // A symlink that points to itself, so opening it fails with too many levels of symbolic links.
    ASSERT_EQ(::symlink("loop.fnt", (folder + "loop.fnt").c_str()), 0);
    // A directory with mode 0: a font inside it exists as a path but cannot be reached, giving
    // "Permission denied".
    ASSERT_EQ(::mkdir((folder + "locked").c_str(), 0), 0);
    // Only a font that does not exist is "neither in" a place; one that is
    // there out of reach gives the system's reason, naming it.
    const struct {
        std::string font;
        std::string says;
    } cases[] = {{"no-such-font.fnt", "is neither in"},
                 {"broken.fnt", "Unsupported font version"},
                 {"loop.fnt", "Too many levels of symbolic links: \"" + folder + "loop.fnt\""},
                 {"locked/console.fnt", "Permission denied: \"" + folder + "locked/console.fnt\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        // Run without the permission override that root has.
        const std::string said = testsupport::inChildProcess([&] {
            // This recorder lives in the child process, so only assertions raised there are
            // counted.
            AssertionRecorder rec;
            GApp::Settings s = headlessSettings();
            s.dataDir = folder;
            s.debugFontName = c.font;
            // Kept only if the constructor does not throw. The text names no font, so the checks
            // below fail in that case.
            std::string text = "the application was built without its debug font";
            try {
                // Construction loads the debug font and is expected to throw. The app is destroyed
                // at the end of the try block either way.
                VApp app(s);
            } catch (const std::runtime_error& e) {
                text = e.what();
            }
            World::destroyInstance();
            // Any recorded assertion adds the word "assertion" to the result, which the last check
            // rejects.
            return text + (rec.failures.empty() ? "" : " (and an assertion: a data file is none)");
        });
        EXPECT_NE(std::string::npos, said.find(c.font)) << said;
        EXPECT_NE(std::string::npos, said.find(c.says)) << said;
        EXPECT_EQ(std::string::npos, said.find("assertion")) << said;
    }
    ::chmod((folder + "locked").c_str(), 0755);
}

// Uses call counters from the fmod header to show that creating the app creates and initialises
// one sound system (100 channels, flags 0, no extra driver data), and that deleting the app closes
// and releases it once, leaving none live. It also checks the app's debug defaults.
TEST(SoundSystem, CreatedWithTheAppAndReleasedWithIt) {
    FMOD::resetCallCounts();
    VApp* app = new VApp(headlessSettings());
    EXPECT_EQ(1, FMOD::callCounts().create);
    EXPECT_EQ(1, FMOD::callCounts().init);
    EXPECT_EQ(100, FMOD::callCounts().lastInitChannels);
    EXPECT_EQ(0u, FMOD::callCounts().lastInitFlags);
    EXPECT_EQ(nullptr, FMOD::callCounts().lastInitExtraDriverData);
    EXPECT_EQ(1, FMOD::callCounts().live);
    EXPECT_EQ(ManualCameraController::MOUSE_DIRECT_RIGHT_BUTTON, app->debugController.mouseMode());
    EXPECT_FALSE(app->debugShowRenderingStats);
    EXPECT_FALSE(app->debugShowText);
    delete app;
    EXPECT_EQ(1, FMOD::callCounts().close);
    EXPECT_EQ(1, FMOD::callCounts().release);
    EXPECT_EQ(0, FMOD::callCounts().live);
}

// ---- Cameras ------------------------------------------------------------------------------

TEST(FollowCameraPlacement, StandsBehindAndAboveAndLooksAtTheEntity) {
    struct Case {
        CoordinateFrame target;
        Vector2 offset;
        Vector3 position;
    };
    // A quarter turn about +y, used to show that the offset follows the target's rotation.
    const Matrix3 turn = Matrix3::fromAxisAngle(Vector3::unitY(), static_cast<float>(halfPi()));
    const Case cases[] = {
        {CoordinateFrame(), Vector2(4, 2), Vector3(0, 2, -4)},
        {CoordinateFrame(Vector3(3, 1, -2)), Vector2(4, 2), Vector3(3, 3, -6)},
        // Turned 90 degrees about +y, the viewing axis is -x.
        {CoordinateFrame(turn, Vector3(0, 0, 0)), Vector2(5, 1), Vector3(-5, 1, 0)},
        {CoordinateFrame(), Vector2(-3, 0), Vector3(0, 0, 3)},
    };
    // Worked case: a target turned about +y with offset (5,1). The offset's back component
    // (0,0,-5) turns to (-5,0,0), and the height adds 1, giving (-5,1,0). With offset (-3,0) the
    // camera stands in front, at +3 z.
    for (const Case& c : cases) {
        const CoordinateFrame f = FollowCamera::placement(CoordinateFrame(), c.target, c.offset);
        EXPECT_TRUE(same(f.translation, c.position)) << f.translation.toString();
        // The camera aims at a point half a unit above the target's origin.
        const Vector3 toTarget = (c.target.translation + Vector3(0, 0.5f, 0) - f.translation).direction();
        EXPECT_TRUE(same(f.lookVector(), toTarget)) << f.lookVector().toString();
        // +y stays up: no roll.
        EXPECT_NEAR(0.0, f.rotation.getColumn(0).y, 1e-5);
    }
}

// Each test gets a fresh World with downward gravity of 9.8; the tests that need no drift set
// gravity to zero.
class CameraWorld : public ::testing::Test {
protected:
    void SetUp() override {
        World::destroyInstance();
        world = World::instance();
        world->setGravity(Vector3(0, -9.8f, 0));
    }
    void TearDown() override { World::destroyInstance(); }
    AssertionRecorder rec;
    World* world = nullptr;
};

TEST_F(CameraWorld, FollowCameraEndsTheStepNearItsPlace) {
    EntityRef target = new Entity("target", "Root", false, false, false);
    world->insertEntity(target, CoordinateFrame());
    FollowCameraRef cam = FollowCamera::create("");
    cam->follow("target");
    cam->setOffset(Vector2(4, 2));
    world->insertEntity(cam, CoordinateFrame(Vector3(10, 10, 10)));
    world->simulate(1.0 / 120);
    const Vector3 p = cam->frame().translation;
    EXPECT_NEAR(0.0, p.x, 1e-3);
    EXPECT_NEAR(-4.0, p.z, 1e-3);
    // Gravity pulls it down a little during the step.
    EXPECT_LT(p.y, 2.0f);
    EXPECT_GT(p.y, 1.99f);
    // The view took the frame after the step.
    EXPECT_EQ(cam->frame().translation, cam->g3dCamera.coordinateFrame().translation);
    const Vector3 toTarget = (Vector3(0, 0.5f, 0) - p).direction();
    EXPECT_GT(cam->g3dCamera.coordinateFrame().lookVector().dot(toTarget), 0.999f);
}

// With a target name that matches no entity, the camera stays where it is and remains in
// FOLLOW_ENTITY mode. An empty name or a null pointer switches it to FREE. A one-argument follow
// defaults the part to "Root".
TEST_F(CameraWorld, CameraStaysWhenItsTargetIsMissingOrCleared) {
    world->setGravity(Vector3::zero());
    CameraRef cam = Camera::create("");
    world->insertEntity(cam, CoordinateFrame(Vector3(1, 2, 3)));
    cam->follow("nobody", "Root");
    world->simulate(1.0 / 120);
    EXPECT_TRUE(same(cam->frame().translation, Vector3(1, 2, 3)));
    EXPECT_EQ(Camera::FOLLOW_ENTITY, cam->followMode);
    cam->follow("", "Root");
    EXPECT_EQ(Camera::FREE, cam->followMode);
    cam->follow(static_cast<const char*>(nullptr));
    EXPECT_EQ(Camera::FREE, cam->followMode);
    cam->follow("someone");
    EXPECT_EQ("Root", cam->targetPart);
}

// The Arm part sits at (0,0,-5) on a target placed at (3,0,0), so it is at (3,0,-5) in world
// space. From (3,0,5) the camera looks along -z. lookAt (13,0,5) then turns it to +x without
// moving it.
TEST_F(CameraWorld, CameraTurnsToAPartOrAPoint) {
    world->setGravity(Vector3::zero());
    EntityRef target = new Entity("target", "Root", false, false, false);
    target->addPart("Arm", "", CoordinateFrame(Vector3(0, 0, -5)));
    world->insertEntity(target, CoordinateFrame(Vector3(3, 0, 0)));
    CameraRef cam = Camera::create("");
    world->insertEntity(cam, CoordinateFrame(Vector3(3, 0, 5)));
    cam->follow("target", "Arm");
    world->simulate(1.0 / 120);
    EXPECT_TRUE(same(cam->g3dCamera.coordinateFrame().lookVector(), Vector3(0, 0, -1)));
    cam->lookAt(Vector3(13, 0, 5));
    world->simulate(1.0 / 120);
    EXPECT_TRUE(same(cam->g3dCamera.coordinateFrame().lookVector(), Vector3(1, 0, 0)));
    EXPECT_TRUE(same(cam->frame().translation, Vector3(3, 0, 5)));
}

// In look-at mode with no target, the camera is placed at the point plus (0,1,-2), here (1,2,-1),
// and its rotation is left at identity.
TEST_F(CameraWorld, FollowCameraLookAtModeStandsAboveAndBehindThePoint) {
    world->setGravity(Vector3::zero());
    FollowCameraRef cam = FollowCamera::create("");
    world->insertEntity(cam, CoordinateFrame());
    cam->lookAt(Vector3(1, 1, 1));
    world->simulate(1.0 / 120);
    EXPECT_TRUE(same(cam->frame().translation, Vector3(1, 2, -1)));
    EXPECT_TRUE(cam->frame().rotation.fuzzyEq(Matrix3::identity()));
}

// A camera vetoes contact effects and collisions only on the other side, and vetoes every ray hit.
// It is still simulated, with a mass equal to the volume of a sphere with r³ = 0.001 times 15.
TEST_F(CameraWorld, CamerasVetoTheOtherSideAndRays) {
    CameraRef cam = Camera::create("");
    bool e = false, oe = false, c = false, oc = false;
    cam->vetoContact("Root", EntityRef(), "Root", Vector3::zero(), e, oe, c, oc);
    EXPECT_FALSE(e);
    EXPECT_TRUE(oe);
    EXPECT_FALSE(c);
    EXPECT_TRUE(oc);
    bool veto = false;
    cam->vetoRayHit("Root", Vector3::zero(), Vector3::unitX(), veto);
    EXPECT_TRUE(veto);
    EXPECT_TRUE(cam->isSimulated());
    EXPECT_NEAR(4.0 / 3 * pi() * 0.001 * 15, cam->rootPart->m_physicsArray[0].mass, 1e-6);
}

// Unnamed cameras get names that start with their class name and differ from one another. All
// cameras share a single model, offset half a unit along +z, with the emit and transmit material
// checked below.
TEST_F(CameraWorld, UnnamedCamerasGetDistinctNamesAndShareOneModel) {
    CameraRef a = Camera::create("");
    FollowCameraRef b = FollowCamera::create("");
    EXPECT_EQ(0u, a->name().find("Camera"));
    EXPECT_EQ(0u, b->name().find("FollowCamera"));
    CameraRef c = Camera::create("");
    EXPECT_NE(a->name(), c->name());
    EXPECT_EQ(a->rootPart->m_graphicsArray[0]->model.pointer(), c->rootPart->m_graphicsArray[0]->model.pointer());
    EXPECT_TRUE(same(a->rootPart->m_graphicsArray[0]->offset.translation, Vector3(0, 0, 0.5f)));
    const SuperShader::Material& m = a->rootPart->m_graphicsArray[0]->model->partArray[0].triListArray[0].material;
    EXPECT_TRUE(same(m.emit.constant, Color3(0, 0.3f, 0)));
    EXPECT_TRUE(same(m.transmit.constant, Color3(0.5f, 1, 0.5f)));
    EXPECT_TRUE(m.transmit.map.notNull());
}

// setCamera raises the same assertion for a camera that is not in the World and for a name that
// belongs to a non-camera entity. Failures are cleared between checks so each check sees only its
// own message.
TEST_F(CameraWorld, SetCameraNeedsACameraInTheWorld) {
    CameraRef cam = Camera::create("");
    world->setCamera(cam);
    EXPECT_TRUE(rec.sawMessage("Can't switch to a camera that is not in the World."));
    rec.failures.clear();
    EntityRef notACamera = new Entity("plain", "Root", false, false, false);
    world->insertEntity(notACamera, CoordinateFrame());
    world->setCamera("plain");
    EXPECT_TRUE(rec.sawMessage("Can't switch to a camera that is not in the World."));
    rec.failures.clear();
    world->insertEntity(cam, CoordinateFrame());
    world->setCamera(cam->name());
    EXPECT_TRUE(rec.failures.empty());
    EXPECT_EQ(cam.pointer(), world->camera().pointer());
}

// ---- Stock entities ---------------------------------------------------------------------

TEST_F(CameraWorld, StockEntitiesMassesAndShapes) {
    // Ball mass is 4/3·π·0.4³·11 ≈ 2.949, using the 0.4 radius checked below. The crate weighs 80.
    // The ground has zero mass, is not simulated, and counts as ground.
    EntityRef ball = Ball::create("ball");
    EntityRef crate = Crate::create("");
    EntityRef ground = GroundPlane::create();
    world->insertEntity(ball, CoordinateFrame(Vector3(0, 5, 0)));
    world->insertEntity(crate, CoordinateFrame(Vector3(3, 5, 0)));
    world->insertEntity(ground, CoordinateFrame(Vector3(0, -0.01f, 0)));

    EXPECT_NEAR(4.0 / 3 * pi() * 0.064 * 11, ball->mass(), 1e-4);
    EXPECT_NEAR(2.949, ball->mass(), 1e-3);
    EXPECT_NEAR(80.0, crate->mass(), 1e-4);
    EXPECT_EQ(0.0f, ground->mass());
    EXPECT_EQ("ball", ball->name());
    EXPECT_EQ("Ground", ground->name());
    EXPECT_EQ(0u, crate->name().find("Crate"));
    EXPECT_TRUE(ball->isSimulated());
    EXPECT_TRUE(crate->isSimulated());
    EXPECT_FALSE(ground->isSimulated());
    EXPECT_TRUE(ground->isGround());

    EXPECT_EQ(Shape::SPHERE, ball->rootPart->m_physicsArray[0].g3dGeometry->type());
    EXPECT_FLOAT_EQ(0.4f, ball->rootPart->m_physicsArray[0].g3dGeometry->sphere().radius);
    EXPECT_EQ(Shape::BOX, crate->rootPart->m_physicsArray[0].g3dGeometry->type());
    EXPECT_EQ(Shape::PLANE, ground->rootPart->m_physicsArray[0].g3dGeometry->type());

    // The ground's top surface is at y = -0.01: a ray from above hits it there.
    RayHit hit;
    // The ray starts at y = 3 and the ground top is at -0.01, so the hit distance is 3.01.
    world->raycast(Vector3(10, 3, 10), Vector3(0, -1, 0), hit);
    ASSERT_TRUE(hit.entity.notNull());
    EXPECT_EQ("Ground", hit.entity->name());
    EXPECT_NEAR(3.01, hit.distance, 1e-3);

    // Dropped balls and crates come to rest on the ground.
    for (int i = 0; i < 600; ++i) world->simulate(1.0 / 120);
    // Resting heights are the ground's -0.01 plus the ball's 0.4 radius (0.39) and plus 0.5 for
    // the crate (0.49).
    EXPECT_NEAR(0.39, ball->frame().translation.y, 0.03);
    EXPECT_NEAR(0.49, crate->frame().translation.y, 0.03);
}

// Unlike Crate and Camera, Ball::create keeps an empty name as given. All balls share one model
// and all crates share one model, each with the material values checked here.
TEST_F(CameraWorld, StockModelsAreSharedWithTheirMaterials) {
    EntityRef b1 = Ball::create("");
    EntityRef b2 = Ball::create("two");
    EXPECT_EQ("", b1->name());
    ArticulatedModel* m1 = b1->rootPart->m_graphicsArray[0]->model.pointer();
    EXPECT_EQ(m1, b2->rootPart->m_graphicsArray[0]->model.pointer());
    const SuperShader::Material& bm = m1->partArray[0].triListArray[0].material;
    EXPECT_TRUE(same(bm.diffuse.constant, Color3(0, 0.7f, 1)));
    EXPECT_TRUE(bm.diffuse.map.isNull());
    EXPECT_TRUE(same(bm.specular.constant, Color3(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(same(bm.specularExponent.constant, Color3(40, 40, 40)));

    EntityRef c1 = Crate::create("");
    EntityRef c2 = Crate::create("");
    EXPECT_NE(c1->name(), c2->name());
    ArticulatedModel* cm = c1->rootPart->m_graphicsArray[0]->model.pointer();
    EXPECT_EQ(cm, c2->rootPart->m_graphicsArray[0]->model.pointer());
    const SuperShader::Material& crm = cm->partArray[0].triListArray[0].material;
    EXPECT_TRUE(crm.diffuse.map.notNull());
    EXPECT_TRUE(same(crm.specularExponent.constant, Color3(80, 80, 80)));
    EXPECT_TRUE(crm.transmit.isBlack());

    // Each ground plane has its own model.
    EntityRef g1 = GroundPlane::create();
    EntityRef g2 = GroundPlane::create();
    EXPECT_NE(g1->rootPart->m_graphicsArray[0]->model.pointer(), g2->rootPart->m_graphicsArray[0]->model.pointer());
}

// ---- Depth sort, lighting, post-processing without a context ----------------------------

TEST_F(CameraWorld, SortByDepthPutsGroundFirstThenFarthest) {
    // With the camera at the origin looking along -z, the depths of entities at z = -1, -5 and -3
    // are 1, 5 and 3. The ground goes first whatever its depth, and the rest follow farthest
    // first: e1 (5), e2 (3), e0 (1). sortByDepth also writes the depth into each entity.
    world->setGravity(Vector3::zero());
    Array<EntityRef> list;
    const float zs[] = {-1, -5, -3};
    for (int i = 0; i < 3; ++i) {
        EntityRef e = new Entity(format("e%d", i), "Root", false, false, false);
        world->insertEntity(e, CoordinateFrame(Vector3(0, 0, zs[i])));
        list.append(e);
    }
    EntityRef g = GroundPlane::create();
    world->insertEntity(g, CoordinateFrame());
    list.append(g);
    World::sortByDepth(CoordinateFrame(), list);
    ASSERT_EQ(4, list.size());
    EXPECT_EQ("Ground", list[0]->name());
    EXPECT_EQ("e1", list[1]->name());
    EXPECT_EQ("e2", list[2]->name());
    EXPECT_EQ("e0", list[3]->name());
    EXPECT_FLOAT_EQ(5.0f, list[1]->depth);
}

// Rendering without a graphics camera raises an assertion; no render device is passed.
TEST_F(CameraWorld, RenderingWithoutACameraIsAnAssertion) {
    world->gcamera = nullptr;
    world->render(nullptr);
    EXPECT_TRUE(rec.sawMessage("Set a camera before rendering"));
}

// Without a sky, the environment map is black and null and there are no unshadowed lights. There
// is one shadowed directional sun (w = 0) pointing along (0, √½, √½), which is 45° up, tinted
// (1,1,0.9). Sky time is 10·3600 s, ten hours.
TEST_F(CameraWorld, InitLightingWithoutSky) {
    world->initLighting();
    ASSERT_TRUE(world->lighting.notNull());
    EXPECT_EQ(Color3::black(), world->lighting->environmentMapColor);
    EXPECT_TRUE(world->lighting->environmentMap.isNull());
    EXPECT_EQ(Color3::white(), world->skyParameters.skyAmbient);
    EXPECT_EQ(0, world->lighting->lightArray.size());
    ASSERT_EQ(1, world->lighting->shadowedLightArray.size());
    const GLight& sun = world->lighting->shadowedLightArray[0];
    EXPECT_NEAR(0.0, sun.position.x, 1e-5);
    EXPECT_NEAR(0.70710678, sun.position.y, 1e-5);
    EXPECT_NEAR(0.70710678, sun.position.z, 1e-5);
    EXPECT_EQ(0.0f, sun.position.w);
    const Color3 expect = world->skyParameters.lightColor * Color3(1, 1, 0.9f);
    EXPECT_TRUE(same(sun.color, expect));
    EXPECT_TRUE(same(world->lighting->ambientTop, Color3(0.6f, 0.6f, 1.0f) * world->skyParameters.diffuseAmbient));
    EXPECT_TRUE(same(world->lighting->ambientBottom, Color3(0.4f, 0.4f, 0.4f)));
    EXPECT_DOUBLE_EQ(10 * 3600.0, world->skyParameters.time());
}

// With no GL context, post-processing is off and never dims. A null lighting stays null, and a
// non-null one comes back as a distinct copy with equal values. Sky parameters pass through
// unchanged, and render must return normally with no device.
TEST(PostProcessHeadless, NoContextMeansNoPassAndNoDimming) {
    PostProcess pp;
    EXPECT_EQ(PostProcess::MODE_OFF, PostProcess::mode());
    EXPECT_EQ(1.0f, pp.dimFactor());
    EXPECT_TRUE(pp.adjustLighting(LightingRef()).isNull());
    LightingRef L = Lighting::create();
    L->ambientTop = Color3(0.5f, 0.5f, 0.5f);
    LightingRef copy = pp.adjustLighting(L);
    ASSERT_TRUE(copy.notNull());
    EXPECT_NE(L.pointer(), copy.pointer());
    EXPECT_EQ(L->ambientTop, copy->ambientTop);
    LightingParameters sky(10 * 3600.0);
    EXPECT_EQ(sky.skyAmbient, pp.adjustSkyParameters(sky).skyAmbient);
    pp.render(nullptr);
}

// The tone curve keeps 0 and 255 fixed, maps 128 to about 187, never decreases, and never returns
// less than its input.
TEST(PostProcessHeadless, ToneCurve) {
    EXPECT_EQ(0, PostProcess::ramp(0));
    EXPECT_EQ(255, PostProcess::ramp(255));
    EXPECT_NEAR(187, PostProcess::ramp(128), 1);
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(PostProcess::ramp(i), PostProcess::ramp(i - 1));
        EXPECT_GE(PostProcess::ramp(i), i);
    }
}

// In this table, index 1 appears only when stereo is on, the buffer is a right buffer and the
// second map exists. Non-stereo output and the back-left buffer both give 0.
TEST(PostProcessHeadless, SecondBloomMapOnlyWhenItExists) {
    struct Case {
        bool stereo;
        RenderDevice::DrawBuffer buffer;
        bool secondExists;
        int expected;
    };
    const Case cases[] = {
        {false, RenderDevice::BUFFER_BACK, false, 0},
        {false, RenderDevice::BUFFER_BACK_RIGHT, false, 0},
        {true, RenderDevice::BUFFER_BACK_RIGHT, true, 1},
        {true, RenderDevice::BUFFER_FRONT_RIGHT, true, 1},
        {false, RenderDevice::BUFFER_FRONT_RIGHT, true, 0},
        {true, RenderDevice::BUFFER_BACK_LEFT, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, PostProcess::bloomMapIndex(c.stereo, c.buffer, c.secondExists))
            << c.stereo << " " << c.buffer;
    }
}

// ---- HUD mouse handling ---------------------------------------------------------------------

class HudInput : public ::testing::Test {
protected:
    // No applet is attached; the HUD is used directly through the app's hudui.
    void SetUp() override {
        app = new VApp(headlessSettings());
        hud = &app->hudui;
    }
    void TearDown() override {
        delete app;
        World::destroyInstance();
    }
    // A frame where the mouse is at p and the left button goes down, is held
    // or goes up.
    void press(Vector2 p) { input(p, true, false); }
    void move(Vector2 p) { input(p, false, false); }
    void release(Vector2 p) { input(p, false, true); }
    // Each call builds a fresh UserInput, so a press or release is an event of that one frame
    // only. A move sends the position alone.
    void input(Vector2 p, bool down, bool up) {
        UserInput ui;
        ui.beginEvents();
        ui.setMouseXY(p);
        if (down) ui.pressKey(UserInput::GKEY_LEFT_MOUSE);
        if (up) ui.releaseKey(UserInput::GKEY_LEFT_MOUSE);
        ui.endEvents();
        hud->onUserInput(&ui);
    }
    // The last entry of windows is the focused one. A null last entry means nothing is focused,
    // and an empty list also gives null.
    HUDUI::Window* top() const { return hud->windows.size() ? hud->windows.last() : nullptr; }

    AssertionRecorder rec;
    VApp* app = nullptr;
    HUDUI* hud = nullptr;
};

// The window list starts with a single null entry, meaning nothing is focused.
TEST_F(HudInput, StartsWithNothingFocusedAndLoadsItsFiles) {
    ASSERT_EQ(1, hud->windows.size());
    EXPECT_EQ(nullptr, hud->windows[0]);
    EXPECT_TRUE(hud->font.notNull());
    EXPECT_TRUE(hud->largeFont.notNull());
    EXPECT_NE(hud->font.pointer(), hud->largeFont.pointer());
    EXPECT_TRUE(hud->playIcon.notNull());
    EXPECT_TRUE(hud->pauseIcon.notNull());
    EXPECT_TRUE(hud->stepIcon.notNull());
    EXPECT_EQ(Rect2D::xyxy(600, 20, 800, 80), hud->panel);
}

TEST_F(HudInput, LegendButtonsAreWhereTheyAreDrawn) {
    // Left column "wait", "UI", "Sim"; right column "Gfx", "AI", "Net".
    const Vector2 c(700, 50);
    // With center (700,50) and size 30, each button is 70 wide and 15.75 high. The left column
    // spans x 599–669 and the right column x 741–811. Slot 0 is on the top row (y 30.5) and slot 5
    // on the bottom row (y 69.5), so the rows are 19.5 apart.
    EXPECT_EQ(Rect2D::xyxy(599, 30.5f - 7.875f, 669, 30.5f + 7.875f), HUDUI::legendButtonRect(0, c, 30));
    EXPECT_EQ(Rect2D::xyxy(741, 69.5f - 7.875f, 811, 69.5f + 7.875f), HUDUI::legendButtonRect(5, c, 30));
    EXPECT_STREQ("Sim", HUDUI::sourceLabel(HUDUI::slotSource(2)));
    EXPECT_STREQ("Gfx", HUDUI::sourceLabel(HUDUI::slotSource(3)));
    EXPECT_EQ(HUDUI::PHYSICS_WINDOW, HUDUI::slotWindowType(2));
    EXPECT_EQ(HUDUI::GRAPHICS_WINDOW, HUDUI::slotWindowType(3));
}

TEST_F(HudInput, SimOpensTheSimulationWindowOnceAndRaisesIt) {
    // (640,70) lies in the left column's third row, which is slot 2, "Sim".
    press(Vector2(640, 70));  // "Sim"
    ASSERT_NE(nullptr, top());
    EXPECT_EQ("Simulation", top()->title);
    EXPECT_EQ(Rect2D::xywh(400, 500, 300, 100), top()->rect);
    // A click on empty space unfocuses.
    press(Vector2(100, 100));
    EXPECT_EQ(nullptr, top());
    // "Gfx" at the far end of its drawn button, outside the chart's panel.
    press(Vector2(808, 31));
    ASSERT_NE(nullptr, top());
    EXPECT_EQ("Graphics", top()->title);
    EXPECT_EQ(Rect2D::xywh(0, 500, 400, 100), top()->rect);
    press(Vector2(100, 100));
    // Pressing "Sim" again raises the existing window instead of opening a second one: the list
    // holds two windows, Simulation on top at index 1.
    press(Vector2(640, 70));
    ASSERT_NE(nullptr, top());
    EXPECT_EQ("Simulation", top()->title);
    EXPECT_EQ(2, hud->windows.size());
    EXPECT_EQ(1, hud->findWindow(HUDUI::PHYSICS_WINDOW));
    EXPECT_EQ(0, hud->findWindow(HUDUI::GRAPHICS_WINDOW));
    // Between the legend buttons the panel does nothing.
    press(Vector2(100, 100));
    // An unfocusing click leaves a null entry on top, so the list grows to three entries with both
    // windows below it.
    press(Vector2(700, 50));
    EXPECT_EQ(3, hud->windows.size());
    EXPECT_EQ(nullptr, top());
}

TEST_F(HudInput, BodyClickFocusesTitleClickDragsCloseBoxCloses) {
    press(Vector2(640, 70));
    press(Vector2(808, 31));
    ASSERT_EQ("Graphics", top()->title);
    // The Simulation window's body: focus only.
    press(Vector2(550, 570));
    ASSERT_EQ("Simulation", top()->title);
    EXPECT_FALSE(hud->dragging);
    // Its title bar's bottom row starts a drag; the row below does not.
    press(Vector2(450, 513));
    EXPECT_TRUE(hud->dragging);
    EXPECT_FALSE(hud->clicksEnabled);
    // The window keeps the grab offset: (300,213) - (50,13) gives (250,200).
    move(Vector2(300, 213));
    EXPECT_EQ(Rect2D::xywh(250, 200, 300, 100), top()->rect);
    // Presses are ignored while dragging; the drag follows until release.
    press(Vector2(10, 10));
    // (10,10) - (50,13) would be (-40,-3), but the window ends at (0,0), so it is held at the
    // top-left edge.
    EXPECT_EQ(Rect2D::xywh(0, 0, 300, 100), top()->rect);
    release(Vector2(20, 30));
    EXPECT_FALSE(hud->dragging);
    EXPECT_TRUE(hud->clicksEnabled);
    // (20,30) - (50,13) would be (-30,17), but x stays at 0.
    EXPECT_EQ(Rect2D::xywh(0, 17, 300, 100), top()->rect);
    // y = 31 is 14 below the new top of 17, one row past the title bar.
    press(Vector2(100, 17 + 14));
    EXPECT_FALSE(hud->dragging);
    // The close box, hit on its edge pixel.
    const Rect2D box = HUDUI::closeBoxRect(top()->rect);
    press(box.x1y1());
    EXPECT_EQ(nullptr, top());
    EXPECT_EQ(-1, hud->findWindow(HUDUI::PHYSICS_WINDOW));
    EXPECT_EQ(0, hud->findWindow(HUDUI::GRAPHICS_WINDOW));
}

TEST_F(HudInput, WindowGeometryAndFactory) {
    const Rect2D r = Rect2D::xywh(400, 500, 300, 100);
    // The client area is inset 2 px on the left, right and bottom and 16 px at the top:
    // (400,500,700,600) becomes (402,516,698,598).
    EXPECT_EQ(Rect2D::xyxy(402, 516, 698, 598), HUDUI::clientRect(r));
    EXPECT_TRUE(HUDUI::inTitleBar(Vector2(400, 513), r));
    EXPECT_FALSE(HUDUI::inTitleBar(Vector2(400, 514), r));
    EXPECT_FALSE(HUDUI::inTitleBar(Vector2(399, 505), r));
    // The close box covers x 686–697 and y 502–513 of this window; x = 698 is outside it.
    EXPECT_TRUE(HUDUI::inCloseBox(Vector2(686, 502), r));
    EXPECT_TRUE(HUDUI::inCloseBox(Vector2(697, 513), r));
    EXPECT_FALSE(HUDUI::inCloseBox(Vector2(698, 513), r));
    // An unknown type id raises "Fell through switch" and returns null. A valid id gives a window
    // that the caller must delete.
    EXPECT_EQ(nullptr, HUDUI::createWindow(3, hud));
    EXPECT_TRUE(rec.sawMessage("Fell through switch"));
    HUDUI::Window* w = HUDUI::createWindow(1, hud);
    EXPECT_EQ(1, w->typeId());
    delete w;
}

TEST_F(HudInput, ChartSharesAndFrameRate) {
    double times[HUDUI::NUM_SOURCES] = {0, 0, 0, 0, 0, 0};
    double shares[HUDUI::NUM_SOURCES];
    // All-zero times give all-zero shares.
    HUDUI::shares(times, shares);
    for (double s : shares) EXPECT_EQ(0.0, s);
    for (double& t : times) t = 0.002;
    HUDUI::shares(times, shares);
    for (double s : shares) {
        EXPECT_NEAR(1.0 / 6, s, 1e-12);
        // Equal times give 1/6 each, which truncates to 16 as a percentage.
        EXPECT_EQ(16, static_cast<int>(s * 100));
    }

    VApplet applet(app);
    app->setApplet(&applet);
    // A tick interval of 1/59.4 s displays as 60, while 1/58.9 s below displays as 58.
    app->graphicsWatch.tickAt(0);
    app->graphicsWatch.tickAt(1 / 59.4);
    app->graphicsWatch.tockAt(1 / 59.4 + 0.001);
    EXPECT_EQ(60, hud->displayedFrameRate());
    GApp::Settings s = headlessSettings();
    // A second app, so its HUD reads only its own graphics watch.
    VApp other(s);
    VApplet otherApplet(&other);
    other.setApplet(&otherApplet);
    other.graphicsWatch.tickAt(0);
    other.graphicsWatch.tickAt(1 / 58.9);
    other.graphicsWatch.tockAt(1 / 58.9 + 0.001);
    EXPECT_EQ(58, other.hudui.displayedFrameRate());
    // Both apps are detached from their stack applets before those applets are destroyed at the
    // end of the test.
    app->setApplet(nullptr);
    other.setApplet(nullptr);
}

TEST_F(HudInput, GraphicsWindowLinesUseOneDecimal) {
    World::instance()->opaqueCount = 7;
    World::instance()->transparentCount = 2;
    // With no device, stats still reads the opaque and transparent counts from the World; the
    // other fields are filled in by hand.
    HUDUI::GraphicsDebugger::Stats st = HUDUI::GraphicsDebugger::stats(nullptr);
    EXPECT_EQ(7, st.opaque);
    EXPECT_EQ(2, st.transparent);
    st.card = "card";
    st.minorGL = 1;
    st.minor = 2;
    st.majorGL = 3;
    st.major = 4;
    st.pushes = 5;
    st.trianglesPerFrame = 12345678;
    st.trianglesPerSecond = 740000000;
    st.textureBytes = 3250000;
    st.varBytes = 49999;
    // Triangle counts are shown in millions and byte counts in MB, each with one decimal. A count
    // below 50000 bytes shows as 0.0MB.
    Array<std::string> lines = HUDUI::GraphicsDebugger::lines(st);
    ASSERT_EQ(5, lines.size());
    EXPECT_EQ("card", lines[0]);
    EXPECT_EQ("Minor: 1/2;  Major: 3/4;  Push: 5", lines[1]);
    EXPECT_EQ("12.3M tris 740.0M tris/s", lines[2]);
    EXPECT_EQ(" 3.3MB Texture,  0.0MB VAR", lines[3]);
    EXPECT_EQ("7 opaque, 2 transparent", lines[4]);
}
