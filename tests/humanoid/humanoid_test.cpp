// The engine humanoid: body, joints, gains, contacts and motion playback.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/mathexpect.h"
#include "harness/resident_memory.h"
#include "harness/scratch_folder.h"
#include "harness/worst_bvh.h"
#include "unbuildable_skeletons.h"
#include "vosk/humanoid.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

using testsupport::fixturePath;
using testsupport::expectNear;
using testsupport::axisRotation;
using testsupport::rotationAngle;

const double DEG = toRadians(1.0);

class HumanoidTest : public ::testing::Test {
protected:
    // Failed assertions of the test (the code goes on past them).
    testsupport::AssertionRecorder asserts;

    void TearDown() override {
        World::destroyInstance();
    }

    static void step(int count, double dt = 1.0 / 120.0) {
        for (int i = 0; i < count; ++i) World::instance()->simulate(dt);
    }
};

TEST_F(HumanoidTest, BVHBodyHasAPartAndAJointPerBone) {
    HumanoidRef h = Humanoid::create("h", fixturePath("small.bvh"), true);
    EXPECT_TRUE(asserts.failures.empty());
    EXPECT_EQ(h->skeletonName, fixturePath("small.bvh"));
    for (const char* p : {"root", "Hips", "Spine", "Leg", "Foot"}) EXPECT_TRUE(h->hasPart(p)) << p;
    EXPECT_EQ(h->parts.size(), 5);
    EXPECT_EQ(h->servos.size(), 0);

    struct Expected {
        const char* name;
        Entity::Joint::Type type;
        Vector3 axis1;
        Vector3 anchor;
    };
    const Expected joints[] = {
        // The root joint has no channels: a locked hinge about x.
        {"rootHips", Entity::Joint::HINGE, Vector3(1, 0, 0), Vector3(0, 0, 0)},
        {"HipsSpine", Entity::Joint::BALL, Vector3(0, 0, 1), Vector3(0, 0.3f, 0)},
        {"HipsLeg", Entity::Joint::HINGE, Vector3(1, 0, 0), Vector3(0.1f, -0.1f, 0)},
        {"LegFoot", Entity::Joint::UNIVERSAL, Vector3(0, 1, 0), Vector3(0, -0.4f, 0)},
    };
    ASSERT_EQ(h->joints.size(), 4);
    for (const Expected& e : joints) {
        SCOPED_TRACE(e.name);
        Entity::Joint* j = h->joint(e.name);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->jointType, e.type);
        expectNear(j->axis1, e.axis1);
        expectNear(j->m_anchor, e.anchor);
        EXPECT_EQ(j->maxTorque, 0.0f);
        EXPECT_FLOAT_EQ(j->displaySize, 0.1f);
    }
    EXPECT_EQ(h->joint("rootHips")->loLimit.x, 0.0f);
    EXPECT_EQ(h->joint("rootHips")->hiLimit.x, 0.0f);
    expectNear(h->joint("LegFoot")->axis2, Vector3(0, 0, 1));
    // Parts keep the root's axes and sit at the sums of their offsets from
    // the root part (the ROOT offset itself is not applied).
    expectNear(h->part("Foot")->frame().translation, Vector3(0.1f, -0.5f, 0));
    expectNear(h->part("Spine")->frame().rotation, Matrix3::identity(), 1e-4f);
}

