// The skeleton-file character, the game's humanoid, its segmented controller
// and the levitation controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "G3D/Plane.h"
#include "G3D/Shape.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/logcapture.h"
#include "common/mathexpect.h"
#include "harness/resident_memory.h"
#include "harness/scratch_folder.h"
#include "harness/worst_bvh.h"
#include "asfcharacter.h"
#include "gamewindow.h"
#include "humanoidcharacter.h"
#include "unbuildable_skeletons.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

using testsupport::fixturePath;
using testsupport::expectNear;

const double DEG = toRadians(1.0);

// The smallest concrete skeleton-file character: reads a file and builds.
class TestCharacter : public ASFCharacter {
public:
    TestCharacter(const std::string& name, const std::string& file, bool holdRestPose)
        : ASFCharacter(name, file, true, holdRestPose) {
        loadSkeleton(file);
        buildBody();
    }
    void setupGains() override {}
    void addCollisionExceptions(Bone*) override { ++exceptionCalls; }
    int exceptionCalls = 0;
};

// A static ground plane at y = 0.
EntityRef makeGround() {
    EntityRef ground = new Entity("Ground", "root", false, false, true);
    ground->addGeometry("root", new PlaneShape(Plane(Vector3(0, 1, 0), Vector3(0, 0, 0))), 1);
    World::instance()->insertEntity(ground, CoordinateFrame());
    return ground;
}

Vector3 bodyForce(Entity* e, const std::string& part) {
    const dReal* f = dBodyGetForce(e->part(part)->body);
    return Vector3(float(f[0]), float(f[1]), float(f[2]));
}

Vector3 bodyTorque(Entity* e, const std::string& part) {
    const dReal* t = dBodyGetTorque(e->part(part)->body);
    return Vector3(float(t[0]), float(t[1]), float(t[2]));
}

class CharacterTest : public ::testing::Test {
protected:
    // Failed assertions of the test (the code goes on past them).
    testsupport::AssertionRecorder asserts;

    void SetUp() override {
        World::destroyInstance();
        defaultBoneThickness = 0.8f;
        setHeadlessWindowSize(1024, 768);
    }
    void TearDown() override {
        World::destroyInstance();
    }

    static void step(int n, double dt = 1.0 / 120.0) {
        for (int i = 0; i < n; ++i) World::instance()->simulate(dt);
    }

    // One frame of the game: input, two half steps, the controller's step.
    static void frame(SegmentedHumanoidController& c, UserInput& ui) {
        c.onUserInput(ui);
        step(2);
        c.onSimulation(1.0 / 60, 1.0 / 60, 1.0 / 60);
    }

    static UserInput input(float x, float y, std::vector<int> pressed = {}) {
        UserInput ui;
        ui.beginEvents();
        ui.setMouseXY(Vector2(x, y));
        for (int k : pressed) ui.pressKey(k);
        ui.endEvents();
        return ui;
    }
};

