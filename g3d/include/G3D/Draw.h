// Draw: immediate-mode helpers for debug shapes and 2-D rectangles.
//
// Choices: a solid or wire colour with alpha below 1 is drawn inside a
// pushed state with SRC_ALPHA blending and depth writes off; alpha 0 skips
// that part. Solids carry normals and use the current lighting. 3-D shapes
// are drawn in world space under the current camera (the object-to-world
// matrix is left as it is).
#pragma once

#include "G3D/Color3.h"
#include "G3D/Color4.h"
#include "G3D/Vector2.h"

namespace G3D {

class AABox;
template <class T>
class Array;
class Box;
class Capsule;
class CoordinateFrame;
class Cylinder;
class LineSegment;
class Plane;
class Ray;
class Rect2D;
class RenderDevice;
class Sphere;
class Vector3;

class Draw {
public:
    // Three arrows along the frame's axes, scale units long.
    static void axes(const CoordinateFrame& cframe, RenderDevice* rd,
                     const Color4& xColor = Color4(1, 0, 0, 1),
                     const Color4& yColor = Color4(0, 1, 0, 1),
                     const Color4& zColor = Color4(0, 0, 1, 1), double scale = 1.0);
    static void axes(RenderDevice* rd, const Color4& xColor = Color4(1, 0, 0, 1),
                     const Color4& yColor = Color4(0, 1, 0, 1),
                     const Color4& zColor = Color4(0, 0, 1, 1), double scale = 1.0);

    static void box(const AABox& box, RenderDevice* rd,
                    const Color4& solidColor = Color4(1, 1, 1, 0.4f),
                    const Color4& wireColor = Color4(0, 0, 0, 1));
    static void box(const Box& box, RenderDevice* rd,
                    const Color4& solidColor = Color4(1, 1, 1, 0.4f),
                    const Color4& wireColor = Color4(0, 0, 0, 1));
    static void sphere(const Sphere& sphere, RenderDevice* rd,
                       const Color4& solidColor = Color4(1, 1, 0, 0.4f),
                       const Color4& wireColor = Color4(0, 0, 0, 1));
    static void capsule(const Capsule& capsule, RenderDevice* rd,
                        const Color4& solidColor = Color4(1, 0, 1, 0.4f),
                        const Color4& wireColor = Color4(0, 0, 0, 1));
    static void cylinder(const Cylinder& cylinder, RenderDevice* rd,
                         const Color4& solidColor = Color4(1, 1, 0, 0.4f),
                         const Color4& wireColor = Color4(0, 0, 0, 1));
    // A square patch of the plane around its point closest to the origin.
    static void plane(const Plane& plane, RenderDevice* rd,
                      const Color4& solidColor = Color4(0.2f, 0.2f, 1, 0.5f),
                      const Color4& wireColor = Color4(0, 0, 0, 1));

    // A world-space line; scale multiplies the line width.
    static void lineSegment(const LineSegment& segment, RenderDevice* rd,
                            const Color4& color = Color4(1, 0, 0, 1), double scale = 1.0);
    // World-space lines from each even-numbered point to the next, in one
    // batch; scale multiplies the line width.
    static void lineSegments(const Array<Vector3>& endpoints, RenderDevice* rd,
                             const Color4& color = Color4(1, 0, 0, 1), double scale = 1.0);
    static void ray(const Ray& ray, RenderDevice* rd, const Color4& color = Color4(1, 0, 0, 1),
                    double scale = 1.0);
    // An arrow from start along direction.
    static void arrow(const Vector3& start, const Vector3& direction, RenderDevice* rd,
                      const Color4& color = Color4(1, 1, 1, 1), double scale = 1.0);

    // A 2-D quad in the current (2-D) coordinates whose texture coordinates
    // run from (0, 0) at the top left to texCoordScale at the bottom right on
    // every texture unit.
    static void rect2D(const Rect2D& rect, RenderDevice* rd, const Color4& color = Color4(1, 1, 1, 1),
                       const Vector2& texCoordScale = Vector2(1, 1));
    // A flat 2-D quad without texture coordinates.
    static void fastRect2D(const Rect2D& rect, RenderDevice* rd, const Color4& color = Color4(1, 1, 1, 1));
    // The outline of a 2-D rectangle.
    static void rect2DBorder(const Rect2D& rect, RenderDevice* rd, const Color4& color = Color4(0, 0, 0, 1),
                             float width = 1.0f);
};

}  // namespace G3D