TEST_F(HumanoidTest, ASFJointKindFollowsTheChannelCount) {
    HumanoidRef h = Humanoid::create("asf", fixturePath("small.asf"), true);
    EXPECT_EQ(h->skeletonName, "TestFigure");
    struct Expected {
        const char* name;
        Entity::Joint::Type type;
        Vector3 axis1;
        Vector3 axis2;
        Vector3 lo;
        Vector3 hi;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Expected joints[] = {
        {"rootlhipjoint", Entity::Joint::HINGE, Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)},
        // dof rz ry: axis1 z, axis2 y; limits (z, y).
        {"lhipjointlfemur", Entity::Joint::UNIVERSAL, Vector3(0, 0, 1), Vector3(0, 1, 0),
         Vector3(float(-20 * DEG), float(-10 * DEG), 0), Vector3(float(20 * DEG), float(10 * DEG), 0)},
        {"rootrhipjoint", Entity::Joint::BALL, Vector3(1, 0, 0), Vector3(0, 1, 0),
         Vector3(float(-1 * DEG), float(-2 * DEG), float(-3 * DEG)), Vector3(float(DEG), float(2 * DEG), float(3 * DEG))},
        {"rootlowerback", Entity::Joint::HINGE, Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(float(-45 * DEG), 0, 0),
         Vector3(float(45 * DEG), 0, 0)},
    };
    for (const Expected& e : joints) {
        SCOPED_TRACE(e.name);
        Entity::Joint* j = h->joint(e.name);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->jointType, e.type);
        expectNear(j->axis1, e.axis1);
        if (e.type != Entity::Joint::HINGE) expectNear(j->axis2, e.axis2);
        const int axes = e.type == Entity::Joint::BALL ? 3 : e.type == Entity::Joint::UNIVERSAL ? 2 : 1;
        for (int a = 0; a < axes; ++a) {
            EXPECT_NEAR(j->loLimit[a], e.lo[a], 1e-6);
            EXPECT_NEAR(j->hiLimit[a], e.hi[a], 1e-6);
        }
        EXPECT_EQ(j->maxTorque, 0.0f);
    }
    (void)inf;
    // The locked hinge sits at the bone's offset in its parent's frame; the
    // root's children start at the root.
    expectNear(h->joint("rootlhipjoint")->m_anchor, Vector3(0, 0, 0));
    // lfemur hangs 2 below lhipjoint, expressed in lhipjoint's axes (turned 90 about z).
    expectNear(h->joint("lhipjointlfemur")->m_anchor, axisRotation(2, 90).transpose() * Vector3(0, -2, 0));
}

TEST_F(HumanoidTest, NonSimulatedHumanoidHasPartsButNoJoints) {
    HumanoidRef h = Humanoid::create("still", fixturePath("small.bvh"), false);
    EXPECT_EQ(h->parts.size(), 5);
    EXPECT_EQ(h->joints.size(), 0);
    EXPECT_GT(h->part("Spine")->m_graphicsArray.size(), 0);
}

TEST_F(HumanoidTest, GainsComeFromTheBoneNameTable) {
    struct Case {
        const char* name;
        double gain;
    };
    const Case cases[] = {{"ltibia", 2200}, {"LeftKnee", 1250}, {"Head", 150}, {"head", 100},
                          {"lf_ball", 10},  {"rwrist", 60},     {"Hip", 570},  {"Unknown", 7}};
    for (const Case& c : cases) EXPECT_EQ(humanoidSpringGain(c.name, 7), c.gain) << c.name;

    HumanoidRef h = Humanoid::create("g", fixturePath("small.asf"), true);
    EXPECT_EQ(h->boneTable["lfemur"]->springGain, 1250);
    EXPECT_EQ(h->boneTable["lfemur"]->dampingGain, -12.5);
    EXPECT_EQ(h->boneTable["lowerback"]->springGain, 350);
    HumanoidRef b = Humanoid::create("b", fixturePath("small.bvh"), true);
    EXPECT_EQ(b->boneTable["Spine"]->springGain, 0);
    EXPECT_EQ(b->boneTable["Spine"]->dampingGain, 0);
}

