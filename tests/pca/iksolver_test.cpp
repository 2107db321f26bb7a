// The inverse-kinematics solver on a three-bone arm read from a BVH file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/mathexpect.h"
#include "asfcharacter.h"
#include "iksolver.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

using testsupport::fixturePath;
using testsupport::expectNear;

const float PI_F = float(pi());

class Arm : public ASFCharacter {
public:
    Arm() : ASFCharacter("arm", fixturePath("arm.bvh"), true, false) {
        loadSkeleton(fixturePath("arm.bvh"));
        // A heavy root, so that the arm turns about a nearly fixed shoulder.
        addGeometry("root", new SphereShape(Sphere(Vector3(0, 0, 0), 0.05f)), 1e8f);
        buildBody();
    }
    void setupGains() override {}
    void addCollisionExceptions(Bone*) override {}
};

class IKSolverTest : public ::testing::Test {
protected:
    // Failed assertions of the test (the code goes on past them).
    testsupport::AssertionRecorder asserts;
    ReferenceCountedPointer<ASFCharacter> arm;

    void SetUp() override {
        World::destroyInstance();
        defaultBoneThickness = 0.05f;
        World::instance()->setGravity(Vector3(0, 0, 0));
        arm = new Arm();
        World::instance()->insertEntity(arm, CoordinateFrame());
    }
    void TearDown() override {
        World::destroyInstance();
        arm = nullptr;
        defaultBoneThickness = 0.8f;
    }

    IKSolver handSolver() {
        return IKSolver(arm, "LowerHand", {"LowerHand", "UpperLower", "BaseUpper"}, 0);
    }
    static Vector3 goalOf(Entity* e, const std::string& joint) { return e->servo(joint)->goal; }
};

TEST(IKSteps, OptimalAngleTurnsTheEffectorOntoTheTarget) {
    const Vector3 c(1, 0, 0);
    const Vector3 z(0, 0, 1);
    struct Case {
        float degrees;  // the target direction, turned about +z from c
        float expected;
    };
    // The angles enter with a negative sign: a target turned by +a needs -a.
    const Case cases[] = {{30, -30}, {90, -90}, {150, -150}, {-60, 60}, {0, 0}, {180, 0}};
    for (const Case& k : cases) {
        const float a = float(toRadians(k.degrees));
        const Vector3 d = Vector3(std::cos(a), std::sin(a), 0) * 2;
        EXPECT_NEAR(toDegrees(IKSolver::optimalAngle(d, c, z)), k.expected, 1e-3f) << k.degrees;
    }
    // Equal vectors, zero vectors and an axis along both give 0.
    EXPECT_EQ(IKSolver::optimalAngle(c, c, Vector3(0, 1, 0)), 0);
    EXPECT_EQ(IKSolver::optimalAngle(Vector3(0, 0, 0), Vector3(0, 0, 0), z), 0);
    EXPECT_EQ(IKSolver::optimalAngle(Vector3(0, 2, 0), Vector3(0, 0, 0), z), 0);
    EXPECT_EQ(IKSolver::optimalAngle(z, z * 2, z), 0);
    // The chosen angle is a maximum of the objective.
    EXPECT_LT(IKSolver::ccdCurvature(-PI_F / 6, 0, 0.866f, -0.5f), 0);
}

TEST(IKSteps, ErrorBlocksLongerThanTheMaximumAreShortened) {
    Matrix<float> col(6, 1);
    const float v[6] = {3, 4, 0, 0.3f, 0.4f, 0};
    for (int i = 0; i < 6; ++i) col[i][0] = v[i];
    const Matrix<float> out = IKSolver::clampBlocks(col, 1.0f);
    const float expected[6] = {0.6f, 0.8f, 0, 0.3f, 0.4f, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i][0], expected[i], 1e-6f) << i;
}

