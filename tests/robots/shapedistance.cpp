#include "shapedistance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Cylinder.h"
#include "G3D/Sphere.h"

using G3D::CoordinateFrame;
using G3D::Shape;
using G3D::Vector3;

namespace robottest {

namespace {

using Vec = SolidShape::Vec;

Vec operator+(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator-(const Vec& a) { return {-a.x, -a.y, -a.z}; }
Vec operator*(double s, const Vec& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec toVec(const Vector3& v) { return {v.x, v.y, v.z}; }

// Solves the n x n system m x = rhs (n <= 3) by elimination with partial
// pivoting; false when it is singular or nearly so.
bool solve(int n, double m[3][3], double rhs[3], double x[3]) {
    double scale = 0;
    for (int r = 0; r < n; ++r) scale = std::max(scale, std::fabs(m[r][r]));
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        }
        if (std::fabs(m[pivot][col]) <= 1e-12 * scale) return false;
        std::swap(m[col], m[pivot]);
        std::swap(rhs[col], rhs[pivot]);
        for (int r = col + 1; r < n; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < n; ++c) m[r][c] -= f * m[col][c];
            rhs[r] -= f * rhs[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = rhs[r];
        for (int c = r + 1; c < n; ++c) s -= m[r][c] * x[c];
        x[r] = s / m[r][r];
    }
    return true;
}

// Replaces simplex (1 to 4 points) by its smallest face that holds the point
// of its convex hull nearest the origin, and returns that point. Every face
// is tried: the origin's projection onto a face's affine hull is a candidate
// when it lies inside the face, and the nearest candidate is the answer.
Vec reduceToNearestFace(std::vector<Vec>& simplex) {
    const int n = static_cast<int>(simplex.size());
    double best = INFINITY;
    Vec nearest{0, 0, 0};
    std::vector<Vec> bestFace;
    for (int mask = 1; mask < (1 << n); ++mask) {
        std::vector<Vec> face;
        for (int i = 0; i < n; ++i) {
            if (mask & (1 << i)) face.push_back(simplex[i]);
        }
        // Weights of face[1..] along the edges from face[0]: the projection
        // p = face[0] + sum mu_i e_i is orthogonal to every edge e_i.
        const int k = static_cast<int>(face.size()) - 1;
        double gram[3][3], rhs[3], mu[3] = {0, 0, 0};
        Vec edges[3];
        for (int i = 0; i < k; ++i) edges[i] = face[i + 1] - face[0];
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) gram[i][j] = dot(edges[i], edges[j]);
            rhs[i] = -dot(edges[i], face[0]);
        }
        if (k > 0 && !solve(k, gram, rhs, mu)) continue;
        double first = 1;
        Vec p = face[0];
        bool inside = true;
        for (int i = 0; i < k; ++i) {
            inside = inside && mu[i] >= -1e-12;
            first -= mu[i];
            p = p + mu[i] * edges[i];
        }
        if (!inside || first < -1e-12) continue;
        const double d = dot(p, p);
        if (d < best) {
            best = d;
            nearest = p;
            bestFace = face;
        }
    }
    simplex = bestFace;
    return nearest;
}

}  // namespace

SolidShape::SolidShape(const Shape& shape, const CoordinateFrame& frame) {
    switch (shape.type()) {
    case Shape::BOX: {
        const G3D::Box& box = shape.box();
        m_center = toVec(frame.pointToWorldSpace(box.center()));
        for (int i = 0; i < 3; ++i) {
            m_boxAxes[i] = toVec(frame.vectorToWorldSpace(box.axis(i)));
            m_boxHalf[i] = box.extent()[i] / 2.0;
        }
        break;
    }
    case Shape::CAPSULE:
    case Shape::CYLINDER: {
        const bool capsule = shape.type() == Shape::CAPSULE;
        const G3D::SegmentVolume& s = capsule ? static_cast<const G3D::SegmentVolume&>(shape.capsule())
                                              : static_cast<const G3D::SegmentVolume&>(shape.cylinder());
        m_center = toVec(frame.pointToWorldSpace(s.center()));
        m_boxAxes[0] = toVec(frame.vectorToWorldSpace(s.axis()));
        m_boxHalf[0] = s.height() / 2.0;
        if (capsule) {
            m_radius = s.radius();
        } else {
            m_discNormal = m_boxAxes[0];
            m_discRadius = s.radius();
        }
        break;
    }
    case Shape::SPHERE:
        m_center = toVec(frame.pointToWorldSpace(shape.sphere().center));
        m_radius = shape.sphere().radius;
        break;
    default:
        throw std::invalid_argument("no solid for shape type " + std::to_string(int(shape.type())));
    }
}

SolidShape::SolidShape(const Vector3& p) : m_center(toVec(p)) {}

SolidShape::Vec SolidShape::coreSupport(const Vec& d) const {
    Vec p = m_center;
    for (int i = 0; i < 3; ++i) p = p + (dot(d, m_boxAxes[i]) < 0 ? -m_boxHalf[i] : m_boxHalf[i]) * m_boxAxes[i];
    const Vec across = d - dot(d, m_discNormal) * m_discNormal;
    const double len = std::sqrt(dot(across, across));
    if (m_discRadius > 0 && len > 1e-12 * std::sqrt(dot(d, d))) p = p + (m_discRadius / len) * across;
    return p;
}

double SolidShape::reach(const Vector3& u) const {
    const Vec v = toVec(u);
    return dot(coreSupport(v), v) + m_radius;
}

double distanceBetween(const SolidShape& a, const SolidShape& b) {
    // GJK: the distance from the origin to the Minkowski difference of the
    // cores, a - b, whose support in direction d is a's minus b's in -d.
    auto support = [&](const Vec& d) { return a.coreSupport(d) - b.coreSupport(-d); };
    std::vector<Vec> simplex;
    Vec v = support({1, 0, 0});
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double vv = dot(v, v);
        if (vv < 1e-24) return 0;
        const Vec w = support(-v);
        // |v| bounds the distance from above and v . w / |v| from below.
        if (vv - dot(v, w) <= 1e-12 * vv) break;
        simplex.push_back(w);
        v = reduceToNearestFace(simplex);
        // A whole tetrahedron is kept only when it holds the origin.
        if (simplex.size() == 4) return 0;
    }
    return std::max(0.0, std::sqrt(dot(v, v)) - a.radius() - b.radius());
}

}  // namespace robottest
