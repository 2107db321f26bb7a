// The robots' base: the limb builder and the position.
#include <gtest/gtest.h>

#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "character.h"
#include "robotfixture.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/graphicsdata.h"

using namespace G3D;
using robottest::RobotWorldTest;

namespace {

// A character with a box root and whatever limbs the test adds.
class LimbCharacter : public Character {
public:
    // The root part is named "body" and holds one box 1 wide, 0.2 tall and 1 deep, centred on the
    // part origin.
    LimbCharacter() : Character("limbs", "body") {
        addGeometry("body", new BoxShape(Box(Vector3(-0.5f, -0.1f, -0.5f), Vector3(0.5f, 0.1f, 0.5f))), 1000);
    }
};

class CharacterBase : public RobotWorldTest {};

TEST_F(CharacterBase, ASegmentIsACapsuleHangingFromThePartOriginAndDrawnAsOne) {
    G3D::ReferenceCountedPointer<LimbCharacter> c = new LimbCharacter();
    const CoordinateFrame parentFrame(Vector3(0, 0.5f, 0));
    const CoordinateFrame rel(Vector3(0.31f, -0.5f, 0.44f));
    // The radius argument is 0.03, yet the assertions below expect a capsule radius of 0.06, so
    // the collision radius comes out at twice the value passed.
    c->addSegment("leg", "body", parentFrame, rel, SuperShader::Material(), 0.03f, 0.25f);

    vosk::Entity::Part* leg = c->part("leg");
    ASSERT_NE(nullptr, leg);
    EXPECT_EQ(c->rootPart, leg->parent);
    ASSERT_EQ(1, leg->m_physicsArray.size());
    const Shape& shape = *leg->m_physicsArray[0].g3dGeometry;
    ASSERT_EQ(Shape::CAPSULE, shape.type());
    const Capsule& cap = shape.capsule();
    // The capsule hangs straight down from the leg's own origin: point 1 is the origin and point 2
    // is 0.25 below it, whatever the parent and relative frames are.
    robottest::expectNear(Vector3(0, 0, 0), cap.getPoint1(), 1e-6f);
    robottest::expectNear(Vector3(0, -0.25f, 0), cap.getPoint2(), 1e-6f);
    EXPECT_FLOAT_EQ(0.06f, cap.radius());
    // The mass is the capsule volume times 1000, with the same factor the root's box was given.
    EXPECT_NEAR(cap.volume() * 1000, leg->m_physicsArray[0].mass, 1e-3);

    // The drawn capsule spans the same segment with the same radius and
    // rounded ends.
    ASSERT_EQ(1, leg->m_graphicsArray.size());
    // Only the first part of the drawn model is checked; its vertex bounds must match the physics
    // capsule.
    const ArticulatedModel::Part& mp = leg->m_graphicsArray[0]->model->partArray[0];
    ASSERT_GT(mp.geometry.vertexArray.size(), 0);
    Vector3 lo = mp.geometry.vertexArray[0], hi = lo;
    for (int i = 0; i < mp.geometry.vertexArray.size(); ++i) {
        lo = lo.min(mp.geometry.vertexArray[i]);
        hi = hi.max(mp.geometry.vertexArray[i]);
    }
    // The segment runs from y = 0 to y = -0.25 and each end is rounded by 0.06, so y spans -0.31
    // to 0.06 and x and z span ±0.06.
    robottest::expectNear(Vector3(-0.06f, -0.31f, -0.06f), lo, 1e-4f);
    robottest::expectNear(Vector3(0.06f, 0.06f, 0.06f), hi, 1e-4f);
    // The part frame carries only the relative translation; the parent frame's 0.5 offset does not
    // show in it.
    robottest::expectNear(rel.translation, c->partFrame("leg").translation, 1e-6f);
}

TEST_F(CharacterBase, PositionIsTheRootsTranslationAndFollowsTheSimulation) {
    G3D::ReferenceCountedPointer<LimbCharacter> c = new LimbCharacter();
    // Inserted at (1, 3, 2), the position matches the insertion point before any step.
    world->insertEntity(c, CoordinateFrame(Vector3(1, 3, 2)));
    robottest::expectNear(Vector3(1, 3, 2), c->position(), 1e-6f);
    // Thirty simulated frames must lower the character by more than 0.1.
    frames(30);
    EXPECT_LT(c->position().y, 3 - 0.1f);
    // The tolerance is zero: position() must equal the root part's translation exactly.
    robottest::expectNear(c->rootPart->frame().translation, c->position(), 0);
}

}  // namespace