TEST_F(CharacterTest, JointKindFollowsTheChannels) {
    testsupport::LogCapture log;
    TestCharacter c("kinds", fixturePath("joints.asf"), false);
    // The file's odd bones are read and built without assertions; the one
    // that mixes a slide with a rotation is logged.
    EXPECT_TRUE(asserts.failures.empty());
    EXPECT_EQ(log.text(),
              "Skeleton \"JointKinds\": bone 'slideTurn' mixes a sliding channel with rotations; it gets no joint\n");

    struct Expected {
        const char* joint;
        Entity::Joint::Type type;
        Vector3 axis1;
        Vector3 axis2;
        float maxTorque;
        Vector3 lo;
        Vector3 hi;
    };
    const float r10 = float(10 * DEG), r20 = float(20 * DEG), r30 = float(30 * DEG);
    const float inf = std::numeric_limits<float>::infinity();
    const Expected joints[] = {
        {"rootlocked", Entity::Joint::HINGE, Vector3(1, 0, 0), Vector3(), 0, Vector3(0, 0, 0), Vector3(0, 0, 0)},
        {"roothinge", Entity::Joint::HINGE, Vector3(0, 0, 1), Vector3(), 0, Vector3(-r30, 0, 0), Vector3(r30, 0, 0)},
        {"rootuniversal", Entity::Joint::UNIVERSAL, Vector3(0, 0, 1), Vector3(1, 0, 0), 0, Vector3(-r20, -r10, 0),
         Vector3(r20, r10, 0)},
        {"rootball", Entity::Joint::BALL, Vector3(0, 0, 1), Vector3(1, 0, 0), 1000, Vector3(-inf, -inf, -inf),
         Vector3(inf, inf, inf)},
        {"rootslide", Entity::Joint::SLIDER, Vector3(0, -1, 0), Vector3(), 0, Vector3(-0.5f, 0, 0),
         Vector3(0.25f, 0, 0)},
        {"emptyafterEmpty", Entity::Joint::HINGE, Vector3(1, 0, 0), Vector3(), 0, Vector3(-inf, 0, 0),
         Vector3(inf, 0, 0)},
    };
    for (const Expected& e : joints) {
        SCOPED_TRACE(e.joint);
        Entity::Joint* j = c.joint(e.joint);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->jointType, e.type);
        expectNear(j->axis1, e.axis1);
        if (e.type == Entity::Joint::UNIVERSAL || e.type == Entity::Joint::BALL) expectNear(j->axis2, e.axis2);
        EXPECT_EQ(j->maxTorque, e.maxTorque);
        EXPECT_FLOAT_EQ(j->displaySize, 0.1f);
        EXPECT_EQ(j->loLimit.x, e.lo.x);
        EXPECT_EQ(j->hiLimit.x, e.hi.x);
        if (e.type == Entity::Joint::UNIVERSAL) {
            EXPECT_FLOAT_EQ(j->loLimit.y, e.lo.y);
            EXPECT_FLOAT_EQ(j->hiLimit.y, e.hi.y);
        }
        // Every joint made has a servo: sliders a slider servo (0, -1000),
        // the others (50, -10).
        Entity::Servo* s = c.servo(e.joint);
        ASSERT_NE(s, nullptr);
        const bool slider = e.type == Entity::Joint::SLIDER;
        EXPECT_EQ(dynamic_cast<Entity::SliderServo*>(s) != nullptr, slider);
        EXPECT_EQ(s->rateGain, slider ? 0.0f : 50.0f);
        EXPECT_EQ(s->errorGain, slider ? -1000.0f : -10.0f);
        EXPECT_FALSE(s->active);
    }
    // Channel sets the table does not map make neither joint nor servo.
    EXPECT_TRUE(c.hasPart("fourAxes"));
    EXPECT_TRUE(c.hasPart("slideTurn"));
    EXPECT_EQ(c.joints.size(), 9);
    EXPECT_EQ(c.servos.size(), 9);
    EXPECT_TRUE(asserts.failures.empty());

    // A bone of length 0 has no part; its child hangs from the nearest
    // ancestor with one, anchored at the summed offsets.
    EXPECT_FALSE(c.hasPart("empty"));
    expectNear(c.joint("emptyafterEmpty")->m_anchor, Vector3(-1, 0, 0));
    EXPECT_EQ(c.part("afterEmpty")->parent, c.part("hinge"));
    // The skipped bone's axes (turned about z) do not leak into the parts below.
    expectNear(c.part("afterEmpty")->frame().rotation.getColumn(0), Vector3(1, 0, 0));
    expectNear(c.part("grandChild")->frame().rotation.getColumn(0), Vector3(1, 0, 0));
    expectNear(c.part("grandChild")->frame().translation, Vector3(0, 0, 0));
    // A locked hinge is anchored at its bone's offset in the parent's frame:
    // lockedChild starts 1 along x from "turned", whose axes are turned 90
    // degrees about z.
    EXPECT_EQ(c.joint("turnedlockedChild")->jointType, Entity::Joint::HINGE);
    EXPECT_EQ(c.joint("turnedlockedChild")->hiLimit.x, 0.0f);
    expectNear(c.joint("turnedlockedChild")->m_anchor, Vector3(0, -1, 0));
    expectNear(c.part("afterEmpty")->frame().translation, Vector3(-1, 0, 0));
}

