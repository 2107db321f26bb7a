#include "circleguide.h"

#include <algorithm>
#include <cmath>

#include "G3D/Color4.h"
#include "G3D/Draw.h"
#include "G3D/LineSegment.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sphere.h"
#include "G3D/UserInput.h"

using namespace G3D;
using namespace CircleGuideSettings;

namespace {
// The rotation that turns the frame's z axis onto normal's direction, so
// that the circle's plane is the one normal describes. Choice: the rotation
// is about z x normal, rather than about normal x z, which turns the normal
// onto z instead and so tilts the circle's plane the other way. A normal
// opposite to z gets a half turn about x; a zero normal leaves the identity.
Matrix3 normalRotation(const Vector3& normal) {
    const Vector3 z(0, 0, 1);
    const Vector3 rotAxis = z.cross(normal);
    const float length = normal.length();
    if (!(length > 0)) return Matrix3::identity();
    const float cosine = std::max(-1.0f, std::min(1.0f, normal.z / length));
    if (rotAxis.squaredLength() == 0 && normal.z < 0) {
        return Matrix3::fromAxisAngle(Vector3(1, 0, 0), piFloat);
    }
    return Matrix3::fromAxisAngle(rotAxis, std::acos(cosine));
}
}  // namespace

CircleGuide::CircleGuide(float radius_, const Vector3& normal_, vosk::Entity::Part* part_,
                         const Vector3& center_, float lastStep_, float angle_)
    : angle(angle_),
      lastStep(lastStep_),
      radius(radius_),
      normal(normal_),
      center(center_),
      localFrame(normalRotation(normal_), center_),
      part(part_) {}

CoordinateFrame CircleGuide::worldFrame() const {
    if (part == nullptr) return localFrame;
    return part->frame() * localFrame;
}

Vector2 CircleGuide::pointOnCircle() const {
    return Vector2(std::cos(angle) * radius, std::sin(angle) * radius);
}

Vector3 CircleGuide::position() const {
    const Vector2 p = pointOnCircle();
    return worldFrame().pointToWorldSpace(Vector3(p.x, p.y, 0));
}

void CircleGuide::advance(const UserInput& ui) {
    advanceBy(ui.getY());
}

void CircleGuide::advanceBy(float axisValue) {
    float d = axisValue / inputPerRadian;
    const bool nearTurn = std::fabs(angle - piFloat) < turnBand || std::fabs(angle + twoPiFloat) < turnBand ||
                          std::fabs(angle) < turnBand;
    if (nearTurn) {
        // Keep going the way the point went, so it crosses the turning angle.
        d = lastStep < 0 ? -std::fabs(d) : std::fabs(d);
    } else if ((angle > piFloat && angle <= twoPiFloat) || (angle >= -piFloat && angle < 0)) {
        d = -d;
    }
    angle = std::fmod(angle + d, twoPiFloat);
    lastStep = d;
}

void CircleGuide::onSimulation(double, double, double) {}

void CircleGuide::render(RenderDevice* rd) const {
    drawCircle(rd, circleSegments);
    Draw::sphere(Sphere(position(), radius * pointRadiusPerRadius), rd, Color4(1, 0, 0, 0.5f),
                 Color4(0, 0, 0, 0.5f));
}

void CircleGuide::drawCircle(RenderDevice* rd, int segmentCount) const {
    const CoordinateFrame frame = worldFrame();
    Vector2 last2D(radius, 0);
    for (int i = 1; i <= segmentCount; ++i) {
        const float a = i * (twoPiFloat / segmentCount);
        const Vector2 curr2D(std::cos(a) * radius, std::sin(a) * radius);
        const Vector3 last3D = frame.pointToWorldSpace(Vector3(last2D.x, last2D.y, 0));
        const Vector3 curr3D = frame.pointToWorldSpace(Vector3(curr2D.x, curr2D.y, 0));
        Draw::lineSegment(LineSegment::fromTwoPoints(last3D, curr3D), rd, Color4(0, 0, 1, 0.5f), 1.0);
        last2D = curr2D;
    }
}
