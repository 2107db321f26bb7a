// Every robot is one machine. Standing in the World, every two parts joined by
// a joint touch (their collision shapes at most kTouching apart), every joint
// anchor lies inside or on one of the two parts it joins, and every part is
// drawn exactly where it collides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "G3D/Box.h"
#include "G3D/Shape.h"
#include "crawlercharacter.h"
#include "hoppercharacter.h"
#include "humanoidcharacter.h"
#include "robotfixture.h"
#include "shapedistance.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/graphicsdata.h"
#include "vosk/humanoid.h"
#include "wheeledcharacter.h"

using namespace G3D;
using robottest::RobotWorldTest;
using robottest::SolidShape;
using vosk::Entity;

namespace {

// The widest gap between two jointed parts that still counts as touching
// (world units).
const double kTouching = 0.02;
// How far from a shape a point still lies on it: float rounding of the drawn
// vertices, and the joints' own error in ODE after a second of standing.
const double kOn = 1e-3;
// How far the drawn bounds may fall short of the shapes': a drawn capsule is
// a polyhedron of 16 sides with 4 rings per rounded end, whose vertices miss
// the round shape's extreme points along a slanted axis by up to
// r (1 - cos 22.5 degrees), 0.006 for the bones' radius 0.08.
const double kFacets = 0.01;

// The part's collision shapes placed at frame (its world frame, or the
// identity for part space).
std::vector<SolidShape> solids(const Entity::Part& part, const CoordinateFrame& frame) {
    std::vector<SolidShape> out;
    for (int i = 0; i < part.m_physicsArray.size(); ++i) out.emplace_back(*part.m_physicsArray[i].g3dGeometry, frame);
    return out;
}

double distance(const std::vector<SolidShape>& a, const std::vector<SolidShape>& b) {
    double d = INFINITY;
    for (const SolidShape& x : a) {
        for (const SolidShape& y : b) d = std::min(d, robottest::distanceBetween(x, y));
    }
    return d;
}

double distanceToPart(const Entity::Part& part, const Vector3& p) {
    return distance(solids(part, part.frame()), {SolidShape(p)});
}

// The world anchors ODE keeps on the first and on the second body of a
// rotational joint; none for sliders.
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

// Every vertex drawn for part, in the part's frame.
std::vector<Vector3> drawnVertices(const Entity::Part& part) {
    std::vector<Vector3> out;
    for (int g = 0; g < part.m_graphicsArray.size(); ++g) {
        const vosk::GraphicsData& data = *part.m_graphicsArray[g];
        for (int m = 0; m < data.model->partArray.size(); ++m) {
            const ArticulatedModel::Part& mp = data.model->partArray[m];
            const CoordinateFrame f = data.offset * mp.cframe;
            for (int v = 0; v < mp.geometry.vertexArray.size(); ++v) {
                out.push_back(f.pointToWorldSpace(mp.geometry.vertexArray[v]));
            }
        }
    }
    return out;
}

// Adds one fault line made of the parts given, numbers to three digits.
template <class... Parts>
void addFault(std::vector<std::string>& faults, const Parts&... parts) {
    std::ostringstream out;
    out << std::setprecision(3);
    (out << ... << parts);
    faults.push_back(out.str());
}

// Why a joint does not hold its two parts together, if it does not.
void jointFaults(const Entity::Joint& j, std::vector<std::string>& faults) {
    if (!j.part1 || !j.part2) {
        addFault(faults, j.name, ": holds a part to the static world");
        return;
    }
    const double gap = distance(solids(*j.part1, j.part1->frame()), solids(*j.part2, j.part2->frame()));
    if (gap > kTouching) addFault(faults, j.name, ": ", j.part1->name(), " and ", j.part2->name(), " ", gap, " apart");
    for (const Vector3& a : anchors(j)) {
        const double off = std::min(distanceToPart(*j.part1, a), distanceToPart(*j.part2, a));
        if (off > kOn) addFault(faults, j.name, ": anchor ", off, " off both parts");
    }
}

// Why part is not drawn exactly where it collides, if it is not: a drawn
// vertex off its shapes, or drawn bounds that fall short of the shapes'.
void drawingFaults(const Entity::Part& part, std::vector<std::string>& faults) {
    const std::vector<Vector3> vertices = drawnVertices(part);
    if (vertices.empty()) return;
    const std::vector<SolidShape> shapes = solids(part, CoordinateFrame());
    if (shapes.empty()) {
        addFault(faults, part.name(), ": drawn but never collides");
        return;
    }
    double farthest = 0;
    for (const Vector3& v : vertices) farthest = std::max(farthest, distance(shapes, {SolidShape(v)}));
    if (farthest > kOn) addFault(faults, part.name(), ": drawn ", farthest, " off its shapes");
    for (const Vector3& u : {Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0),
                             Vector3(0, 0, 1), Vector3(0, 0, -1)}) {
        double drawnReach = -INFINITY, shapeReach = -INFINITY;
        for (const Vector3& v : vertices) drawnReach = std::max(drawnReach, double(v.dot(u)));
        for (const SolidShape& s : shapes) shapeReach = std::max(shapeReach, s.reach(u));
        if (shapeReach - drawnReach > kFacets) {
            addFault(faults, part.name(), ": drawn ", shapeReach - drawnReach, " short along ", u.toString());
        }
    }
}

// What keeps the inserted robot from being one machine, one line per fault;
// none when it holds together.
std::vector<std::string> faults(const Entity& robot) {
    std::vector<std::string> found;
    for (int i = 0; i < robot.joints.size(); ++i) jointFaults(*robot.joints[i], found);
    for (int i = 0; i < robot.parts.size(); ++i) drawingFaults(*robot.parts[i], found);
    return found;
}