TEST_F(CharacterTest, TranslationChannelsOnABoneMakeNoJointOrServo) {
    // small.bvh with the Leg's channel turned into a translation.
    TestCharacter c("bvh", fixturePath("translated.bvh"), false);
    EXPECT_TRUE(c.hasPart("Leg"));
    EXPECT_EQ(c.joint("HipsSpine")->jointType, Entity::Joint::BALL);
    EXPECT_FALSE(c.joints.containsKey("HipsLeg"));
    EXPECT_FALSE(c.servos.containsKey("HipsLeg"));
    // The locked root hinge of a BVH skeleton and its servo.
    EXPECT_EQ(c.joint("rootHips")->jointType, Entity::Joint::HINGE);
    EXPECT_NE(c.servo("rootHips"), nullptr);
    expectNear(c.joint("LegFoot")->m_anchor, Vector3(0, -0.4f, 0));
}

TEST_F(CharacterTest, HoldRestPoseGivesEveryServoTheZeroGoal) {
    TestCharacter c("rest", fixturePath("small.bvh"), true);
    ASSERT_EQ(c.servos.size(), 4);
    for (int i = 0; i < c.servos.size(); ++i) {
        EXPECT_TRUE(c.servos[i]->active);
        expectNear(c.servos[i]->goal, Vector3(0, 0, 0));
    }
}

