// CircleGuide: a steering aid, a point that moves on a circle carried by a
// part of an entity (or fixed in world space). The vertical input axis moves
// the point along the circle; its world position can be read each frame, and
// the circle and the point can be drawn for debugging.
#pragma once

#include "G3D/CoordinateFrame.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"
#include "vosk/entity.h"
#include "robotsettings.h"

namespace G3D {
class RenderDevice;
class UserInput;
}  // namespace G3D

class CircleGuide {
public:
    // A circle of radius (world units) around center (part space) in the
    // plane whose normal is normal (part space), on part (not owned; null for
    // a circle in world space). The point starts at angle (radians) with
    // lastStep as the direction of its last step.
    CircleGuide(float radius, const G3D::Vector3& normal, vosk::Entity::Part* part,
                const G3D::Vector3& center, float lastStep, float angle);

    // The circle's frame in world space: the part's current frame times
    // localFrame (localFrame alone without a part).
    G3D::CoordinateFrame worldFrame() const;
    // The point in the circle's plane (world units, circle frame).
    G3D::Vector2 pointOnCircle() const;
    // The point in world space.
    G3D::Vector3 position() const;

    // Moves the point by the vertical input axis / 100 radians, towards the
    // angle pi for positive input and towards 0 for negative input; near 0,
    // pi and -2 pi it keeps the direction of its last step.
    void advance(const G3D::UserInput& ui);
    // The step rule of advance for a vertical axis value.
    void advanceBy(float axisValue);

    // Nothing happens per step; the point moves only with input.
    void onSimulation(double rdt, double sdt, double idt);

    // Draws the circle (blue line segments) and the point (a red sphere of
    // radius / 10) in world space.
    void render(G3D::RenderDevice* rd) const;
    // Draws the circle as segmentCount line segments.
    void drawCircle(G3D::RenderDevice* rd, int segmentCount) const;

    // Radians in the circle's plane, from its local x axis towards its local y axis.
    float angle;
    // The signed step of the last advance (radians).
    float lastStep;
    float radius;
    // The circle's axis as given (part space).
    G3D::Vector3 normal;
    // The circle's centre (part space).
    G3D::Vector3 center;
    // The circle's frame relative to the part: its z axis is the normal's
    // direction, its origin the centre; the circle lies in its xy plane.
    G3D::CoordinateFrame localFrame;
    // The carrying part, not owned; null for a circle in world space.
    vosk::Entity::Part* part;
};