TEST_F(HumanoidTest, NeighboursAndContactVeto) {
    HumanoidRef h = Humanoid::create("n", fixturePath("small.bvh"), true);
    const Array<std::string>& spine = h->boneTable["Spine"]->neighbours;
    EXPECT_TRUE(spine.contains("Spine"));
    EXPECT_TRUE(spine.contains("Hips"));
    EXPECT_FALSE(spine.contains("Foot"));
    EXPECT_TRUE(h->boneTable["Leg"]->neighbours.contains("Hips"));
    EXPECT_TRUE(h->boneTable["Foot"]->neighbours.contains("Leg"));

    struct Flags {
        bool e = false, oe = false, c = false, oc = false;
    };
    auto ask = [](Humanoid* hum, const std::string& part, const EntityRef& other, const std::string& otherPart) {
        Flags f;
        hum->vetoContact(part, other, otherPart, Vector3(), f.e, f.oe, f.c, f.oc);
        return f;
    };
    Flags f = ask(h.pointer(), "Foot", h, "root");
    EXPECT_TRUE(f.e && f.oe && f.c && f.oc);
    f = ask(h.pointer(), "Spine", h, "Hips");
    EXPECT_TRUE(f.e && f.oe && f.c && f.oc);
    f = ask(h.pointer(), "Spine", h, "Foot");
    EXPECT_FALSE(f.e || f.oe || f.c || f.oc);

    HumanoidRef other = Humanoid::create("other", fixturePath("small.bvh"), true);
    f = ask(h.pointer(), "Spine", other, "Foot");
    EXPECT_FALSE(f.e || f.oe || f.c || f.oc);
    HumanoidRef still = Humanoid::create("still", fixturePath("small.bvh"), false);
    f = ask(still.pointer(), "Spine", other, "Foot");
    EXPECT_FALSE(f.e);
    EXPECT_FALSE(f.oe);
    EXPECT_TRUE(f.c);
    EXPECT_FALSE(f.oc);
}

// Each bone lists the name of every bone it touches: with names up to the
// length limit, a skeleton whose bones all touch holds a fixed allowance of
// them (the game's humanoid builds the same lists: character_test).
TEST_F(HumanoidTest, TouchingBonesOfLongNamesBuildWithinAFixedAllowance) {
    const int maxBones = SkeletonFiles::maxBones;
    const size_t maxName = static_cast<size_t>(SkeletonFiles::maxBoneNameLength);
    const std::string file = harness::makeScratchFolder("humanoid_test") + "/touching.bvh";
    struct Case {
        const char* what;
        std::string text;
        bool built;
    };
    const Case cases[] = {
        {"every bone's name at the limit", harness::touchingLongNamedBonesBVH(40 * 1024, maxBones, maxName), true},
        {"2 MB of names past the limit", harness::touchingLongNamedBonesBVH(2 << 20, maxBones, 1 << 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(file, c.text);
        HumanoidRef h;
        std::string refusal;
        const long long grown = harness::peakResidentGrowthWhile(
            [&] { refusal = testsupport::buildRefusal([&] { h = Humanoid::create("t", file, true); }); });
        if (c.built) {
            ASSERT_EQ(refusal, "built");
            ASSERT_EQ(h->boneTable.size(), maxBones);
            EXPECT_EQ(h->boneTable["b0" + std::string(maxName - 2, 'a')]->neighbours.size(), maxBones);
        } else {
            EXPECT_EQ(refusal.rfind(file + ":2: the bone name 'b0aaa", 0), 0u) << refusal;
        }
        // 9 MB here; the sanitizer build pads every block and holds freed
        // ones back, four times that. 2 MB of names took 235 MB.
        EXPECT_LT(grown, 64LL << 20);
        h = nullptr;
        World::destroyInstance();
    }
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(HumanoidTest, BVHMotionAdvancesAtItsOwnFrameRate) {
    HumanoidRef h = Humanoid::create("m", fixturePath("small.bvh"), true);
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 2, 0)));
    Humanoid::MotionRef m = h->loadMotion(fixturePath("small.bvh"));
    ASSERT_TRUE(m.notNull());
    EXPECT_EQ(m->skeletonName, h->skeletonName);
    EXPECT_DOUBLE_EQ(m->frameTime, 0.25);
    h->setMotion(m, 0);
    EXPECT_TRUE(asserts.failures.empty());
    // 30 steps of 1/120 s make one frame of 0.25 s; after the last frame the
    // motion wraps to the first.
    struct Check {
        int steps;
        int frame;
    };
    const Check checks[] = {{29, 0}, {1, 1}, {29, 1}, {1, 2}, {30, 0}, {30, 1}, {90, 1}};
    for (const Check& c : checks) {
        step(c.steps);
        EXPECT_EQ(h->currentFrame, c.frame) << "after " << c.steps;
    }
    World::instance()->removeEntity(h);
    step(1);
}