TEST_F(CharacterTest, SecondBuildSkipsEveryBoneWhosePartExists) {
    TestCharacter c("twice", fixturePath("small.bvh"), false);
    const int parts = c.parts.size(), joints = c.joints.size(), servos = c.servos.size();
    const int exceptionCalls = c.exceptionCalls;
    c.buildBody();
    EXPECT_EQ(c.parts.size(), parts);
    EXPECT_EQ(c.joints.size(), joints);
    EXPECT_EQ(c.servos.size(), servos);
    // The neighbour lists are made again, so the hook runs once more per pair.
    EXPECT_EQ(c.exceptionCalls, 2 * exceptionCalls);
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(CharacterTest, DefaultBoneThicknessIsReadByEveryBone) {
    TestCharacter thick("thick", fixturePath("small.bvh"), false);
    EXPECT_FLOAT_EQ(thick.bone("Spine")->thickness, 0.8f);
    EXPECT_FLOAT_EQ(thick.bone("Spine")->baseThickness, 0.8f);
    HumanoidCharacterRef h = HumanoidCharacter::create("h", "mocap/archery.bvh", true, false);
    EXPECT_FLOAT_EQ(defaultBoneThickness, HumanoidControlSettings::boneThickness);
    EXPECT_FLOAT_EQ(h->bone("Head")->thickness, HumanoidControlSettings::boneThickness);
    TestCharacter thin("thin", fixturePath("small.bvh"), false);
    EXPECT_FLOAT_EQ(thin.bone("Spine")->thickness, HumanoidControlSettings::boneThickness);
}

TEST_F(CharacterTest, UnknownBoneNameIsNullAndLeavesTheBoneTableAlone) {
    HumanoidCharacterRef h = HumanoidCharacter::create("h", "mocap/archery.bvh", true, false);
    const int bones = h->boneTable.size();
    for (const char* name : {"NoSuchBone", "", "root"}) {
        EXPECT_EQ(h->bone(name), nullptr) << name;
    }
    EXPECT_EQ(h->boneTable.size(), bones);
    ASSERT_NE(h->bone("LeftKnee"), nullptr);
    // The gain set-up walks the whole table: it still meets only bones.
    h->setupGains();
    EXPECT_EQ(h->bone("LeftKnee")->springGain, 1250);
}

TEST_F(CharacterTest, NeighboursCollisionExceptionsAndVeto) {
    defaultBoneThickness = 0.08f;
    ReferenceCountedPointer<TestCharacter> c = new TestCharacter("n", fixturePath("small.bvh"), false);
    EXPECT_EQ(c->exceptionCalls, 4 * 4);  // once per ordered pair
    EXPECT_TRUE(c->bone("Spine")->neighbours.contains("Spine"));
    EXPECT_TRUE(c->bone("Spine")->neighbours.contains("Hips"));
    EXPECT_FALSE(c->bone("Spine")->neighbours.contains("Foot"));

    HumanoidCharacterRef h = HumanoidCharacter::create("h", "mocap/archery.bvh", true, false);
    for (const char* b : {"Head", "LeftAnkle", "Pelvis"}) {
        EXPECT_TRUE(h->bone(b)->neighbours.contains("joint13")) << b;
        EXPECT_TRUE(h->bone(b)->neighbours.contains("joint14")) << b;
    }

    struct Flags {
        bool e = false, oe = false, c = false, oc = false;
    };
    const EntityRef self = c;
    Flags f;
    c->vetoContact("Foot", self, "root", Vector3(), f.e, f.oe, f.c, f.oc);
    EXPECT_TRUE(f.e && f.oe && f.c && f.oc);
    f = Flags();
    c->vetoContact("Spine", self, "Hips", Vector3(), f.e, f.oe, f.c, f.oc);
    EXPECT_TRUE(f.e && f.oe && f.c && f.oc);
    f = Flags();
    c->vetoContact("Foot", self, "Spine", Vector3(), f.e, f.oe, f.c, f.oc);
    EXPECT_FALSE(f.e || f.oe || f.c || f.oc);
    f = Flags();
    c->vetoContact("Spine", EntityRef(h), "Head", Vector3(), f.e, f.oe, f.c, f.oc);
    EXPECT_FALSE(f.e || f.oe || f.c || f.oc);  // characters are simulated
}

TEST_F(CharacterTest, RefusedSkeletonLeavesTheCharacterEmpty) {
    EXPECT_THROW(TestCharacter("bad", fixturePath("cyclic.asf"), false), SkeletonFileError);
    EXPECT_THROW(TestCharacter("missing", "mocap/none.bvh", false), std::runtime_error);
}

// This test program's scratch folder.
const std::string& scratchFolder() {
    static const std::string folder = harness::makeScratchFolder("character_test");
    return folder;
}

// small.bvh changed so, written in the scratch folder; its path.
std::string changedSmallBVH(const testsupport::TextChanges& changes) {
    return testsupport::writeChangedFile(fixturePath("small.bvh"), changes, scratchFolder() + "/changed.bvh");
}

// The engine's humanoid refuses the same skeletons with the same messages
// (humanoid_test).
TEST_F(CharacterTest, BonesNoBodyCanTakeAreRefusedWithFileAndLine) {
    for (const testsupport::UnbuildableSkeleton& s :
         testsupport::unbuildableSkeletons(scratchFolder())) {
        EXPECT_EQ(testsupport::buildRefusal([&] { TestCharacter refused("refused", s.file, false); }), s.message)
            << s.what;
    }
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(CharacterTest, EveryChannelOrderBuildsAndARepeatedAxisMakesNoJoint) {
    const char* orders[] = {"Xrotation Yrotation Zrotation", "Yrotation Zrotation Xrotation",
                            "Zrotation Xrotation Yrotation", "Zrotation Yrotation Xrotation",
                            "Yrotation Xrotation Zrotation", "Xrotation Zrotation Yrotation"};
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    // Spine's channels, just before its End Site.
    const auto withSpineChannels = [](const char* order) {
        return changedSmallBVH({{"Zrotation Xrotation Yrotation\n    End", std::string(order) + "\n    End"}});
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        TestCharacter c("order", withSpineChannels(order), false);
        Entity::Joint* spine = c.joint("HipsSpine");
        ASSERT_NE(spine, nullptr);
        EXPECT_EQ(spine->jointType, Entity::Joint::BALL);
        expectNear(spine->axis1, axes[order[0] - 'X']);
        expectNear(spine->axis2, axes[order[10] - 'X']);
        EXPECT_TRUE(c.servos.containsKey("HipsSpine"));
    }
    // An axis named twice: the part, but neither joint nor servo.
    for (const char* order : {"Xrotation Xrotation Yrotation", "Yrotation Xrotation Yrotation"}) {
        SCOPED_TRACE(order);
        TestCharacter c("twice", withSpineChannels(order), false);
        EXPECT_TRUE(c.hasPart("Spine"));
        EXPECT_FALSE(c.joints.containsKey("HipsSpine"));
        EXPECT_FALSE(c.servos.containsKey("HipsSpine"));
    }
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(CharacterTest, ArcheryHumanoidHasTheControlledJoints) {
    HumanoidCharacterRef h = HumanoidCharacter::create("player", "mocap/archery.bvh", true, false);
    EXPECT_TRUE(asserts.failures.empty());
    for (const char* j : {"PelvisLeftHip", "PelvisRightHip", "LeftHipLeftKnee", "RightHipRightKnee",
                          "PelvisLowerBack", "LowerBackChest", "Chestback3", "back3Neck", "NeckHead", "Headjoint7"}) {
        ASSERT_TRUE(h->servos.containsKey(j)) << j;
        EXPECT_EQ(h->joint(j)->jointType, Entity::Joint::BALL) << j;
    }
    EXPECT_TRUE(h->hasPart("Pelvis"));
    EXPECT_TRUE(h->hasPart("Head"));
    for (int i = 0; i < h->servos.size(); ++i) EXPECT_FALSE(h->servos[i]->active);
    h->setupGains();
    EXPECT_EQ(h->bone("LeftKnee")->springGain, 1250);
    EXPECT_EQ(h->bone("LeftKnee")->dampingGain, -12.5);
}

TEST_F(CharacterTest, LegGoalsFromTheMouse) {
    HumanoidCharacterRef h = HumanoidCharacter::create("p", "mocap/archery.bvh", true, false);
    SegmentedHumanoidController c(h);
    EXPECT_EQ(c.windowWidth, 1024);
    EXPECT_EQ(c.windowHeight, 768);
    struct Case {
        float x, y;
        const char* joint;
        Vector3 goal;
    };
    const float q = float(pi() / 4), half = float(halfPi());
    const Case cases[] = {
        {256, 384, "PelvisLeftHip", Vector3(0, 0, 0)},
        // Each knee is measured from the centre of its own half.
        {256, 384, "LeftHipLeftKnee", Vector3(0, 0, 0)},
        {768, 384, "PelvisRightHip", Vector3(0, 0, 0)},
        {768, 384, "RightHipRightKnee", Vector3(0, 0, 0)},
        {1024, 0, "PelvisRightHip", Vector3(q, q, q)},
        {1024, 0, "RightHipRightKnee", Vector3(-half, 0, 0)},  // 212992 / 1280 = 166.4, capped at 90
        {0, 768, "PelvisLeftHip", Vector3(-q, -q, -q)},
        {288, 384, "LeftHipLeftKnee", Vector3(float(-1024.0 / 1280 * DEG), 0, 0)},
        {288, 384, "NeckHead", Vector3(0, 0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.joint);
        const UserInput ui = input(k.x, k.y);
        expectNear(c.limbRotation(ui, k.joint), k.goal);
    }
    EXPECT_EQ(c.limbAt(input(511, 0)), "PelvisLeftHip");
    EXPECT_EQ(c.limbAt(input(512, 0)), "PelvisRightHip");
    // The spine is held straight from the start.
    for (const char* j : SegmentedHumanoidController::spineJoints) EXPECT_TRUE(h->servo(j)->active) << j;
}

TEST_F(CharacterTest, SpaceSwingsTheHipUnderTheMouse) {
    makeGround();
    HumanoidCharacterRef h = HumanoidCharacter::create("p", "mocap/archery.bvh", true, false);
    World::instance()->setGravity(Vector3(0, -9.8f, 0));
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 1, 0)));
    SegmentedHumanoidController c(h);
    struct Case {
        float x;
        const char* swung;
        const char* still;
        const char* knee;
    };
    const Case cases[] = {{100, "PelvisLeftHip", "PelvisRightHip", "LeftHipLeftKnee"},
                          {900, "PelvisRightHip", "PelvisLeftHip", "RightHipRightKnee"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.swung);
        UserInput press = input(k.x, 700, {' '});
        frame(c, press);
        const Vector3 goal = c.limbRotation(press, k.swung);
        EXPECT_TRUE(h->servo(k.swung)->active);
        expectNear(h->servo(k.swung)->goal, goal);
        expectNear(h->servo(k.still)->goal, Vector3(0, 0, 0));
        expectNear(h->servo(k.knee)->goal, c.limbRotation(press, k.knee));
        UserInput idle = input(k.x, 700);
        for (int i = 0; i < 60; ++i) frame(c, idle);
        // The hip turned toward its goal on its first axis (about z).
        Entity::Joint* hip = h->joint(k.swung);
        EXPECT_GT(std::abs(hip->angle(0)), 0.3f * std::abs(goal.x)) << hip->angle(0);
        EXPECT_LT(std::abs(h->joint(k.still)->angle(0)), 0.2f);
    }
}

TEST_F(CharacterTest, KeysPushOnceAndOnlyTheFirst) {
    HumanoidCharacterRef h = HumanoidCharacter::create("p", "mocap/archery.bvh", true, false);
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 1, 0)));
    SegmentedHumanoidController c(h);
    const float m = h->mass();
    ASSERT_GT(m, 0);
    struct Case {
        std::vector<int> keys;
        Vector3 force;
        Vector3 torque;
    };
    const Case cases[] = {
        {{'y', 'v'}, Vector3(0, 0, 100 * m), Vector3(0, 0, 0)},
        {{'h'}, Vector3(0, 0, -100 * m), Vector3(0, 0, 0)},
        {{'v'}, Vector3(0, 0, 0), Vector3(0, 50 * m, 0)},
        {{'n', 'g'}, Vector3(0, 0, 0), Vector3(0, -50 * m, 0)},
    };
    for (const Case& k : cases) {
        UserInput ui = input(300, 300, k.keys);
        c.onUserInput(ui);
        expectNear(bodyForce(h.pointer(), "Pelvis"), k.force, 1e-2f);
        expectNear(bodyTorque(h.pointer(), "Pelvis"), k.torque, 1e-2f);
        step(1);
        // Held but not pressed again: nothing.
        UserInput held;
        held.beginEvents();
        held.endEvents();
        c.onUserInput(held);
        expectNear(bodyForce(h.pointer(), "Pelvis"), Vector3(0, 0, 0), 1e-2f);
        step(1);
    }
    UserInput g = input(300, 300, {'g'});
    c.onUserInput(g);
    EXPECT_TRUE(h->servo("LeftHipLeftKnee")->active);
    EXPECT_FALSE(h->servo("RightHipRightKnee")->active);
    UserInput j = input(300, 300, {'j'});
    c.onUserInput(j);
    EXPECT_TRUE(h->servo("RightHipRightKnee")->active);
}