std::string lines(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += "\n  " + f;
    return s;
}

// The lowest point of the robot's collision shapes as built (root frame).
float lowestPoint(Entity& robot) {
    double lowest = INFINITY;
    for (int i = 0; i < robot.parts.size(); ++i) {
        for (const SolidShape& s : solids(*robot.parts[i], robot.partFrame(robot.parts[i]->name()))) {
            lowest = std::min(lowest, -s.reach(Vector3(0, -1, 0)));
        }
    }
    return float(lowest);
}

struct RobotCase {
    const char* what;
    std::function<vosk::EntityRef()> make;
};

class OneMachine : public RobotWorldTest {};

TEST_F(OneMachine, EveryRobotHoldsTogetherAndIsDrawnWhereItCollides) {
    const RobotCase robots[] = {
        {"crawler", [] { return vosk::EntityRef(CrawlerCharacter::create("crawler")); }},
        {"hopper", [] { return vosk::EntityRef(HopperCharacter::create("hopper", hopperSkeletonFile, true, true)); }},
        {"wheeled robot", [] { return vosk::EntityRef(WheeledCharacter::create("wheeled")); }},
        {"motion-capture humanoid", [] { return vosk::EntityRef(vosk::Humanoid::create("mocap", "robots/biped.bvh", true)); }},
        {"skeleton-file character",
         [] { return vosk::EntityRef(HumanoidCharacter::create("player", "mocap/archery.bvh", true, false)); }},
    };
    for (const RobotCase& c : robots) {
        SetUp();
        rec.traces.clear();
        vosk::EntityRef robot = c.make();
        // Just above the ground, then one second standing (or falling) there.
        world->insertEntity(robot, CoordinateFrame(Vector3(0, 0.02f - lowestPoint(*robot), 0)));
        // Built without a word from ODE.
        for (const std::string& t : rec.traces) EXPECT_EQ(std::string::npos, t.find("ODE")) << c.what << ": " << t;
        std::vector<std::string> found = faults(*robot);
        EXPECT_TRUE(found.empty()) << c.what << " as built:" << lines(found);
        frames(60);
        ASSERT_TRUE(robottest::allFinite(*robot)) << c.what;
        found = faults(*robot);
        EXPECT_TRUE(found.empty()) << c.what << " after a second:" << lines(found);
        robot = nullptr;
        TearDown();
    }
}

// Two boxes of side 0.2 side by side along x, hinged; the second gap apart
// from the first, the hinge at anchor (in the first's frame), the second
// drawn as a cube of side drawnSide, drawnOffset away from where it collides.
class TwoBoxes : public Entity {
public:
    TwoBoxes(float gap, const Vector3& anchor, float drawnSide, const Vector3& drawnOffset)
        : Entity("boxes", "a", true, true, false) {
        const Vector3 half(0.1f, 0.1f, 0.1f);
        addPart("b", "a", CoordinateFrame(Vector3(0.2f + gap, 0, 0)));
        for (const char* part : {"a", "b"}) {
            const bool second = std::string(part) == "b";
            addGeometry(part, new BoxShape(Box(-half, half)), 1000);
            const Vector3 side = second ? Vector3(1, 1, 1) * drawnSide : 2 * half;
            addGraphics(part, ArticulatedModel::fromFile("cube.ifs", side),
                        CoordinateFrame(second ? drawnOffset : Vector3::zero()));
        }
        addHingeJoint("hinge", "a", "b", Vector3(0, 0, 1), anchor, -1, 1, 0, 0.1f);
    }
};

TEST_F(OneMachine, PartsThatDoNotHoldTogetherAreFound) {
    const Vector3 onFirst(0.1f, 0, 0);
    const struct {
        const char* what;
        float gap;
        Vector3 anchor;
        float drawnSide;
        Vector3 drawnOffset;
        const char* fault;  // nullptr: none
    } cases[] = {
        {"0.015 apart, anchor on the first", 0.015f, onFirst, 0.2f, Vector3::zero(), nullptr},
        {"anchor inside the second", 0.015f, Vector3(0.25f, 0, 0), 0.2f, Vector3::zero(), nullptr},
        {"0.03 apart", 0.03f, onFirst, 0.2f, Vector3::zero(), "hinge: a and b 0.03 apart"},
        {"anchor between the two, on neither", 0.015f, Vector3(0.1075f, 0, 0), 0.2f, Vector3::zero(),
         "hinge: anchor 0.0075 off both parts"},
        {"anchor above both", 0, Vector3(0.1f, 0.3f, 0), 0.2f, Vector3::zero(), "hinge: anchor 0.2 off both parts"},
        {"drawn beside where it collides", 0, onFirst, 0.2f, Vector3(0, 0, 0.01f), "b: drawn 0.01 off its shapes"},
        {"drawn smaller than it collides", 0, onFirst, 0.17f, Vector3::zero(), "b: drawn 0.015 short along"},
    };
    for (const auto& c : cases) {
        SetUp();
        vosk::EntityRef boxes = new TwoBoxes(c.gap, c.anchor, c.drawnSide, c.drawnOffset);
        world->insertEntity(boxes, CoordinateFrame(Vector3(0, 1, 0)));
        const std::vector<std::string> found = faults(*boxes);
        if (!c.fault) {
            EXPECT_TRUE(found.empty()) << c.what << ":" << lines(found);
        } else {
            EXPECT_NE(std::string::npos, lines(found).find(c.fault)) << c.what << ":" << lines(found);
        }
        boxes = nullptr;
        TearDown();
    }
}

}  // namespace
