/*
 * Draws geometric shapes in immediate mode through a RenderDevice, for debugging. Each shape
 * function emits a solid, lit surface and, separately, an unlit wireframe. Solid parts go through
 * withColor, which skips fully transparent colors and wraps translucent ones in a pushed state
 * with alpha blending and depth writes off. Wires go through lines or a similar push,
 * disable-lighting and pop block. Round shapes get two perpendicular unit vectors from basis and
 * are tessellated into SLICES steps around and STACKS bands from pole to pole.
 */
#include "G3D/Draw.h"

#include <cmath>

#include "G3D/AABox.h"
#include "G3D/Array.h"
#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Cylinder.h"
#include "G3D/LineSegment.h"
#include "G3D/Plane.h"
#include "G3D/Ray.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sphere.h"
#include "G3D/g3dmath.h"

namespace G3D {

namespace {

// Tessellation of round shapes.
const int SLICES = 24;
// SLICES is the number of segments around each circle. STACKS is the number of bands from pole to
// pole, so a hemisphere takes STACKS / 2 = 6 bands.
const int STACKS = 12;
// Half the side of the patch drawn for a plane, world units.
const float PLANE_PATCH_HALF_SIZE = 10.0f;

// Runs draw with color: directly when opaque, in a translucent scope when
// 0 < alpha < 1, not at all when alpha is 0.
template <class F>
void withColor(RenderDevice* rd, const Color4& color, F draw) {
    // A color with alpha 0 or below draws nothing, so passing a clear color turns off the solid or
    // wire part of any shape.
    if (color.a <= 0) return;
    if (color.a >= 1) {
        rd->setColor(color);
        draw();
        return;
    }
    // Pushing the state lets popState undo the blend, depth-write and color changes together.
    rd->pushState();
    rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
    // With depth writes off, a translucent surface does not hide what is drawn behind it
    // afterwards.
    rd->setDepthWrite(false);
    rd->setColor(color);
    draw();
    rd->popState();
}

// Two unit vectors perpendicular to a and to each other.
void basis(const Vector3& a, Vector3& u, Vector3& v) {
    // a must be nonzero: capsule and arrow substitute the y axis for a zero vector before calling.
    Vector3 n = a.direction();
    // The helper axis is x unless n lies nearly along x (|n.x| at least 0.9), in which case it is
    // y; this keeps the cross product far from zero. For example, n = (1,0,0) uses t = (0,1,0),
    // giving u = (0,0,1) and v = (0,-1,0).
    Vector3 t = std::fabs(n.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    u = n.cross(t).direction();
    v = n.cross(u).direction();
}

void circle(RenderDevice* rd, const Vector3& c, const Vector3& u, const Vector3& v, float r) {
    rd->beginPrimitive(RenderDevice::LINE_STRIP);
    // i runs up to SLICES inclusive, so the strip returns to its first point and the circle
    // closes.
    for (int i = 0; i <= SLICES; ++i) {
        float a = float(twoPi() * i / SLICES);
        rd->sendVertex(c + (u * std::cos(a) + v * std::sin(a)) * r);
    }
    rd->endPrimitive();
}

// Half of a sphere around c facing axis (or a full sphere when both halves
// are asked for), as quad strips with normals.
void sphereBand(RenderDevice* rd, const Vector3& c, const Vector3& axis, float r, int stack0, int stack1) {
    Vector3 u, v;
    basis(axis, u, v);
    Vector3 n = axis.direction();
    for (int s = stack0; s < stack1; ++s) {
        // Band s spans latitudes from 180°·s/STACKS − 90° to the next step. For example, with
        // STACKS 12, band 6 spans 0° to 15°, so bands STACKS/2 through STACKS−1 form the half on
        // the positive side of axis.
        float p0 = float(pi() * s / STACKS - halfPi()), p1 = float(pi() * (s + 1) / STACKS - halfPi());
        rd->beginPrimitive(RenderDevice::QUAD_STRIP);
        for (int i = 0; i <= SLICES; ++i) {
            float a = float(twoPi() * i / SLICES);
            Vector3 ring = u * std::cos(a) + v * std::sin(a);
            Vector3 d1 = ring * std::cos(p1) + n * std::sin(p1);
            Vector3 d0 = ring * std::cos(p0) + n * std::sin(p0);
            // Each normal is the unit direction from the center, so every vertex is lit as a point
            // on a true sphere.
            rd->setNormal(d1);
            rd->sendVertex(c + d1 * r);
            rd->setNormal(d0);
            rd->sendVertex(c + d0 * r);
        }
        rd->endPrimitive();
    }
}

void tube(RenderDevice* rd, const Vector3& p1, const Vector3& p2, float r) {
    Vector3 u, v;
    basis(p2 - p1, u, v);
    rd->beginPrimitive(RenderDevice::QUAD_STRIP);
    for (int i = 0; i <= SLICES; ++i) {
        float a = float(twoPi() * i / SLICES);
        Vector3 d = u * std::cos(a) + v * std::sin(a);
        // One outward normal serves both ends, so the side shades smoothly around the tube and
        // evenly along it.
        rd->setNormal(d);
        rd->sendVertex(p2 + d * r);
        rd->sendVertex(p1 + d * r);
    }
    rd->endPrimitive();
}

void disc(RenderDevice* rd, const Vector3& c, const Vector3& normal, float r) {
    Vector3 u, v;
    basis(normal, u, v);
    rd->setNormal(normal.direction());
    rd->beginPrimitive(RenderDevice::TRIANGLE_FAN);
    rd->sendVertex(c);
    for (int i = 0; i <= SLICES; ++i) {
        float a = float(twoPi() * i / SLICES);
        rd->sendVertex(c + (u * std::cos(a) + v * std::sin(a)) * r);
    }
    rd->endPrimitive();
}

// Lighting is disabled so lines show their plain color; the pushed state restores lighting and
// line width afterwards. n counts vertices, which LINES pairs into segments.
void lines(RenderDevice* rd, const Color4& color, float width, const Vector3* pts, int n) {
    rd->pushState();
    rd->disableLighting();
    rd->setLineWidth(width);
    withColor(rd, color, [&] {
        rd->beginPrimitive(RenderDevice::LINES);
        for (int i = 0; i < n; ++i) rd->sendVertex(pts[i]);
        rd->endPrimitive();
    });
    rd->popState();
}

}  // namespace

void Draw::box(const AABox& b, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    // The axis-aligned box is converted to a Box and drawn by the oriented overload.
    box(Box(b), rd, solid, wire);
}

void Draw::box(const Box& b, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    Vector3 c = b.center();
    // Halving the extent gives half-sides, so corner(±1, ±1, ±1) reaches each of the eight
    // corners.
    Vector3 e = b.extent() * 0.5f;
    Vector3 ax[3] = {b.axis(0) * e.x, b.axis(1) * e.y, b.axis(2) * e.z};
    auto corner = [&](int sx, int sy, int sz) { return c + ax[0] * float(sx) + ax[1] * float(sy) + ax[2] * float(sz); };
    withColor(rd, solid, [&] {
        rd->beginPrimitive(RenderDevice::QUADS);
        for (int axis = 0; axis < 3; ++axis) {
            for (int sign = -1; sign <= 1; sign += 2) {
                Vector3 n = b.axis(axis) * float(sign);
                rd->setNormal(n);
                // a1 and a2 are the other two axes in cyclic order; for axis 2 they are 0 and 1.
                int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                int q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (int k = 0; k < 4; ++k) {
                    // Counter-clockwise seen from outside.
                    int kk = sign > 0 ? k : 3 - k;
                    int s[3];
                    s[axis] = sign;
                    s[a1] = q[kk][0];
                    s[a2] = q[kk][1];
                    rd->sendVertex(corner(s[0], s[1], s[2]));
                }
            }
        }
        rd->endPrimitive();
    });
    // The wire has 12 edges, 4 parallel to each axis, stored as 24 endpoints. Each edge runs from
    // −1 to +1 along its axis, with the signs on the other two axes fixed.
    if (wire.a > 0) {
        Vector3 pts[24];
        int n = 0;
        for (int axis = 0; axis < 3; ++axis) {
            int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            for (int s1 = -1; s1 <= 1; s1 += 2) {
                for (int s2 = -1; s2 <= 1; s2 += 2) {
                    int lo[3], hi[3];
                    lo[axis] = -1;
                    hi[axis] = 1;
                    lo[a1] = hi[a1] = s1;
                    lo[a2] = hi[a2] = s2;
                    pts[n++] = corner(lo[0], lo[1], lo[2]);
                    pts[n++] = corner(hi[0], hi[1], hi[2]);
                }
            }
        }
        lines(rd, wire, 1.0f, pts, n);
    }
}

void Draw::sphere(const Sphere& s, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    // The solid sphere is all STACKS bands, taken around the y axis.
    withColor(rd, solid, [&] { sphereBand(rd, s.center, Vector3(0, 1, 0), s.radius, 0, STACKS); });
    if (wire.a > 0) {
        rd->pushState();
        rd->disableLighting();
        withColor(rd, wire, [&] {
            // Three great circles, lying in the xz, xy and yz planes.
            circle(rd, s.center, Vector3(1, 0, 0), Vector3(0, 0, 1), s.radius);
            circle(rd, s.center, Vector3(1, 0, 0), Vector3(0, 1, 0), s.radius);
            circle(rd, s.center, Vector3(0, 1, 0), Vector3(0, 0, 1), s.radius);
        });
        rd->popState();
    }
}

namespace {

// The wire of a tube of radius r from p1 to p2 about axis: a circle at each
// end and four lines along its side; nothing when wire is transparent.
void tubeWire(RenderDevice* rd, const Vector3& p1, const Vector3& p2, const Vector3& axis, float r,
              const Color4& wire) {
    if (wire.a > 0) {
        Vector3 u, v;
        basis(axis, u, v);
        rd->pushState();
        rd->disableLighting();
        withColor(rd, wire, [&] {
            circle(rd, p1, u, v, r);
            circle(rd, p2, u, v, r);
            rd->beginPrimitive(RenderDevice::LINES);
            Vector3 d[4] = {u, v, -u, -v};
            for (const Vector3& k : d) {
                rd->sendVertex(p1 + k * r);
                rd->sendVertex(p2 + k * r);
            }
            rd->endPrimitive();
        });
        rd->popState();
    }
}

}  // namespace

void Draw::cylinder(const Cylinder& cyl, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    Vector3 p1 = cyl.getPoint1(), p2 = cyl.getPoint2();
    float r = cyl.radius();
    Vector3 axis = p2 - p1;
    withColor(rd, solid, [&] {
        tube(rd, p1, p2, r);
        // The cap at p1 is given −axis so that its normal points away from the tube, as the p2
        // cap's does.
        disc(rd, p2, axis, r);
        disc(rd, p1, -axis, r);
    });
    tubeWire(rd, p1, p2, axis, r, wire);
}

void Draw::capsule(const Capsule& cap, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    Vector3 p1 = cap.getPoint1(), p2 = cap.getPoint2();
    float r = cap.radius();
    // When both points coincide there is no axis direction. y stands in, and the two half-spheres
    // then meet as one full sphere.
    Vector3 axis = (p2 - p1).isZero() ? Vector3(0, 1, 0) : (p2 - p1);
    withColor(rd, solid, [&] {
        tube(rd, p1, p2, r);
        // Only the outer half of each end sphere is drawn: bands STACKS/2 onward face along axis
        // at p2 and along −axis at p1.
        sphereBand(rd, p2, axis, r, STACKS / 2, STACKS);
        sphereBand(rd, p1, -axis, r, STACKS / 2, STACKS);
    });
    tubeWire(rd, p1, p2, axis, r, wire);
}

void Draw::plane(const Plane& p, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    Vector3 n = p.normal();
    // The patch is centered on the plane's point nearest the origin and spans
    // ±PLANE_PATCH_HALF_SIZE along u and v, which is 20 units per side.
    Vector3 c = p.closestPoint(Vector3::zero());
    Vector3 u, v;
    basis(n, u, v);
    float h = PLANE_PATCH_HALF_SIZE;
    withColor(rd, solid, [&] {
        rd->setNormal(n);
        rd->beginPrimitive(RenderDevice::QUADS);
        rd->sendVertex(c + (-u - v) * h);
        rd->sendVertex(c + (u - v) * h);
        rd->sendVertex(c + (u + v) * h);
        rd->sendVertex(c + (-u + v) * h);
        rd->endPrimitive();
    });
    if (wire.a > 0) {
        // N gaps give N + 1 lines in each direction: 22 lines and 44 endpoints for N = 10. t steps
        // by 2h/N = 2 units, from −10 to 10.
        const int N = 10;
        Vector3 pts[4 * (N + 1)];
        int k = 0;
        for (int i = 0; i <= N; ++i) {
            float t = -h + 2 * h * i / N;
            pts[k++] = c + u * t - v * h;
            pts[k++] = c + u * t + v * h;
            pts[k++] = c + v * t - u * h;
            pts[k++] = c + v * t + u * h;
        }
        lines(rd, wire, 1.0f, pts, k);
    }
}

void Draw::lineSegment(const LineSegment& s, RenderDevice* rd, const Color4& color, double scale) {
    Vector3 pts[2] = {s.point(0), s.point(1)};
    lines(rd, color, float(scale), pts, 2);
}

void Draw::lineSegments(const Array<Vector3>& endpoints, RenderDevice* rd, const Color4& color, double scale) {
    // An odd trailing endpoint is dropped so that every segment has both ends; for example, 5
    // points draw 2 segments.
    lines(rd, color, float(scale), endpoints.getCArray(), endpoints.size() - endpoints.size() % 2);
}

void Draw::ray(const Ray& r, RenderDevice* rd, const Color4& color, double scale) {
    arrow(r.origin, r.direction, rd, color, scale);
}

void Draw::arrow(const Vector3& start, const Vector3& direction, RenderDevice* rd, const Color4& color,
                 double scale) {
    // scale multiplies direction, so the shaft is |direction|·scale long. The head is 15% of that
    // length, with barbs reaching half the head length out along ±u and ±v. For example, a
    // direction of length 2 at scale 1 gives a 0.3 head and 0.15 barbs.
    Vector3 tip = start + direction * float(scale);
    Vector3 u, v;
    // basis needs a nonzero vector, so y stands in for a zero direction.
    basis(direction.isZero() ? Vector3(0, 1, 0) : direction, u, v);
    float head = float(direction.length() * scale * 0.15);
    Vector3 back = tip - direction.direction() * head;
    Vector3 pts[10] = {start, tip,
                       tip, back + u * (head * 0.5f),
                       tip, back - u * (head * 0.5f),
                       tip, back + v * (head * 0.5f),
                       tip, back - v * (head * 0.5f)};
    lines(rd, color, 2.0f, pts, 10);
}

void Draw::axes(const CoordinateFrame& cf, RenderDevice* rd, const Color4& xColor, const Color4& yColor,
                const Color4& zColor, double scale) {
    Vector3 c = cf.translation;
    // Each rotation column is one frame axis in world space, drawn from the frame's origin as its
    // own arrow.
    arrow(c, cf.rotation.getColumn(0), rd, xColor, scale);
    arrow(c, cf.rotation.getColumn(1), rd, yColor, scale);
    arrow(c, cf.rotation.getColumn(2), rd, zColor, scale);
}

void Draw::axes(RenderDevice* rd, const Color4& xColor, const Color4& yColor, const Color4& zColor,
                double scale) {
    axes(CoordinateFrame(), rd, xColor, yColor, zColor, scale);
}

void Draw::rect2D(const Rect2D& rect, RenderDevice* rd, const Color4& color, const Vector2& texCoordScale) {
    // Corners go x0y0, x0y1, x1y1, x1y0, each paired with the texture coordinate of the same
    // index, so (0,0) lands on x0y0 and (1,1) on x1y1.
    const Vector2 corners[4] = {rect.x0y0(), Vector2(rect.x0(), rect.y1()), rect.x1y1(), Vector2(rect.x1(), rect.y0())};
    const Vector2 tex[4] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
    int units = rd->numTextureUnits();
    rd->setColor(color);
    rd->beginPrimitive(RenderDevice::QUADS);
    for (int i = 0; i < 4; ++i) {
        // Every texture unit gets the same coordinate, scaled by texCoordScale; a scale of (2,2)
        // sends (2,2) at the x1y1 corner.
        for (int u = 0; u < units; ++u) rd->setTexCoord(u, tex[i] * texCoordScale);
        rd->sendVertex(corners[i]);
    }
    rd->endPrimitive();
}

void Draw::fastRect2D(const Rect2D& rect, RenderDevice* rd, const Color4& color) {
    // Unlike rect2D, this sends no texture coordinates. Like rect2D, it does not push state, so
    // the color set here stays in effect afterwards.
    rd->setColor(color);
    rd->beginPrimitive(RenderDevice::QUADS);
    rd->sendVertex(rect.x0y0());
    rd->sendVertex(Vector2(rect.x0(), rect.y1()));
    rd->sendVertex(rect.x1y1());
    rd->sendVertex(Vector2(rect.x1(), rect.y0()));
    rd->endPrimitive();
}

void Draw::rect2DBorder(const Rect2D& rect, RenderDevice* rd, const Color4& color, float width) {
    rd->pushState();
    rd->setLineWidth(width);
    rd->setColor(color);
    rd->beginPrimitive(RenderDevice::LINE_STRIP);
    // Vertices are inset by half a pixel so that the border's centerline falls on pixel centers
    // just inside the rectangle. The fifth vertex repeats the first to close the loop.
    rd->sendVertex(Vector2(rect.x0() + 0.5f, rect.y0() + 0.5f));
    rd->sendVertex(Vector2(rect.x1() - 0.5f, rect.y0() + 0.5f));
    rd->sendVertex(Vector2(rect.x1() - 0.5f, rect.y1() - 0.5f));
    rd->sendVertex(Vector2(rect.x0() + 0.5f, rect.y1() - 0.5f));
    rd->sendVertex(Vector2(rect.x0() + 0.5f, rect.y0() + 0.5f));
    rd->endPrimitive();
    rd->popState();
}

}  // namespace G3D