TEST_F(CharacterTest, LevitationPushesTheHeadPerAxisAndKeepsItsOwnHistory) {
    HumanoidCharacterRef h = HumanoidCharacter::create("p", "mocap/archery.bvh", true, false);
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 0.5f, 0)));
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::string> traces;
    setDebugPrintHook([&](const std::string& t) { traces.push_back(t); });

    LevitationController a(h, 100, 0, Vector3(inf, 1.25f, inf), Vector3(0, 0, 0));
    a.onSimulation(0.01, 0.01, 0.01);
    expectNear(bodyForce(h.pointer(), "Head"), Vector3(0, 100 * 0.75f * 1.25f, 0), 1e-3f);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "LevitationController::onSimulation\n");
    step(1);
    // Paused: the World steps by zero, which drops the frame's push, so no
    // push piles up.
    a.onSimulation(0.01, 0.0, 0.01);
    World::instance()->simulate(0.0);
    expectNear(bodyForce(h.pointer(), "Head"), Vector3(0, 0, 0));

    // The rate term uses this controller's own last position: a new one
    // starts without a velocity even after another has run.
    h->setFrame(CoordinateFrame(Vector3(0, 0.25f, 0)), true);
    LevitationController b(h, 100, 1000, Vector3(0, 1, 0), Vector3(0, 0, 0));
    b.onSimulation(0.01, 0.01, 0.01);
    expectNear(bodyForce(h.pointer(), "Head"), Vector3(0, 75, 0), 1e-3f);
    // An infinite target takes the current position.
    LevitationController c(h, 100, 0, Vector3::inf(), Vector3::inf());
    expectNear(c.targetTranslation, Vector3(0, 0.25f, 0));
    setDebugPrintHook(nullptr);
}

