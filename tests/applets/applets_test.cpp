// The developer applets without a window: the scenes they build, the engine
// keys and the controller forwarding of the crawler applet, and the turning,
// posing and playing keys of the humanoid applet.
#include <cmath>

#include "G3D/Matrix3.h"
#include "applet_fixture.h"
#include "common/mathexpect.h"
#include "charactercontroller.h"
#include "humanoidcharacter.h"
#include "pcacontroller.h"
#include "testapplet.h"
#include "testappletvarnit.h"
#include "vosk/camera.h"
#include "vosk/humanoid.h"

using namespace G3D;
using namespace applettest;
using vosk::World;

namespace {


::testing::AssertionResult sameRotation(const Matrix3& a, const Matrix3& b, float tolerance = 2e-4f) {
    // Compares the two matrices entry by entry with an absolute tolerance and reports the first
    // entry outside it; for example 0.0001 against 0.00035 differs by 0.00025, more than the
    // default 2e-4, so it fails at that element.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > tolerance)
                return ::testing::AssertionFailure() << "element " << r << "," << c << ": " << a[r][c] << " vs "
                                                     << b[r][c];
    // Reached only when all nine entries are within tolerance.
    return ::testing::AssertionSuccess();
}

using testsupport::finite;

// Counts the phases it is given.
class CountingController : public CharacterController {
public:
    // deleted must outlive the controller; the destructor sets it, so a test can see whether the
    // controller's owner deleted it.
    explicit CountingController(bool* deleted) : deleted(deleted) {}
    ~CountingController() override { *deleted = true; }
    // Keeps only the last phase's three step lengths, which a test compares with what
    // Harness::step passed.
    void onSimulation(double r, double s, double i) override {
        ++steps;
        rdt = r;
        sdt = s;
        idt = i;
    }
    void onUserInput(UserInput&) override { ++inputs; }
    void onGraphics(RenderDevice*) override { ++draws; }

    bool* deleted;
    int steps = 0, inputs = 0, draws = 0;
    // -1 means no simulation phase has come yet.
    double rdt = -1, sdt = -1, idt = -1;
};

// asserts is declared before h, so it is built first and records assertions raised while the Game
// and the applet are constructed; it is also destroyed after h.
class CrawlerApplet : public ::testing::Test {
protected:
    void SetUp() override { h.applet->beginRun(); }
    AssertionRecorder asserts;
    Harness<TestApplet> h{true};
};

class HumanoidApplet : public ::testing::Test {
protected:
    // A fatal failure in SetUp stops the test before its body, so no test here runs with a null
    // humanoid.
    void SetUp() override {
        h.applet->beginRun();
        tester = h.applet->humanoid;
        ASSERT_TRUE(tester.notNull());
    }
    AssertionRecorder asserts;
    Harness<TestAppletVarnit> h{true};
    vosk::HumanoidRef tester;
};

}  // namespace

