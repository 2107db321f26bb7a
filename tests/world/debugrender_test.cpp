// The debug view of entities (F8): parts drawn in the colour of their state,
// joints as red markers. Needs a GL context (run under Xvfb).
#include <gtest/gtest.h>

#include <algorithm>

#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/RenderDevice.h"
#include "../common/gltest.h"
#include "vosk/odehelper.h"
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

namespace {

// Screen cells of the space test (three columns, two rows), with the camera
// at the origin looking down -z and the geoms 10 units away.
enum Cell { TOP_LEFT, TOP_MIDDLE, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_MIDDLE, BOTTOM_RIGHT, CELLS };
const int COLUMNS = 3;
int column(Cell c) { return c % COLUMNS; }
int row(Cell c) { return c / COLUMNS; }
Vector3 cellCentre(Cell c) { return Vector3((column(c) - 1) * 3.85f, row(c) == 0 ? 2.5f : -2.5f, -10); }

// Pixels of cell c of shot whose hue is that of colour (the pixel divided by
// its brightest channel, so blending over black and overlapping lines do not
// matter).
int huePixels(const GImage& shot, Cell c, const Color4& colour) {
    const int w = shot.width() / COLUMNS, h = shot.height() / 2;
    const int x0 = column(c) * w, y0 = row(c) * h;
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const uint8* p = shot.byte() + 3 * (y * shot.width() + x);
            const float top = std::max(p[0], std::max(p[1], p[2])) / 255.0f;
            if (top < 0.1f) continue;
            const Color3 hue(p[0] / 255.0f / top, p[1] / 255.0f / top, p[2] / 255.0f / top);
            const Color3 d = hue - colour.rgb();
            if (d.r * d.r + d.g * d.g + d.b * d.b < 0.04f) ++n;
        }
    }
    return n;
}

// A square of side 1.5 about the origin in the xy plane, as two triangles.
const float squareVertices[4][3] = {{-0.75f, -0.75f, 0}, {0.75f, -0.75f, 0}, {0.75f, 0.75f, 0}, {-0.75f, 0.75f, 0}};
const dTriIndex squareTriangles[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// The geom transform calls are deprecated in ODE 0.16 but still work.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST_F(DebugRender, SpaceDrawsEachGeomClassInItsColourAndTransformedGeomsWhereTheyAre) {
    dSpaceID space = dSimpleSpaceCreate(0);
    const auto place = [](dGeomID g, const Vector3& at) { setGeomPosition(g, at); };
    place(dCreateBox(space, 1.5, 1.5, 1.5), cellCentre(TOP_LEFT));
    place(dCreateCapsule(space, 0.5, 1.5), cellCentre(BOTTOM_LEFT));
    place(dCreateCylinder(space, 0.7, 1.5), cellCentre(BOTTOM_RIGHT));
    // The sphere hangs in a transform placed in the top left cell and is
    // moved by it into the top right one.
    dGeomID transform = dCreateGeomTransform(space);
    dGeomID sphere = dCreateSphere(0, 0.8);
    dGeomTransformSetGeom(transform, sphere);
    dGeomTransformSetCleanup(transform, 1);
    place(transform, cellCentre(TOP_LEFT) + Vector3(0, 0, -2));
    place(sphere, cellCentre(TOP_RIGHT) - cellCentre(TOP_LEFT));
    // The mesh's vertices lie about the origin: the geom's place moves them.
    dTriMeshDataID meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(meshData, squareVertices, sizeof(squareVertices[0]), 4, squareTriangles, 6,
                                3 * sizeof(dTriIndex));
    place(dCreateTriMesh(space, meshData, nullptr, nullptr, nullptr), cellCentre(TOP_MIDDLE));
    dGeomID ray = dCreateRay(space, 2);
    const Vector3 rayStart = cellCentre(BOTTOM_MIDDLE) - Vector3(1, 0, 0);
    dGeomRaySet(ray, rayStart.x, rayStart.y, rayStart.z, 1, 0, 0);
    // Planes are never drawn: this one would cover the whole view.
    dCreatePlane(space, 0, 0, 1, -20);

    rd()->clear();
    rd()->setProjectionAndCameraMatrix(GCamera());
    debugDrawSpace(rd(), space);
    const GImage shot = gltest::screenshot(rd());

    const struct {
        int geomClass;
        Cell where;
    } expected[] = {{dBoxClass, TOP_LEFT},       {dTriMeshClass, TOP_MIDDLE}, {dSphereClass, TOP_RIGHT},
                    {dCapsuleClass, BOTTOM_LEFT}, {dRayClass, BOTTOM_MIDDLE}, {dCylinderClass, BOTTOM_RIGHT}};
    for (const auto& e : expected) {
        const Color4 colour = debugDrawColor(e.geomClass);
        ASSERT_GT(colour.a, 0) << e.geomClass;
        ASSERT_LT(colour.a, 1) << e.geomClass << ": translucent";
        for (int c = 0; c < CELLS; ++c) {
            const int n = huePixels(shot, Cell(c), colour);
            if (c == e.where) {
                EXPECT_GT(n, 20) << "class " << e.geomClass << " missing from cell " << c;
            } else {
                EXPECT_EQ(n, 0) << "class " << e.geomClass << " drawn in cell " << c;
            }
        }
    }
    // Wire frames only: the middle of the square mesh stays black.
    const int middleX = gltest::WINDOW_WIDTH / 2, middleY = gltest::WINDOW_HEIGHT / 4;
    EXPECT_TRUE(gltest::pixelNear(rd(), middleX, middleY, Color3::black()));
    EXPECT_TRUE(rec.failures.empty());
    dSpaceDestroy(space);
    dGeomTriMeshDataDestroy(meshData);
}
#pragma GCC diagnostic pop