// The robot fuzzer's seeds: the game's humanoid grown wide (extra bones side
// by side under the chest, all overlapping) or deep (a chain there) up to the
// size limits, and one bone or one level past them.
TEST_F(CharacterTest, HumanoidUpToTheSizeLimitsIsBuiltWholeAndPlaysPastThemItIsRefused) {
    const std::string corpus = std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/";
    struct Case {
        const char* shape;
        std::string refusal;
    };
    const Case cases[] = {
        {"wide", "the skeleton has more than " + std::to_string(SkeletonFiles::maxBones) + " bones"},
        {"deep", "the hierarchy is deeper than " + std::to_string(SkeletonFiles::maxDepth) + " joints"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        World::destroyInstance();
        makeGround();
        HumanoidCharacterRef h = HumanoidCharacter::create("p", corpus + c.shape + "_at_limit.bvh", true, false);
        for (Table<std::string, ASFCharacter::Bone*>::Iterator b = h->boneTable.begin(); b != h->boneTable.end(); ++b) {
            EXPECT_TRUE(h->hasPart(b->key)) << b->key;
        }
        World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 2, 0)));
        SegmentedHumanoidController control(h);
        UserInput ui = input(100, 200, {' '});
        for (int f = 0; f < 60; ++f) frame(control, ui);
        for (int p = 0; p < h->parts.size(); ++p) {
            EXPECT_TRUE(h->parts[p]->frame().translation.isFinite()) << h->parts[p]->name();
        }

        const std::string past = corpus + c.shape + "_past_limit.bvh";
        try {
            HumanoidCharacter::create("past", past, true, false);
            ADD_FAILURE() << "built";
        } catch (const SkeletonFileError& e) {
            EXPECT_EQ(e.fileName(), past);
            EXPECT_EQ(e.reason(), c.refusal);
        }
    }
    EXPECT_TRUE(asserts.failures.empty());
}