TEST_F(HumanoidTest, FirstStepsOnlyGatherTime) {
    HumanoidRef h = Humanoid::create("amc", fixturePath("small.asf"), true);
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 2, 0)));
    Humanoid::MotionRef m = h->loadMotion(fixturePath("small.amc"));
    ASSERT_TRUE(m.notNull());
    h->setMotion(m, 0);
    step(3);
    EXPECT_EQ(h->currentFrame, 0);
    step(1);
    EXPECT_EQ(h->currentFrame, 1);
    World::instance()->removeEntity(h);
    step(1);
}

TEST_F(HumanoidTest, SetMotionRefusesOtherSkeletonsAndMissingFrames) {
    HumanoidRef h = Humanoid::create("s", fixturePath("small.bvh"), true);
    Humanoid::MotionRef m = h->loadMotion(fixturePath("small.bvh"));
    h->setMotion(m, 1);
    ASSERT_EQ(h->currentFrame, 1);
    h->setMotion(m, -1);
    h->setMotion(m, 3);
    Humanoid::MotionRef foreign = new Humanoid::Motion();
    foreign->name = "foreign";
    foreign->skeletonName = "another";
    foreign->frames.append(Humanoid::Pose());
    h->setMotion(foreign, 0);
    ASSERT_EQ(asserts.failures.size(), 3u);
    EXPECT_EQ(asserts.messages()[0], "ERROR: No frame -1 exists for motion " + fixturePath("small.bvh"));
    EXPECT_EQ(asserts.messages()[1], "ERROR: No frame 3 exists for motion " + fixturePath("small.bvh"));
    EXPECT_EQ(asserts.messages()[2], "ERROR: Motion foreign is incompatible with skeleton " + fixturePath("small.bvh"));
    EXPECT_EQ(h->currentMotion, m);
    EXPECT_EQ(h->currentFrame, 1);
    // An unknown ending gives no motion.
    EXPECT_TRUE(h->loadMotion("walk.txt").isNull());
    EXPECT_EQ(asserts.messages().back(), "ERROR: File walk.txt is of an unsupported type");
    h->setMotion(nullptr, 0);
    EXPECT_TRUE(h->currentMotion.isNull());
    EXPECT_EQ(h->currentFrame, -1);
}

TEST_F(HumanoidTest, NonSimulatedHumanoidFollowsPosesAndLoopsJoinByYaw) {
    HumanoidRef h = Humanoid::create("pose", fixturePath("small.bvh"), false);
    World::instance()->insertEntity(h, CoordinateFrame());
    Humanoid::MotionRef m = h->loadMotion(fixturePath("small.bvh"));
    h->setMotion(m, 0);
    step(30);  // frame 1: root at rest, Spine turned 90 about z, Leg 45 about x
    ASSERT_EQ(h->currentFrame, 1);
    expectNear(h->part("Spine")->frame().rotation, axisRotation(2, 90), 1e-4f);
    expectNear(h->part("Leg")->frame().rotation, axisRotation(0, 45), 1e-4f);
    // Spine starts 0.3 above the root bone's start, which sits at the ROOT offset.
    expectNear(h->part("Spine")->frame().translation, Vector3(0, 0.3f, 0) + Vector3(0, 0, 0));
    step(60);  // frame 2 (yaw 0) to frame 0 (yaw 90): the figure turns by -90 about y
    ASSERT_EQ(h->currentFrame, 0);
    expectNear(h->motionOffset.rotation, axisRotation(1, -90), 1e-4f);
    EXPECT_NEAR(h->motionOffset.translation.y, 0, 1e-6);
    // The root follows motionOffset x the frame's own root: turned back to 0.
    expectNear(h->part("root")->frame().rotation, Matrix3::identity(), 1e-4f);
}

