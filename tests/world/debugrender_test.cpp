// The debug view of entities (F8): parts drawn in the colour of their state,
// joints as red markers. Needs a GL context (run under Xvfb).
#include <gtest/gtest.h>

#include "G3D/GCamera.h"
#include "G3D/RenderDevice.h"
#include "../common/gltest.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

class DebugRender : public gltest::GLTest {
protected:
    void SetUp() override {
        gltest::GLTest::SetUp();
        World::destroyInstance();
        world = World::instance();
    }
    void TearDown() override {
        World::destroyInstance();
        gltest::GLTest::TearDown();
    }
    // Draws e's debug view from the origin looking down -z; returns the
    // colour at the centre of the window.
    void draw(const EntityRef& e) {
        rd()->clear();
        GCamera camera;
        rd()->setProjectionAndCameraMatrix(camera);
        e->debugRender(rd());
    }
    AssertRecorder rec;
    World* world = nullptr;
};

}  // namespace

TEST_F(DebugRender, PartsAreColouredByTheirState) {
    struct Case {
        const char* name;
        bool simulated;
        bool asleep;
        Color3 expected;  // blended over black
    };
    const std::vector<Case> cases = {
        {"static", false, false, Color3(0.8f, 0.8f, 0.8f)},
        {"awake", true, false, Color3(0.75f, 0.75f, 0.3f) * 0.6f},
        {"asleep", true, true, Color3(0.5f, 0.5f, 0.68f) * 0.7f},
    };
    for (const Case& c : cases) {
        EntityRef e = makeBox(c.name, c.simulated, Vector3(2, 2, 2));
        world->insertEntity(e, CoordinateFrame(Vector3(0, 0, -8)));
        if (c.asleep) dBodyDisable(e->rootPart->body);
        draw(e);
        EXPECT_TRUE(gltest::pixelNear(rd(), gltest::WINDOW_WIDTH / 2, gltest::WINDOW_HEIGHT / 2, c.expected)) << c.name;
        world->removeEntity(e);
        world->simulate(0.001);
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(DebugRender, JointsAreRedMarkers) {
    // Two boxes far apart with a vertical hinge between them: the marker is
    // a capsule along the hinge axis through the anchor.
    EntityRef e = new Entity("pair", "a", true, true, false);
    e->addGeometry("a", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    e->addPart("b", "", CoordinateFrame(Vector3(6, 0, 0)));
    e->addGeometry("b", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    e->addHingeJoint("h", "a", "b", Vector3::unitY(), Vector3(3, 0, 0), -1, 1, 1, 2);
    e->addSliderJoint("s", "a", "b", Vector3::unitX(), 1, -1, 1, 1);
    world->insertEntity(e, CoordinateFrame(Vector3(-3, 0, -8)));
    draw(e);
    EXPECT_TRUE(gltest::pixelNear(rd(), gltest::WINDOW_WIDTH / 2, gltest::WINDOW_HEIGHT / 2, Color3(1, 0, 0)));
    ASSERT_EQ(1u, rec.traces.size());
    EXPECT_EQ("Not rendering slider axis....implement me.\n", rec.traces[0]);

    // Before insertion there is nothing to draw.
    EntityRef fresh = new Entity("fresh", "a", true, true, false);
    fresh->addPart("b", "", CoordinateFrame(Vector3(1, 0, 0)));
    fresh->addHingeJoint("h", "a", "b", Vector3::unitY(), Vector3::zero(), -1, 1, 1, 2);
    fresh->joint("h")->debugRender(rd());
    EXPECT_TRUE(rec.sawMessage("Can't render a Joint before inserting it into the world."));
}