// The robot fuzzer's seed of a hierarchy that lists bones under two parents:
// built as listed, its 30 levels of two bones each under both bones above
// would be 2^30 paths from the root.
TEST_F(CharacterTest, HumanoidWithBonesUnderTwoParentsIsRefused) {
    const std::string file = std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/two_parents.asf";
    EXPECT_EQ(testsupport::buildRefusal([&] { HumanoidCharacter::create("p", file, true, false); }),
              file + ":74: bone 'a1' has a second parent in the hierarchy: 'b0' here, 'a0' on line 73");
}

// Each bone lists the name of every bone it touches, so a skeleton whose
// bones all touch holds the bone count squared of names: the names' length
// limit keeps those to a fixed allowance. The game's humanoid file replaced by
// 406 KB of touching bones with 4,000-letter names made 45 MB of lists, and by
// 2 MB of 20,000-letter names 235 MB; the robot fuzzer's seed is such a
// skeleton in 4 KB.
TEST_F(CharacterTest, TouchingBonesOfLongNamesBuildWithinAFixedAllowance) {
    const int maxBones = SkeletonFiles::maxBones;
    const size_t maxName = static_cast<size_t>(SkeletonFiles::maxBoneNameLength);
    const std::string seed = std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/touching_long_named_bones.bvh";
    struct Case {
        const char* what;
        std::string text;
        int bones;            // when built
        std::string refusal;  // after the file's name; "" when built
    };
    const Case cases[] = {
        {"every bone's name at the limit", harness::touchingLongNamedBonesBVH(40 * 1024, maxBones, maxName), maxBones,
         ""},
        {"the robot fuzzer's seed", testsupport::readFile(seed), 28, ""},
        {"2 MB of names past the limit", harness::touchingLongNamedBonesBVH(2 << 20, maxBones, 1 << 30), 0,
         ":2: the bone name 'b0" + std::string(78, 'a') + "...' is longer than " + std::to_string(maxName) +
             " characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World::destroyInstance();
        const std::string file = scratchFolder() + "/touching.bvh";
        testsupport::writeFile(file, c.text);
        std::string refusal;
        HumanoidCharacterRef h;
        const long long grown = harness::peakResidentGrowthWhile([&] {
            refusal = testsupport::buildRefusal([&] { h = HumanoidCharacter::create("p", file, true, false); });
        });
        if (c.refusal.empty()) {
            ASSERT_EQ(refusal, "built");
            ASSERT_EQ(h->boneTable.size(), c.bones);
            // Every bone, then joint13 and joint14 once per bone pair.
            for (Table<std::string, ASFCharacter::Bone*>::Iterator b = h->boneTable.begin(); b != h->boneTable.end();
                 ++b) {
                EXPECT_EQ(b->value->neighbours.size(), 3 * c.bones) << b->key;
            }
        } else {
            EXPECT_EQ(refusal, file + c.refusal);
        }
        // A body of 100 bones and 100 x 100 names at the limit take 9 MB; the
        // sanitizer build pads every block and holds freed ones back, four
        // times that.
        EXPECT_LT(grown, 64LL << 20);
        h = nullptr;
    }
    EXPECT_TRUE(asserts.failures.empty());
}

// Root height after 5 simulated seconds of game frames on a plane, with or
// without the segmented controller's levitation; the lowest root height of
// the last two seconds goes to lowest.
float rootHeightAfterFiveSeconds(bool levitate, float& lowest, float& headAboveRoot) {
    World::destroyInstance();
    makeGround();
    HumanoidCharacterRef h = HumanoidCharacter::create("p", "mocap/archery.bvh", true, false);
    World::instance()->setGravity(Vector3(0, -9.8f, 0));
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 1, 0)));
    std::unique_ptr<SegmentedHumanoidController> c;
    if (levitate) c.reset(new SegmentedHumanoidController(h));
    lowest = 10;
    for (int i = 0; i < 5 * 60; ++i) {
        World::instance()->simulate(1.0 / 120);
        World::instance()->simulate(1.0 / 120);
        if (c) c->onSimulation(1.0 / 60, 1.0 / 60, 1.0 / 60);
        for (int p = 0; p < h->parts.size(); ++p) {
            EXPECT_TRUE(h->parts[p]->frame().translation.isFinite()) << h->parts[p]->name() << " frame " << i;
        }
        if (i >= 3 * 60) lowest = std::min(lowest, h->frame().translation.y);
    }
    headAboveRoot = h->partFrame("Head").translation.y - h->frame().translation.y;
    return h->frame().translation.y;
}

TEST_F(CharacterTest, HumanoidStandsUnderLevitation) {
    float lowest = 0, headAboveRoot = 0;
    const float held = rootHeightAfterFiveSeconds(true, lowest, headAboveRoot);
    // The head is pulled up while the root is below 1: the figure stays up
    // and upright. The World's joints give under the body's weight and the
    // push acts on the first of a frame's two steps, so it sags below 1.
    EXPECT_GT(lowest, 0.55f);
    EXPECT_LT(held, 1.05f);
    EXPECT_GT(headAboveRoot, 0.4f);
    // Without the levitation the same figure falls over.
    float fallenLowest = 0;
    const float fallen = rootHeightAfterFiveSeconds(false, fallenLowest, headAboveRoot);
    EXPECT_LT(fallen, 0.4f);
}

}  // namespace
