// The hopper: its body, its root carried with the plate, its sliders in the
// World, and its two controllers' goals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "G3D/Shape.h"
#include "G3D/UserInput.h"
#include "directhoppercontroller.h"
#include "gamewindow.h"
#include "hoppercharacter.h"
#include "robotfixture.h"
#include "robotsettings.h"
#include "segmentedhoppercontroller.h"
#include "vosk/graphicsdata.h"

using namespace G3D;
using robottest::RobotWorldTest;

namespace {

class Hopper : public RobotWorldTest {
protected:
    void SetUp() override {
        RobotWorldTest::SetUp();
        // The base SetUp must run first, since it makes the fresh World and ground. The headless
        // window size set here is what SegmentedHopperController reads later as its window width
        // and height. The hopper is created but not inserted: tests that simulate call place().
        setHeadlessWindowSize(1024, 768);
        hopper = HopperCharacter::create("hopper", hopperSkeletonFile, false, true);
    }
    // The leg tips just touch the plane.
    void place() { world->insertEntity(hopper, CoordinateFrame(Vector3(0, 0.6f, 0))); }
    // Reads the goal stored on the servo, which is not where the slider actually is; use
    // joint(s)->angle(0) for the position.
    float goal(const char* slider) { return hopper->sliderServo(slider)->sliderGoal; }
    void setAllGoals(float g) {
        for (const char* s : HopperCharacter::sliderNames) hopper->sliderServo(s)->setGoal(g);
    }
    // Takes the body's first collision shape's box centre from body space to world space, so the
    // body must have at least one physics shape.
    Vector3 plateCenter() {
        const vosk::Entity::Part* body = hopper->part("body");
        return body->frame().pointToWorldSpace(body->m_physicsArray[0].g3dGeometry->box().center());
    }
    HopperCharacterRef hopper;
};

TEST_F(Hopper, HasAPlateOnABareRootAndFourSlidingLegs) {
    EXPECT_EQ("root", hopper->rootPart->name());
    EXPECT_EQ(0, hopper->rootPart->m_physicsArray.size());
    // Six parts: the bare root, the body and the four legs.
    EXPECT_EQ(6, hopper->parts.size());
    ASSERT_EQ(4, hopper->joints.size());
    ASSERT_EQ(4, hopper->servos.size());
    for (int i = 0; i < 4; ++i) {
        const vosk::Entity::Joint* j = hopper->joint(HopperCharacter::sliderNames[i]);
        ASSERT_NE(nullptr, j);
        EXPECT_EQ(vosk::Entity::Joint::SLIDER, j->jointType);
        EXPECT_EQ("body", j->part1->name());
        EXPECT_EQ(HopperCharacter::legNames[i], j->part2->name());
        // A leg slides through the plate at most its own length.
        EXPECT_EQ(-0.5f, j->loLimit.x);
        EXPECT_EQ(0, j->hiLimit.x);
        const vosk::Entity::SliderServo* s = hopper->sliderServo(HopperCharacter::sliderNames[i]);
        ASSERT_NE(nullptr, s);
        EXPECT_TRUE(s->active);
        EXPECT_EQ(0, s->sliderGoal);
    }
    // Just beyond the plate's corner.
    robottest::expectNear(Vector3(-0.55f, 0, -0.55f), hopper->partFrame("lb").translation, 1e-6f);
    // Any file name or flags make the same hopper.
    HopperCharacterRef other = HopperCharacter::create("other", "nothing.asf", true, false);
    EXPECT_EQ(hopper->parts.size(), other->parts.size());
}

TEST_F(Hopper, ThePlateLiesOnTheLegsAndIsDrawnWhereItCollides) {
    const vosk::Entity::Part* body = hopper->part("body");
    ASSERT_EQ(1, body->m_graphicsArray.size());
    const Box& box = body->m_physicsArray[0].g3dGeometry->box();
    // Centred on the legs' tops (their parts' origins).
    Vector3 legTops = Vector3::zero();
    // Dividing each leg origin by 4 before adding gives the mean of the four leg tops.
    for (const char* leg : HopperCharacter::legNames) legTops += hopper->partFrame(leg).translation / 4;
    // Subtracting the body's translation gives the offset the box centre is stored at in the body
    // part's frame.
    robottest::expectNear(legTops - hopper->partFrame("body").translation, box.center(), 1e-6f);
    // The extent is the full size, not half: a plate 1 wide, 0.1 thick and 1 deep.
    robottest::expectNear(Vector3(1, 0.1f, 1), box.extent(), 1e-6f);
    const vosk::GraphicsData& g = *body->m_graphicsArray[0];
    // The drawn model's first part, placed by the graphics offset and then its own cframe, must
    // land on the collision box centre.
    robottest::expectNear(box.center(), (g.offset * g.model->partArray[0].cframe).translation, 1e-6f);
}

TEST_F(Hopper, StepsForTwoSecondsWithItsRootKeptAtThePlate) {
    place();
    // 8 rounds of 15 frames of 1/60 s each make 120 frames, which is two seconds.
    for (int i = 0; i < 8; ++i) {
        frames(15);
        ASSERT_TRUE(robottest::allFinite(*hopper)) << "frame " << frameCount;
        EXPECT_GT(plateCenter().y, 0);
        // The root follows the plate upright, so a camera following the robot
        // does too.
        robottest::expectNear(hopper->partFrame("body").translation - Vector3(0, 1, 0), hopper->position(), 1e-4f);
        robottest::expectNear(Vector3(0, 1, 0), hopper->frame().rotation * Vector3(0, 1, 0), 1e-5f);
    }
}

TEST_F(Hopper, SliderGoalsMoveThePlateAgainstItsLegs) {
    place();
    frames(10);
    auto plateOverLeg = [&] {
        const CoordinateFrame& body = hopper->partFrame("body");
        const Vector3 up = body.rotation * Vector3(0, 1, 0);
        // Height of the body origin above the rf leg's origin, measured along the plate's own up
        // axis, so tilting does not count as sliding.
        return (body.translation - hopper->partFrame("rf").translation).dot(up);
    };
    const float before = plateOverLeg();
    const float low = RobotSettings::hopperSliderLow;
    setAllGoals(low);
    frames(60);
    ASSERT_TRUE(robottest::allFinite(*hopper));
    // For a slider, angle(0) is its position; after 60 frames each slider must be within 0.05 of
    // the low goal.
    for (const char* s : HopperCharacter::sliderNames) EXPECT_NEAR(low, hopper->joint(s)->angle(0), 0.05) << s;
    // low is negative, so -low is how far the plate should have moved along its legs.
    EXPECT_NEAR(-low, std::abs(plateOverLeg() - before), 0.1f);
    setAllGoals(0);
    frames(60);
    EXPECT_NEAR(before, plateOverLeg(), 0.15f);
}

TEST_F(Hopper, EachKeySetsItsLegsGoalClampedToTheSlider) {
    struct Case {
        int key;
        const char* slider;
        float goal;
    } cases[] = {
        {'h', "bodylf", 0}, {'j', "bodyrf", 0}, {'b', "bodyrb", 0}, {'n', "bodylb", 0},
        {'g', "bodylf", -0.5f}, {'v', "bodylb", -0.5f}, {'k', "bodyrf", -0.5f}, {'m', "bodyrb", -0.5f},
    };
    DirectHopperController ctl(hopper);
    UserInput ui;
    for (const Case& c : cases) {
        // Every goal starts at -0.25, a value no key sets, so a change made by a key is visible.
        setAllGoals(-0.25f);
        ui.beginEvents();
        ui.pressKey(c.key);
        ui.endEvents();
        ctl.onUserInput(ui);
        for (const char* s : HopperCharacter::sliderNames) {
            EXPECT_EQ(std::string(s) == c.slider ? c.goal : -0.25f, goal(s)) << char(c.key) << " " << s;
        }
        // Held, it does nothing more.
        setAllGoals(-0.25f);
        ui.beginEvents();
        ui.endEvents();
        ctl.onUserInput(ui);
        EXPECT_EQ(-0.25f, goal(c.slider));
        // The key is released so that the next case's press is a new event.
        ui.beginEvents();
        ui.releaseKey(c.key);
        ui.endEvents();
    }
    // 'g' is tested after 'h'.
    ui.beginEvents();
    ui.pressKey('h');
    // Both keys are pressed in the same frame, and 'g' wins: bodylf ends at -0.5, not 0.
    ui.pressKey('g');
    ui.endEvents();
    ctl.onUserInput(ui);
    EXPECT_EQ(-0.5f, goal("bodylf"));
}

// At the top-left corner with 'h', rf gets 1 - 1024/768 = -0.333 and rb goes past the limit and
// stays at -0.5. The bottom-right corner mirrors this onto lf and lb. With 'g' every goal is 0,
// and with no key every goal is left at -0.25.
TEST_F(Hopper, TheMouseSetsGoalsFromTheCornerDistances) {
    struct Case {
        const char* what;
        Vector2 mouse;
        std::vector<int> keys;
        float lf, rf, lb, rb;
    } cases[] = {
        // 1 - 1280/768 is clamped to the sliders' low limit -0.5.
        {"'h' at the top-left corner", Vector2(0, 0), {'h'}, 0, 1 - 1024.0f / 768, 0, -0.5f},
        {"'h' at the bottom-right corner", Vector2(1024, 768), {'h'}, -0.5f, 0, 1 - 1024.0f / 768, 0},
        {"'g' anywhere", Vector2(300, 200), {'g'}, 0, 0, 0, 0},
        {"'g' and 'h' together: only 'g'", Vector2(0, 0), {'g', 'h'}, 0, 0, 0, 0},
        {"no key", Vector2(0, 0), {}, -0.25f, -0.25f, -0.25f, -0.25f},
    };
    SegmentedHopperController ctl(hopper);
    EXPECT_EQ(1024, ctl.windowWidth);
    EXPECT_EQ(768, ctl.windowHeight);
    UserInput ui;
    for (const Case& c : cases) {
        setAllGoals(-0.25f);
        ui.beginEvents();
        ui.setMouseXY(c.mouse);
        for (int k : c.keys) ui.pressKey(k);
        ui.endEvents();
        ctl.onUserInput(ui);
        EXPECT_NEAR(c.lf, goal("bodylf"), 1e-5) << c.what;
        EXPECT_NEAR(c.rf, goal("bodyrf"), 1e-5) << c.what;
        EXPECT_NEAR(c.lb, goal("bodylb"), 1e-5) << c.what;
        EXPECT_NEAR(c.rb, goal("bodyrb"), 1e-5) << c.what;
        ui.beginEvents();
        for (int k : c.keys) ui.releaseKey(k);
        ui.endEvents();
    }
}

// The legs slide at most their own length through the plate, and that is
// enough to hop: all retracted, then all extended at once, the feet leave
// the ground.
TEST_F(Hopper, ExtendingAllRetractedLegsAtOnceMakesItHop) {
    place();
    frames(30);
    // One second with every leg retracted, then every goal is set to fully extended at once.
    setAllGoals(RobotSettings::hopperSliderLow);
    frames(60);
    setAllGoals(RobotSettings::hopperSliderHigh);
    // A leg part's origin is its top, so the foot lies one leg length plus twice the radius below
    // it.
    const float footBelowTop = RobotSettings::hopperLegLength + 2 * RobotSettings::hopperLegRadius;
    float highestFeet = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        float lowestFoot = G3D::inf();
        for (const char* leg : HopperCharacter::legNames) {
            lowestFoot = std::min(lowestFoot, hopper->partFrame(leg).translation.y - footBelowTop);
        }
        // The lowest foot in each frame is the height every foot has cleared; the maximum over 120
        // frames is the best hop, which must exceed 0.5.
        highestFeet = std::max(highestFeet, lowestFoot);
    }
    ASSERT_TRUE(robottest::allFinite(*hopper));
    EXPECT_GT(highestFeet, 0.5f);
}

}  // namespace