TEST_F(HumanoidTest, ReplacedMotionStartsAtItsFirstFrame) {
    HumanoidRef h = Humanoid::create("r", fixturePath("small.bvh"), true);
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 2, 0)));
    Humanoid::MotionRef m = h->loadMotion(fixturePath("small.bvh"));
    h->setMotion(m, 2);
    Humanoid::MotionRef one = new Humanoid::Motion();
    one->skeletonName = h->skeletonName;
    one->frames.append(m->frames[1]);
    EXPECT_GT(one->frameTime, 0);
    h->currentMotion = one;
    step(5);
    EXPECT_EQ(h->currentFrame, 0);
    EXPECT_TRUE(asserts.failures.empty());
    World::instance()->removeEntity(h);
    step(1);
}

TEST_F(HumanoidTest, RootTorqueHasFixedGainsAndALimitedDamping) {
    HumanoidRef h = Humanoid::create("t", fixturePath("small.bvh"), true);
    World::instance()->insertEntity(h, CoordinateFrame());
    auto rootTorque = [&]() {
        const dReal* t = dBodyGetTorque(h->part("root")->body);
        return Vector3(float(t[0]), float(t[1]), float(t[2]));
    };
    struct Case {
        Vector3 spin;       // angular velocity of the root part
        double turn;        // the pose turns the root this far about z (degrees)
        Vector3 expected;   // 450 x angle about the axis, plus -45 x spin limited to length 30
    };
    const Case cases[] = {
        {Vector3(0.5f, 0, 0), 0, Vector3(-22.5f, 0, 0)},
        {Vector3(100, 0, 0), 0, Vector3(-30, 0, 0)},
        {Vector3(0, 0, 0), 90, Vector3(0, 0, float(450 * halfPi()))},
    };
    for (const Case& c : cases) {
        h->setFrame(CoordinateFrame(), true);
        step(1);
        h->setAngularVelocity("root", c.spin);
        Humanoid::Pose pose;
        pose.root.rotation = axisRotation(2, c.turn);
        h->driveToPose(&h->root, pose, Matrix3::identity(), Vector3(0, 0, 0), CoordinateFrame());
        expectNear(rootTorque(), c.expected, 0.15f);  // the root settles a little in each step
        step(1);
    }
    World::instance()->removeEntity(h);
    step(1);
}

TEST_F(HumanoidTest, SimulatedPlaybackFollowsThePose) {
    // One held pose with the root turned 40 degrees about y. The placed twin
    // shows the exact targets; the simulated figure, falling freely under
    // gravity, must turn its root (driven with the root's fixed gains) and
    // the bone locked to it to the same rotations with its torques.
    HumanoidRef sim = Humanoid::create("sim", fixturePath("small.bvh"), true);
    HumanoidRef placed = Humanoid::create("placed", fixturePath("small.bvh"), false);
    World::instance()->setGravity(Vector3(0, -9.8f, 0));
    World::instance()->insertEntity(sim, CoordinateFrame(Vector3(0, 3, 0)));
    World::instance()->insertEntity(placed, CoordinateFrame(Vector3(20, 3, 0)));
    Humanoid::MotionRef held = new Humanoid::Motion();
    held->skeletonName = sim->skeletonName;
    held->frameTime = 1.0 / 30.0;
    Humanoid::Pose pose;
    pose.root = CoordinateFrame(axisRotation(1, 40), Vector3(0, 0, 0));
    pose.yaw = toRadians(40);
    held->frames.append(pose);
    const Matrix3 rootBefore = placed->part("root")->frame().rotation;
    sim->setMotion(held, 0);
    placed->setMotion(held, 0);
    step(240);
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
    for (int i = 0; i < sim->parts.size(); ++i) {
        EXPECT_TRUE(sim->parts[i]->frame().translation.isFinite()) << sim->parts[i]->name();
    }
    for (const char* name : {"root", "Hips"}) {
        const Matrix3 apart = placed->part(name)->frame().rotation.transpose() * sim->part(name)->frame().rotation;
        EXPECT_NEAR(0, toDegrees(rotationAngle(apart)), 2) << name;
    }
    // The pose is far from the start, and the simulated figure fell.
    EXPECT_NEAR(40, toDegrees(rotationAngle(placed->part("root")->frame().rotation * rootBefore.transpose())), 0.1);
    EXPECT_LT(sim->part("root")->frame().translation.y, 3 - 10);
    World::instance()->removeEntity(sim);
    World::instance()->removeEntity(placed);
    step(1);
}

