// Exact closest distances between solid collision shapes (boxes, capsules,
// cylinders, spheres) and points, for the tests that check how a robot's
// parts meet. Distances come from GJK on the shapes' support functions, in
// double precision.
#pragma once

#include "G3D/CoordinateFrame.h"
#include "G3D/Shape.h"
#include "G3D/Vector3.h"

namespace robottest {

// A solid convex shape in world space: a core grown by a ball of some radius.
// The core is a centre plus a box (up to three edge axes, any of them
// flat) plus a disc: a box is a box, a cylinder a segment plus a disc across
// it, a capsule a segment plus a ball, a sphere a point plus a ball.
class SolidShape {
public:
    // shape (given in a part's space) placed by frame, the part's world
    // frame. Throws std::invalid_argument for planes, rays and meshes.
    SolidShape(const G3D::Shape& shape, const G3D::CoordinateFrame& frame);
    // The single point p.
    explicit SolidShape(const G3D::Vector3& p);

    // The largest p . u over the shape's points p, for a unit u.
    double reach(const G3D::Vector3& u) const;

    struct Vec {
        double x, y, z;
    };
    // The core's farthest point in direction d (any non-zero length).
    Vec coreSupport(const Vec& d) const;
    double radius() const { return m_radius; }

private:
    Vec m_center{0, 0, 0};
    // Unit edge axes of the box and half its sides along them.
    Vec m_boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double m_boxHalf[3] = {0, 0, 0};
    // The disc's unit normal and radius (0: no disc).
    Vec m_discNormal{0, 0, 1};
    double m_discRadius = 0;
    double m_radius = 0;
};

// The closest distance between the two solids: 0 when they touch or overlap.
double distanceBetween(const SolidShape& a, const SolidShape& b);

}  // namespace robottest