TEST_F(CrawlerApplet, StartBuildsTheScene) {
    World* w = h.applet->world;
    ASSERT_EQ(World::instance(), w);
    EXPECT_EQ(h.applet, h.game->vosk::VApp::applet);
    EXPECT_TRUE(h.game->debugController.active());
    // With a rate of 0, Harness::step passes zero simulated and integration time.
    EXPECT_EQ(0.0, h.applet->simTimeRate());  // the application starts paused
    EXPECT_EQ(Vector3(0, -9.8f, 0), w->gravity());
    EXPECT_TRUE(w->sky.notNull());
    EXPECT_EQ(World::RENDER_NORMAL, w->debugMode);

    ASSERT_TRUE(w->entity("Ground").notNull());
    EXPECT_EQ(Vector3(0, -0.01f, 0), w->entity("Ground")->frame().translation);
    ASSERT_TRUE(w->entity("Map").notNull());
    EXPECT_EQ(CoordinateFrame(), w->entity("Map")->frame());
    ASSERT_TRUE(w->entity("Crawler").notNull());
    EXPECT_EQ(Vector3(0, 2, 0), w->entity("Crawler")->frame().translation);

    vosk::CameraRef cam = w->camera();
    ASSERT_TRUE(cam.notNull());
    EXPECT_EQ("FollowCamera", cam->name());
    EXPECT_EQ("Crawler", cam->targetEntity);
    EXPECT_EQ("Root", cam->targetPart);
    auto* follow = dynamic_cast<vosk::FollowCamera*>(cam.pointer());
    ASSERT_NE(nullptr, follow);
    EXPECT_EQ(Vector2(3, 2), follow->offset);
    // No controller is assigned until a test sets one.
    EXPECT_EQ(nullptr, h.applet->controller);
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(CrawlerApplet, RunsTheWorldAndEngineKeysWithoutController) {
    World* w = h.applet->world;
    h.input({});
    // Thirty steps at rate 0 must leave the starting translation exactly equal.
    for (int i = 0; i < 30; ++i) h.step();
    EXPECT_EQ(Vector3(0, 2, 0), w->entity("Crawler")->frame().translation) << "paused at the start";

    // One phase presses F5 and F8 together: F5 unpauses and F8 switches to the debug render mode.
    h.input({UserInput::GKEY_F5, UserInput::GKEY_F8});
    EXPECT_EQ(World::RENDER_DEBUG, w->debugMode);
    EXPECT_GT(h.applet->simTimeRate(), 0.0);
    // Releasing both keys matters: input presses only keys not already down, so the second F5/F8
    // below would otherwise be no new press.
    h.input({});
    // 120 steps of 1/60 s are two seconds of frames.
    for (int i = 0; i < 120; ++i) h.step();
    const Vector3 landed = w->entity("Crawler")->frame().translation;
    ASSERT_TRUE(finite(landed));
    EXPECT_LT(landed.y, 1.5f) << "the crawler falls onto the level";
    EXPECT_GT(landed.y, -0.5f) << "and stays on it";
    // The follow camera stands behind and above it.
    EXPECT_GT(w->entity("FollowCamera")->frame().translation.y, landed.y + 1.0f);

    // The same pair again toggles both back: normal rendering and paused.
    h.input({UserInput::GKEY_F5, UserInput::GKEY_F8});
    EXPECT_EQ(World::RENDER_NORMAL, w->debugMode);
    h.input({});
    const Vector3 before = w->entity("Crawler")->frame().translation;
    for (int i = 0; i < 30; ++i) h.step();
    EXPECT_EQ(before, w->entity("Crawler")->frame().translation) << "paused again";
    h.applet->onGraphics(nullptr);  // headless: only the camera is chosen
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(CrawlerApplet, AssignedControllerGetsEveryPhaseAndIsDeletedWithTheApplet) {
    bool deleted = false;
    auto* c = new CountingController(&deleted);
    // The applet owns the controller from here; the test shows it deletes the controller with
    // itself.
    h.applet->controller = c;

    h.input({UserInput::GKEY_F5});
    EXPECT_EQ(1, c->inputs);
    EXPECT_GT(h.applet->simTimeRate(), 0.0) << "the engine keys still act";
    h.step();
    EXPECT_EQ(1, c->steps);
    // step passes 1/60 as the real step and rate/60 for the other two.
    EXPECT_DOUBLE_EQ(1.0 / 60, c->rdt);
    EXPECT_DOUBLE_EQ(h.applet->simTimeRate() / 60, c->sdt);
    EXPECT_DOUBLE_EQ(h.applet->simTimeRate() / 60, c->idt);
    h.applet->onGraphics(nullptr);
    EXPECT_EQ(1, c->draws);

    // Nulling applet makes the Harness destructor's delete a no-op instead of a second delete.
    delete h.applet;
    h.applet = nullptr;
    EXPECT_TRUE(deleted);
    // The World went with the applet: a fresh one is empty.
    EXPECT_EQ(0, World::instance()->entities.size());
}

TEST_F(HumanoidApplet, StartBuildsTheScene) {
    World* w = h.applet->world;
    ASSERT_EQ(World::instance(), w);
    EXPECT_EQ(h.applet, h.game->vosk::VApp::applet);
    EXPECT_TRUE(h.game->debugController.active());
    EXPECT_EQ(Vector3(0, -9.8f, 0), w->gravity());
    EXPECT_TRUE(w->entity("Map").notNull());
    EXPECT_TRUE(w->entity("Ground").notNull());

    EXPECT_EQ(tester, w->entity("tester"));
    EXPECT_EQ("tester", tester->name());
    EXPECT_EQ(Vector3(0, 1.25f, 0), tester->frame().translation);
    // "Biped" is built but never inserted.
    EXPECT_FALSE(w->entities.containsKey("Biped"));
    for (int i = 0; i < w->entities.size(); ++i) EXPECT_NE("Biped", w->entities[i]->name());

    ASSERT_NE(nullptr, h.applet->levitation);
    const LevitationController& lev = *h.applet->levitation;
    ASSERT_TRUE(lev.entity.notNull());
    EXPECT_EQ("Biped", lev.entity->name());
    EXPECT_NE(nullptr, dynamic_cast<HumanoidCharacter*>(lev.entity.pointer()));
    EXPECT_EQ(2000.0f, lev.errorGain);
    EXPECT_EQ(-2000.0f, lev.rateGain);
    // Only x and z are infinite; y carries the height the biped is held at.
    EXPECT_TRUE(std::isinf(lev.targetTranslation.x));
    EXPECT_EQ(1.25f, lev.targetTranslation.y);
    EXPECT_TRUE(std::isinf(lev.targetTranslation.z));
    EXPECT_EQ(Vector3(0, 0, 0), lev.targetEulerAngles);

    // A single controller, so index 0 and current() name the same one.
    ASSERT_EQ(1, h.applet->controllers.size());
    EXPECT_EQ(0, h.applet->currentController);
    EXPECT_EQ(h.applet->controllers[0], h.applet->current());

    // The debug camera at (0, 3, 5) looking at the origin.
    const CoordinateFrame cam = h.game->debugController.getCoordinateFrame();
    // The camera is checked by distance and direction rather than exact equality, allowing float
    // error in the look-at.
    EXPECT_LT((cam.translation - Vector3(0, 3, 5)).length(), 1e-5f);
    EXPECT_LT((cam.lookVector() - (-Vector3(0, 3, 5)).direction()).length(), 1e-3f);
    EXPECT_LT((h.game->debugCamera.getCoordinateFrame().translation - Vector3(0, 3, 5)).length(), 1e-5f);
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(HumanoidApplet, HoldingOForTenFramesTurnsThroughPi) {
    const CoordinateFrame start = tester->frame();
    // 'o' is pressed in the first phase and held in the next nine; ten turns of pi/10 give pi
    // about the world y axis, premultiplied onto the starting rotation.
    for (int i = 0; i < 10; ++i) {
        h.input({'o'});
        h.step();
    }
    const CoordinateFrame end = tester->frame();
    EXPECT_TRUE(sameRotation(Matrix3::fromAxisAngle(Vector3::unitY(), float(pi())) * start.rotation, end.rotation));
    // The turn is about the root's own position, so its translation must not move.
    EXPECT_LT((end.translation - start.translation).length(), 1e-4f);

    // Released: no more turning.
    h.input({});
    // An empty held set releases 'o', and this phase must leave the rotation as it was.
    EXPECT_TRUE(sameRotation(end.rotation, tester->frame().rotation, 1e-6f));
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

// relative holds each part's frame in the root's frame, root inverse times part, which a rigid
// turn leaves unchanged.
TEST_F(HumanoidApplet, HoldingOForSecondsKeepsARigidTurn) {
    // Every part turns with the root: its frame relative to the root stays.
    Array<CoordinateFrame> relative;
    for (int i = 0; i < tester->parts.size(); ++i)
        relative.append(tester->frame().inverse() * tester->parts[i]->frame());
    const CoordinateFrame start = tester->frame();
    // Input phases only, without steps, so only the keys act: 200 times pi/10 is 20 pi.
    for (int i = 0; i < 200; ++i) h.input({'o'});
    // 200 turns of pi/10: ten whole turns.
    EXPECT_TRUE(sameRotation(start.rotation, tester->frame().rotation, 1e-4f));
    EXPECT_LT((start.translation - tester->frame().translation).length(), 1e-4f);
    for (int i = 0; i < tester->parts.size(); ++i) {
        const CoordinateFrame now = tester->frame().inverse() * tester->parts[i]->frame();
        // Parts get a looser 1e-3, since their error builds up on top of the root's.
        EXPECT_TRUE(sameRotation(relative[i].rotation, now.rotation, 1e-3f)) << tester->parts[i]->name();
        EXPECT_LT((relative[i].translation - now.translation).length(), 1e-3f) << tester->parts[i]->name();
    }
    // And the simulation goes on from there.
    h.input({UserInput::GKEY_F5});
    for (int i = 0; i < 30; ++i) h.step();
    EXPECT_TRUE(finite(tester->frame().translation));
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(HumanoidApplet, HoldingLTurnsEveryPartInPlace) {
    Array<CoordinateFrame> before;
    for (int i = 0; i < tester->parts.size(); ++i) before.append(tester->parts[i]->frame());
    // More than ten parts, so the per-part loop below checks the whole body rather than a
    // near-empty one.
    ASSERT_GT(before.size(), 10);

    h.input({'l'});
    // 'l' turns the other way from 'o', by -pi/10 for a single phase.
    const Matrix3 turn = Matrix3::fromAxisAngle(Vector3::unitY(), float(-pi() / 10));
    for (int i = 0; i < tester->parts.size(); ++i) {
        const CoordinateFrame now = tester->parts[i]->frame();
        EXPECT_TRUE(sameRotation(turn * before[i].rotation, now.rotation)) << tester->parts[i]->name();
        EXPECT_LT((now.translation - before[i].translation).length(), 1e-4f) << tester->parts[i]->name();
    }
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(HumanoidApplet, MouseChoosesAPoseAndPPlaysTheMotionFile) {
    PCAController* pca = h.applet->current();
    // A mouse position with no key held gives a one-frame motion with an empty name.
    h.input({}, Vector2(100, 50));
    ASSERT_TRUE(tester->currentMotion.notNull());
    EXPECT_EQ(1, tester->currentMotion->frames.size());
    EXPECT_EQ("", tester->currentMotion->name);

    // 'p' replaces it with the controller's motion file, which has more than one frame.
    h.input({'p'}, Vector2(100, 50));
    ASSERT_TRUE(tester->currentMotion.notNull());
    EXPECT_EQ(pca->motionFile, tester->currentMotion->name);
    EXPECT_GT(tester->currentMotion->frames.size(), 1);
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(HumanoidApplet, RunsUnpausedWithItsKeys) {
    h.input({UserInput::GKEY_F5});
    for (int i = 0; i < 90; ++i) {
        // 'o' is held for frames 0–9, 30–39 and 60–69, and 'p' otherwise; each switch releases one
        // key and presses the other, while the mouse moves from (0, 0) to (267, 178).
        h.input(i % 30 < 10 ? std::set<int>{'o'} : std::set<int>{'p'}, Vector2(3.0f * i, 2.0f * i));
        h.step();
    }
    // Only finiteness is checked; the poses reached are not.
    for (int i = 0; i < tester->parts.size(); ++i)
        EXPECT_TRUE(finite(tester->parts[i]->frame().translation)) << tester->parts[i]->name();
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}