TEST_F(HumanoidTest, TesterPlaysItsOwnBVHMotion) {
    // The figure of the test applet: a skeleton and motion of 84 channels.
    HumanoidRef h = Humanoid::create("tester", "mocap/f_brisk1.bvh", true);
    EXPECT_EQ(h->idTable.size(), 27);
    int channels = h->root.order.size();
    for (int id = 1; id <= h->idTable.size(); ++id) channels += h->idTable[id]->order.size();
    EXPECT_EQ(channels, 84);
    World::instance()->setGravity(Vector3(0, -9.8f, 0));
    World::instance()->insertEntity(h, CoordinateFrame(Vector3(0, 1.25f, 0)));
    Humanoid::MotionRef m = h->loadMotion("mocap/f_brisk1.bvh");
    ASSERT_TRUE(m.notNull());
    EXPECT_EQ(m->frames.size(), 40);
    h->setMotion(m, 0);
    step(240);
    EXPECT_TRUE(asserts.failures.empty());
    for (int i = 0; i < h->parts.size(); ++i) {
        EXPECT_TRUE(h->parts[i]->frame().translation.isFinite()) << h->parts[i]->name();
    }
    EXPECT_EQ(h->currentFrame, 60 % 40);  // 2 s at 30 frames per second, looped
    World::instance()->removeEntity(h);
    step(1);
}

// The game's skeleton-file character refuses the same skeletons with the
// same messages (character_test).
TEST_F(HumanoidTest, SkeletonsNoBodyCanTakeAreRefusedWithFileAndLine) {
    for (const testsupport::UnbuildableSkeleton& s :
         testsupport::unbuildableSkeletons(harness::makeScratchFolder("humanoid_test"))) {
        for (const bool simulated : {true, false}) {
            EXPECT_EQ(testsupport::buildRefusal([&] { Humanoid::create("refused", s.file, simulated); }), s.message)
                << s.what << (simulated ? ", simulated" : ", not simulated");
        }
    }
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
}

TEST_F(HumanoidTest, RefusedSkeletonLeavesTheWorldAsItWas) {
    HumanoidRef standing = Humanoid::create("standing", fixturePath("small.asf"), true);
    World* world = World::instance();
    world->insertEntity(standing, CoordinateFrame());
    const int entities = world->entities.size();
    const int geoms = dSpaceGetNumGeoms(world->space());

    EXPECT_THROW(Humanoid::create("bad", fixturePath("cyclic.asf"), true), SkeletonFileError);
    EXPECT_EQ(entities, world->entities.size());
    EXPECT_EQ(geoms, dSpaceGetNumGeoms(world->space()));
    // The refused name stays free: a good skeleton takes it without complaint.
    HumanoidRef good = Humanoid::create("bad", fixturePath("small.asf"), true);
    world->insertEntity(good, CoordinateFrame(Vector3(10, 0, 0)));
    EXPECT_EQ(good, world->entity("bad"));
    EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
    world->removeEntity(standing);
    world->removeEntity(good);
    step(1);
}

}  // namespace
