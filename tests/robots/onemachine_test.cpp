// Every robot is one machine: standing in the World, each rotational joint's
// anchor lies on both parts it joins, the two parts of a slider touch, and
// each part is drawn exactly where it collides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "G3D/AABox.h"
#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Cylinder.h"
#include "G3D/Shape.h"
#include "asfcharacter.h"
#include "crawlercharacter.h"
#include "hoppercharacter.h"
#include "humanoidcharacter.h"
#include "robotfixture.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/graphicsdata.h"
#include "vosk/humanoid.h"
#include "wheeledcharacter.h"

using namespace G3D;
using robottest::RobotWorldTest;
using vosk::Entity;

namespace {

// How far a joint's anchor may lie from a part's collision shapes, and the
// widest gap between a slider's two parts (world units).
const float kOnPart = 0.05f;
// How far the drawn model's bounds may differ from the collision shapes'.
const float kDrawnBounds = 0.02f;

float distanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float len2 = ab.squaredLength();
    const float t = len2 > 0 ? std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / len2)) : 0;
    return (p - (a + t * ab)).length();
}

// Distance from p to the solid shape (0 inside), all in one frame.
float distanceToShape(const Vector3& p, const Shape& s) {
    switch (s.type()) {
    case Shape::BOX: {
        const CoordinateFrame f = s.box().localFrame();
        const Vector3 q = f.pointToObjectSpace(p);
        const Vector3 h = s.box().extent() / 2;
        const Vector3 out(std::max(0.0f, std::fabs(q.x) - h.x), std::max(0.0f, std::fabs(q.y) - h.y),
                          std::max(0.0f, std::fabs(q.z) - h.z));
        return out.length();
    }
    case Shape::CAPSULE: {
        const Capsule& c = s.capsule();
        return std::max(0.0f, distanceToSegment(p, c.getPoint1(), c.getPoint2()) - c.radius());
    }
    case Shape::CYLINDER: {
        const Cylinder& c = s.cylinder();
        const Vector3 axis = c.axis();
        const float along = (p - c.getPoint1()).dot(axis);
        const float radial = (p - c.getPoint1() - along * axis).length();
        const float beyond = std::max(0.0f, std::max(-along, along - c.height()));
        return Vector2(std::max(0.0f, radial - c.radius()), beyond).length();
    }
    case Shape::SPHERE:
        return std::max(0.0f, (p - s.sphere().center).length() - s.sphere().radius);
    default:
        ADD_FAILURE() << "no distance to shape type " << int(s.type());
        return 0;
    }
}

// Distance from the world point p to the nearest collision shape of part.
float distanceToPart(const Entity::Part& part, const Vector3& p) {
    const Vector3 local = part.frame().pointToObjectSpace(p);
    float d = inf();
    for (int i = 0; i < part.m_physicsArray.size(); ++i) {
        d = std::min(d, distanceToShape(local, *part.m_physicsArray[i].g3dGeometry));
    }
    return d;
}

// The gap between the shapes of two parts, one of which is made of
// capsules: the capsules' axes sampled finely against the other part.
float gapBetween(const Entity::Part& a, const Entity::Part& b) {
    float gap = inf();
    for (const Entity::Part* p : {&a, &b}) {
        const Entity::Part& other = p == &a ? b : a;
        for (int i = 0; i < p->m_physicsArray.size(); ++i) {
            const Shape& s = *p->m_physicsArray[i].g3dGeometry;
            if (s.type() != Shape::CAPSULE) continue;
            const Capsule& c = s.capsule();
            for (int k = 0; k <= 200; ++k) {
                const Vector3 q = c.getPoint1() + (c.getPoint2() - c.getPoint1()) * (k / 200.0f);
                gap = std::min(gap, distanceToPart(other, p->frame().pointToWorldSpace(q)) - c.radius());
            }
        }
    }
    EXPECT_TRUE(std::isfinite(gap)) << "neither " << a.name() << " nor " << b.name() << " is made of capsules";
    return std::max(0.0f, gap);
}

// Bounds of the collision shapes of part, in the part's frame.
AABox shapeBounds(const Entity::Part& part) {
    Vector3 lo(inf(), inf(), inf()), hi = -lo;
    auto add = [&](const Vector3& p) {
        lo = lo.min(p);
        hi = hi.max(p);
    };
    for (int i = 0; i < part.m_physicsArray.size(); ++i) {
        const Shape& s = *part.m_physicsArray[i].g3dGeometry;
        switch (s.type()) {
        case Shape::BOX:
            for (int c = 0; c < 8; ++c) add(s.box().getCorner(c));
            break;
        case Shape::CAPSULE: {
            const Vector3 r = Vector3(1, 1, 1) * s.capsule().radius();
            for (const Vector3& e : {s.capsule().getPoint1(), s.capsule().getPoint2()}) {
                add(e - r);
                add(e + r);
            }
            break;
        }
        case Shape::CYLINDER: {
            const Vector3 a = s.cylinder().axis();
            const float r = s.cylinder().radius();
            const Vector3 disc(r * std::sqrt(std::max(0.0f, 1 - a.x * a.x)),
                               r * std::sqrt(std::max(0.0f, 1 - a.y * a.y)),
                               r * std::sqrt(std::max(0.0f, 1 - a.z * a.z)));
            for (const Vector3& e : {s.cylinder().getPoint1(), s.cylinder().getPoint2()}) {
                add(e - disc);
                add(e + disc);
            }
            break;
        }
        case Shape::SPHERE: {
            const Vector3 r = Vector3(1, 1, 1) * s.sphere().radius;
            add(s.sphere().center - r);
            add(s.sphere().center + r);
            break;
        }
        default:
            ADD_FAILURE() << "no bounds of shape type " << int(s.type());
        }
    }
    return AABox(lo, hi);
}

