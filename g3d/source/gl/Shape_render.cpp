// Shape::render, the drawing half of Shape (it needs a GL context).
#include <cmath>

#include "G3D/Draw.h"
#include "G3D/LineSegment.h"
#include "G3D/RenderDevice.h"
#include "G3D/Shape.h"

namespace G3D {

namespace {

// Side of the square drawn for a plane: the size of the box that stands in
// for a plane in the physics.
const float kPlaneDrawSize = 50.0f;

// Sets up blending for a colour with alpha below 1, as Draw does.
void beginTranslucent(RenderDevice* rd, const Color4& c) {
    rd->pushState();
    if (c.a < 1.0f) {
        rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
        rd->setDepthWrite(false);
    }
    rd->setColor(c);
}

void renderPlane(const Plane& plane, RenderDevice* rd, const Color4& solid, const Color4& wire) {
    const Vector3 n = plane.normal();
    if (n.isZero()) return;
    const Vector3 center = plane.closestPoint(Vector3::zero());
    // Any two unit tangents; the square's turn about the normal is arbitrary.
    const Vector3 hint = std::fabs(n.x) > 0.9f ? Vector3::unitY() : Vector3::unitX();
    const Vector3 u = hint.cross(n).direction() * (kPlaneDrawSize * 0.5f);
    const Vector3 v = n.cross(u);
    const Vector3 corners[4] = {center - u - v, center + u - v, center + u + v, center - u + v};
    if (solid.a > 0) {
        beginTranslucent(rd, solid);
        rd->setPolygonOffset(1);
        rd->setNormal(n);
        rd->beginPrimitive(RenderDevice::QUADS);
        for (const Vector3& c : corners) rd->sendVertex(c);
        rd->endPrimitive();
        rd->popState();
    }
    if (wire.a > 0) {
        beginTranslucent(rd, wire);
        rd->disableLighting();
        rd->beginPrimitive(RenderDevice::LINES);
        for (int i = 0; i < 4; ++i) {
            rd->sendVertex(corners[i]);
            rd->sendVertex(corners[(i + 1) % 4]);
        }
        rd->endPrimitive();
        rd->popState();
    }
}

void renderMesh(const Array<Vector3>& vertex, const Array<int>& index, RenderDevice* rd, const Color4& wire) {
    if (wire.a <= 0) return;
    beginTranslucent(rd, wire);
    rd->disableLighting();
    rd->beginPrimitive(RenderDevice::LINES);
    // MeshShape keeps only in-range, whole triangles.
    for (int t = 0; t + 2 < index.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            rd->sendVertex(vertex[index[t + e]]);
            rd->sendVertex(vertex[index[t + (e + 1) % 3]]);
        }
    }
    rd->endPrimitive();
    rd->popState();
}

}  // namespace

void Shape::render(RenderDevice* rd, const CoordinateFrame& cframe, Color4 solidColor,
                   Color4 wireColor) const {
    if (rd == nullptr) return;
    rd->pushState();
    rd->setObjectToWorldMatrix(rd->getObjectToWorldMatrix() * cframe);
    switch (type()) {
    case BOX:
        Draw::box(box(), rd, solidColor, wireColor);
        break;
    case SPHERE:
        Draw::sphere(sphere(), rd, solidColor, wireColor);
        break;
    case CYLINDER:
        Draw::cylinder(cylinder(), rd, solidColor, wireColor);
        break;
    case CAPSULE:
        Draw::capsule(capsule(), rd, solidColor, wireColor);
        break;
    case PLANE:
        renderPlane(plane(), rd, solidColor, wireColor);
        break;
    case MESH:
        renderMesh(vertexArray(), indexArray(), rd, wireColor);
        break;
    case RAY:
        Draw::ray(ray(), rd, solidColor);
        break;
    default:
        break;
    }
    rd->popState();
}

}  // namespace G3D