TEST_F(IKSolverTest, ForwardKinematicsAtRestReachesEachJointAnchor) {
    IKSolver ik = handSolver();
    ASSERT_EQ(ik.chain.size(), 3u);
    const IKSolver::RotationMap rest = ik.toRotationMap(ik.currentAngles());
    expectNear(ik.chain[2]->anchor(), Vector3(0.1f, 0, 0), 1e-4f);
    for (Entity::Joint* j : ik.chain) {
        expectNear(ik.forwardKinematics(j->name, rest).translation, j->anchor(), 1e-4f);
        expectNear(ik.jointPosition(j->name, rest), j->anchor(), 1e-4f);
    }
    // A quarter turn of the shoulder about its z axis (angles enter negated)
    // swings the rest of the arm from +x to -y.
    IKSolver::RotationMap turned = rest;
    turned[ik.chain[2]] = Vector3(0, 0, PI_F / 2);
    expectNear(ik.effectorPosition(ik.effector, turned), Vector3(0.1f, -0.9f, 0), 1e-4f);
    const CoordinateFrame f = ik.forwardKinematics("LowerHand", turned);
    expectNear(f.rotation.getColumn(0), Vector3(0, -1, 0), 1e-4f);

    try {
        ik.jointPosition("nothing", rest);
        FAIL();
    } catch (const char* message) {
        EXPECT_STREQ(message, "Joint doesn't exist in chain.");
    }
    EXPECT_THROW(ik.forwardKinematics("nothing", rest), const char*);
}

TEST_F(IKSolverTest, JacobianColumnsAreAxesCrossLeverArms) {
    IKSolver ik = handSolver();
    Matrix<float> e(3, 1);
    e[0][0] = 1.0f;  // the effector at rest
    const Matrix<float> j = ik.computeJacobian(ik.currentAngles(), e, ik.rotations);
    ASSERT_EQ(j.numRows(), 3);
    ASSERT_EQ(j.numCols(), 9);
    // The effector joint's own columns are zero; the shoulder's z column is
    // z x (0.9, 0, 0) = (0, 0.9, 0).
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(j[r][c], 0, 1e-5f);
    EXPECT_NEAR(j[1][8], 0.9f, 1e-5f);
    EXPECT_NEAR(j[2][7], -0.9f, 1e-5f);
}

TEST_F(IKSolverTest, BothMethodsMoveTheEstimatedEffectorTowardsTheTarget) {
    const Vector3 target(0.6f, 0.5f, 0.1f);
    for (int method = 0; method < 2; ++method) {
        IKSolver ik = handSolver();
        ik.setTarget(target);
        const float before = (ik.effector->anchor() - target).length();
        if (method == 0) {
            ik.solve();
        } else {
            ik.solveCCD();
        }
        IKSolver::RotationMap goals;
        for (Entity::Joint* j : ik.chain) goals[j] = goalOf(arm.pointer(), j->name);
        EXPECT_EQ(goals, ik.rotations);
        const Vector3 estimated = method == 0 ? ik.effectorPosition(ik.effector, goals)
                                              : ik.jointPosition("LowerHand", goals);
        EXPECT_LT((estimated - target).length(), 0.5f * before) << method;
        // The effector joint is not turned by the sweep.
        if (method == 1) {
            EXPECT_EQ(goals[ik.chain[0]], Vector3(0, 0, 0));
        }
    }
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(IKSolverTest, ServosCarryTheArmTowardsTheTarget) {
    const Vector3 target(0.6f, 0.5f, 0.1f);
    IKSolver ik = handSolver();
    ik.setTarget(target);
    const float before = (ik.effector->anchor() - target).length();
    ik.solve();
    for (int i = 0; i < 240; ++i) World::instance()->simulate(1.0 / 120);
    const float after = (ik.effector->anchor() - target).length();
    EXPECT_LT(after, 0.5f * before);
}

TEST_F(IKSolverTest, OneJointChainKeepsItsAngles) {
    IKSolver ik(arm, "LowerHand", {"LowerHand"}, 0);
    ik.setTarget(Vector3(3, 3, 3));
    ik.solve();
    EXPECT_EQ(goalOf(arm.pointer(), "LowerHand"), Vector3(0, 0, 0));
    ik.solveCCD();
    EXPECT_EQ(goalOf(arm.pointer(), "LowerHand"), Vector3(0, 0, 0));
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(IKSolverTest, UnknownJointNamesAssertAndAreLeftOut) {
    IKSolver ik(arm, "LowerHand", {"LowerHand", "nowhere", "BaseUpper"}, 0);
    ASSERT_FALSE(asserts.failures.empty());
    EXPECT_EQ(ik.chain.size(), 2u);
}

}  // namespace