// Bounds of everything drawn for part, in the part's frame.
AABox drawnBounds(const Entity::Part& part) {
    Vector3 lo(inf(), inf(), inf()), hi = -lo;
    for (int g = 0; g < part.m_graphicsArray.size(); ++g) {
        const vosk::GraphicsData& data = *part.m_graphicsArray[g];
        for (int m = 0; m < data.model->partArray.size(); ++m) {
            const ArticulatedModel::Part& mp = data.model->partArray[m];
            const CoordinateFrame f = data.offset * mp.cframe;
            for (int v = 0; v < mp.geometry.vertexArray.size(); ++v) {
                const Vector3 p = f.pointToWorldSpace(mp.geometry.vertexArray[v]);
                lo = lo.min(p);
                hi = hi.max(p);
            }
        }
    }
    return AABox(lo, hi);
}

// The world anchors of a rotational joint on its first and second body.
std::vector<Vector3> anchors(const Entity::Joint& j) {
    dVector3 a1, a2;
    switch (j.jointType) {
    case Entity::Joint::BALL:
        dJointGetBallAnchor(j.ID, a1);
        dJointGetBallAnchor2(j.ID, a2);
        break;
    case Entity::Joint::HINGE:
        dJointGetHingeAnchor(j.ID, a1);
        dJointGetHingeAnchor2(j.ID, a2);
        break;
    case Entity::Joint::UNIVERSAL:
        dJointGetUniversalAnchor(j.ID, a1);
        dJointGetUniversalAnchor2(j.ID, a2);
        break;
    default:
        return {};
    }
    return {Vector3(float(a1[0]), float(a1[1]), float(a1[2])), Vector3(float(a2[0]), float(a2[1]), float(a2[2]))};
}

// The lowest point of the robot's collision shapes as built (root frame).
float lowestPoint(Entity& robot) {
    float lowest = inf();
    for (int i = 0; i < robot.parts.size(); ++i) {
        const Entity::Part& part = *robot.parts[i];
        if (part.m_physicsArray.size() == 0) continue;
        const AABox b = shapeBounds(part);
        const CoordinateFrame f = robot.partFrame(part.name());
        for (int c = 0; c < 8; ++c) {
            const Vector3 corner((c & 1) ? b.high().x : b.low().x, (c & 2) ? b.high().y : b.low().y,
                                 (c & 4) ? b.high().z : b.low().z);
            lowest = std::min(lowest, f.pointToWorldSpace(corner).y);
        }
    }
    return lowest;
}

struct RobotCase {
    const char* what;
    std::function<vosk::EntityRef()> make;
};

const std::vector<RobotCase>& robots() {
    static const std::vector<RobotCase> cases = {
        {"crawler", [] { return vosk::EntityRef(CrawlerCharacter::create("crawler")); }},
        {"hopper", [] { return vosk::EntityRef(HopperCharacter::create("hopper", hopperSkeletonFile, true, true)); }},
        {"wheeled robot", [] { return vosk::EntityRef(WheeledCharacter::create("wheeled")); }},
        {"motion-capture humanoid", [] { return vosk::EntityRef(vosk::Humanoid::create("mocap", "robots/biped.bvh", true)); }},
        {"skeleton-file character",
         [] { return vosk::EntityRef(HumanoidCharacter::create("player", "mocap/archery.bvh", true, false)); }},
    };
    return cases;
}

class OneMachine : public RobotWorldTest {};

TEST_F(OneMachine, EveryJointHoldsItsPartsTogetherAndEveryPartIsDrawnWhereItCollides) {
    for (const RobotCase& c : robots()) {
        SetUp();
        rec.traces.clear();
        vosk::EntityRef robot = c.make();
        // Just above the ground, then one second standing (or falling) there.
        world->insertEntity(robot, CoordinateFrame(Vector3(0, 0.02f - lowestPoint(*robot), 0)));
        // Built without a word from ODE.
        for (const std::string& t : rec.traces) EXPECT_EQ(std::string::npos, t.find("ODE")) << c.what << ": " << t;
        frames(60);
        ASSERT_TRUE(robottest::allFinite(*robot)) << c.what;

        for (int i = 0; i < robot->joints.size(); ++i) {
            const Entity::Joint& j = *robot->joints[i];
            ASSERT_NE(nullptr, j.part1) << c.what << " " << j.name;
            ASSERT_NE(nullptr, j.part2) << c.what << " " << j.name;
            if (j.jointType == Entity::Joint::SLIDER) {
                EXPECT_LE(gapBetween(*j.part1, *j.part2), kOnPart) << c.what << " slider " << j.name;
                continue;
            }
            for (const Vector3& a : anchors(j)) {
                EXPECT_LE(distanceToPart(*j.part1, a), kOnPart)
                    << c.what << " " << j.name << ": anchor off " << j.part1->name();
                EXPECT_LE(distanceToPart(*j.part2, a), kOnPart)
                    << c.what << " " << j.name << ": anchor off " << j.part2->name();
            }
        }

        for (int i = 0; i < robot->parts.size(); ++i) {
            const Entity::Part& part = *robot->parts[i];
            if (part.m_graphicsArray.size() == 0) continue;
            ASSERT_GT(part.m_physicsArray.size(), 0) << c.what << " " << part.name() << " is drawn but never collides";
            const AABox drawn = drawnBounds(part);
            const AABox shape = shapeBounds(part);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(shape.low()[k], drawn.low()[k], kDrawnBounds) << c.what << " " << part.name() << " axis " << k;
                EXPECT_NEAR(shape.high()[k], drawn.high()[k], kDrawnBounds) << c.what << " " << part.name() << " axis " << k;
            }
        }
        robot = nullptr;
        TearDown();
    }
}

}  // namespace
