// The circle guide: how input moves the point, and where the circle lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "G3D/UserInput.h"
#include "circleguide.h"
#include "vosk/world.h"
#include "common/mathexpect.h"

using namespace G3D;

namespace {

using testsupport::expectNear;

const float PI_F = float(pi());

TEST(CircleGuide, OneStepOfInput) {
    struct Case {
        float angle, lastStep, input, expected;
    };
    const Case cases[] = {
        {1, 0.01f, 1, 1.01f},        // below pi: positive input goes towards pi
        {4, 0.01f, 1, 3.99f},        // above pi: towards pi from the other side
        {-1, 0.01f, 1, -1.01f},      // between -pi and 0: towards -pi
        {-4, 0.01f, 1, -3.99f},      // between -2 pi and -pi: towards -pi
        {1, 0.01f, -1, 0.99f},       // negative input goes towards 0
        {4, 0.01f, -1, 4.01f},
        {3.0f, 0.01f, 1, 3.01f},     // inside the band around pi: keeps its way
        {3.0f, -0.01f, 1, 2.99f},
        {3.0f, -0.01f, -1, 2.99f},
        {0.1f, -0.01f, 1, 0.09f},    // inside the band around 0
        {-6.1f, 0.01f, -1, -6.09f},  // inside the band around -2 pi
        {1, 0.01f, 0, 1},            // no input, no motion
    };
    for (const Case& c : cases) {
        CircleGuide guide(1, Vector3(0, 0, 1), nullptr, Vector3(0, 0, 0), c.lastStep, c.angle);
        guide.advanceBy(c.input);
        EXPECT_NEAR(guide.angle, c.expected, 1e-5f) << c.angle << " " << c.lastStep << " " << c.input;
        EXPECT_NEAR(guide.lastStep, c.expected - c.angle, 1e-5f);
    }
}

TEST(CircleGuide, AngleWrapsAtTwoPiKeepingItsSign) {
    CircleGuide up(1, Vector3(0, 0, 1), nullptr, Vector3(0, 0, 0), 0.01f, 6.28f);
    up.advanceBy(-1);  // above pi a negative input grows the angle
    EXPECT_NEAR(up.angle, 6.29f - float(twoPi()), 1e-5f);
    CircleGuide down(1, Vector3(0, 0, 1), nullptr, Vector3(0, 0, 0), 0.01f, -6.28f);
    for (int i = 0; i < 5; ++i) down.advanceBy(-1);  // -2 pi band: keeps falling
    EXPECT_LT(down.angle, 0);
    EXPECT_GT(down.angle, -float(twoPi()));
}

TEST(CircleGuide, SteadyInputSwingsAcrossTheBandAroundPi) {
    CircleGuide guide(1, Vector3(0, 0, 1), nullptr, Vector3(0, 0, 0), 0.01f, 3.0f);
    float lo = guide.angle, hi = guide.angle;
    for (int i = 0; i < 400; ++i) {
        guide.advanceBy(1);
        lo = std::min(lo, guide.angle);
        hi = std::max(hi, guide.angle);
    }
    EXPECT_NEAR(hi, PI_F + 0.4f, 0.02f);
    EXPECT_NEAR(lo, PI_F - 0.4f, 0.02f);
}

TEST(CircleGuide, VerticalArrowAxisDrivesTheStep) {
    CircleGuide guide(1, Vector3(0, 0, 1), nullptr, Vector3(0, 0, 0), 0.01f, 1);
    UserInput ui;
    ui.beginEvents();
    ui.pressKey(UserInput::GKEY_UP);
    ui.endEvents();
    guide.advance(ui);
    EXPECT_NEAR(guide.angle, 1.01f, 1e-6f);
    guide.onSimulation(0.1, 0.1, 0.1);
    EXPECT_NEAR(guide.angle, 1.01f, 1e-6f);
}

TEST(CircleGuide, CircleLiesInThePlaneOfItsNormal) {
    const Vector3 normals[] = {Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, -2, 0.5f), Vector3(1, 0, 0),
                               Vector3(0.3f, 0.4f, -0.8f), Vector3(0, 0, -3)};
    const Vector3 center(1, 2, 3);
    for (const Vector3& n : normals) {
        CircleGuide guide(2, n, nullptr, center, 0, 0);
        const CoordinateFrame f = guide.worldFrame();
        expectNear(f.rotation.getColumn(2), n.direction());
        EXPECT_EQ(f.translation, center);
        for (float a : {0.0f, 1.0f, 2.5f, -2.0f}) {
            guide.angle = a;
            const Vector3 p = guide.position();
            EXPECT_NEAR((p - center).dot(n.direction()), 0, 1e-5f);
            EXPECT_NEAR((p - center).length(), 2, 1e-5f);
        }
    }
    // The normal (0, 0, 1): the identity, the point starts on the x axis.
    CircleGuide flat(2, Vector3(0, 0, 1), nullptr, center, 0, 0);
    EXPECT_EQ(flat.localFrame.rotation, Matrix3::identity());
    EXPECT_EQ(flat.pointOnCircle(), Vector2(2, 0));
    flat.angle = PI_F / 2;
    expectNear(flat.position(), center + Vector3(0, 2, 0));
    // A zero normal leaves the identity.
    CircleGuide zero(1, Vector3(0, 0, 0), nullptr, center, 0, 0);
    EXPECT_EQ(zero.localFrame.rotation, Matrix3::identity());
}

TEST(CircleGuide, CircleMovesWithItsPart) {
    vosk::EntityRef e = new vosk::Entity("carrier", "root", false, false, false);
    const CoordinateFrame partFrame(Matrix3::fromAxisAngle(Vector3(0, 1, 0), PI_F / 2), Vector3(5, 0, 0));
    e->setFrame(partFrame, true);
    CircleGuide guide(1, Vector3(0, 0, 1), e->part("root"), Vector3(0, 1, 0), 0, 0);
    // Local point (1, 1, 0) turned a quarter about y is (0, 1, -1), then moved.
    expectNear(guide.position(), Vector3(5, 1, -1));
    e = nullptr;
    vosk::World::destroyInstance();
}

}  // namespace
