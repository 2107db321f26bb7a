// The crawler in the World on a flat plane: it stands, walks forward and
// back on the keyboard, and the computer walks it to its targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "G3D/UserInput.h"
#include "G3D/g3dmath.h"
#include "automatedcrawlercontroller.h"
#include "crawlercharacter.h"
#include "directcrawlercontroller.h"
#include "robotfixture.h"

using namespace G3D;
using robottest::KeyScript;
using robottest::RobotWorldTest;

namespace {

class CrawlerWalk : public RobotWorldTest {
protected:
    CrawlerCharacterRef placeCrawler(const CoordinateFrame& start = CoordinateFrame(Vector3(0, 1.2f, 0))) {
        CrawlerCharacterRef c = CrawlerCharacter::create("crawler");
        world->insertEntity(c, start);
        return c;
    }
    static Vector3 heading(CrawlerCharacter& c) { return c.frame().rotation * Vector3(0, 0, 1); }
};

TEST_F(CrawlerWalk, StandsOnThePlane) {
    CrawlerCharacterRef c = placeCrawler();
    DirectCrawlerController ctl(c);
    frames(120, &ctl);
    ASSERT_TRUE(robottest::allFinite(*c));
    // The body box (0.5 above the body part, 0.15 thick) is well off the ground.
    EXPECT_GT(c->position().y + 0.5f - 0.075f, 0.5f);
    EXPECT_GT((c->frame().rotation * Vector3(0, 1, 0)).y, 0.95f);
    // And it stays put.
    const Vector3 p = c->position();
    frames(60, &ctl);
    EXPECT_LT((c->position() - p).length(), 0.05f);
}

TEST_F(CrawlerWalk, TheKeyScriptsWalkItForwardAndBack) {
    struct Case {
        const char* what;
        KeyScript script;
        float sign;  // +1 forward, -1 back
    } cases[] = {
        {"forward: 'j' and 'm' down, 'k' and 'n' up", {'j', 'm', 'k', 'n'}, 1},
        {"backward: 'h' and ',' down, 'l' and 'b' up", {'h', ',', 'l', 'b'}, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        CrawlerCharacterRef crawler = placeCrawler();
        DirectCrawlerController ctl(crawler);
        frames(60, &ctl);
        const Vector3 start = crawler->position();
        const Vector3 h = heading(*crawler);
        frames(300, &ctl, c.script);
        ASSERT_TRUE(robottest::allFinite(*crawler)) << c.what;
        const float along = (crawler->position() - start).dot(h);
        EXPECT_GT(c.sign * along, 1.5f) << c.what << ": moved " << along;
        EXPECT_GT((crawler->frame().rotation * Vector3(0, 1, 0)).y, 0.9f) << c.what;
        TearDown();
    }
}

TEST_F(CrawlerWalk, TheComputerReachesATargetAheadAndStops) {
    CrawlerCharacterRef c = placeCrawler();
    AutomatedCrawlerController ctl(c);
    frames(30, &ctl);
    const Vector3 target = c->position() + 5 * heading(*c);
    ctl.setTarget(Vector3(target.x, 0, target.z));
    ctl.activate();
    auto flatDistance = [&] {
        const Vector3 d = c->position() - target;
        return std::sqrt(d.x * d.x + d.z * d.z);
    };
    int frame = 0;
    while (frame < 60 * 30 && ctl.direction != AutomatedCrawlerController::STOPPED) {
        frames(1, &ctl);
        ++frame;
    }
    ASSERT_EQ(AutomatedCrawlerController::STOPPED, ctl.direction) << "still " << flatDistance() << " away";
    EXPECT_LT(flatDistance(), 0.5f);
    // Stopped, the legs settle; a crawler that settles outside the stopping
    // distance steps back in, so it stays near the target.
    float farthest = 0;
    for (int i = 0; i < 180; ++i) {
        frames(1, &ctl);
        farthest = std::max(farthest, flatDistance());
    }
    EXPECT_LT(farthest, 0.8f);
}

TEST_F(CrawlerWalk, TheComputerTurnsTowardsATargetToItsSide) {
    for (float side : {1.0f, -1.0f}) {
        SetUp();
        CrawlerCharacterRef c = placeCrawler();
        AutomatedCrawlerController ctl(c);
        frames(30, &ctl);
        const Vector3 left = c->frame().rotation * Vector3(1, 0, 0);
        const Vector3 target = c->position() + 5 * side * left;
        ctl.setTarget(target);
        ctl.activate();
        auto angleToTarget = [&] {
            Vector3 h = heading(*c), t = target - c->position();
            h.y = t.y = 0;
            return std::acos(std::max(-1.0f, std::min(1.0f, h.direction().dot(t.direction()))));
        };
        const float before = angleToTarget();
        frames(60, &ctl);
        EXPECT_LT(angleToTarget(), before - 0.2f) << "side " << side;
        // Then it walks towards the target, which stays within the forward
        // cone (45 degrees) give or take what one gait cycle overshoots.
        float widest = 0;
        for (int i = 0; i < 60 * 4; ++i) {
            frames(1, &ctl);
            if (i > 60) widest = std::max(widest, angleToTarget());
        }
        EXPECT_LT(widest, 0.7854f + 0.25f) << "side " << side;
        EXPECT_LT((target - c->position()).length(), 4.8f) << "side " << side;
        TearDown();
    }
}

}  // namespace
