// Debug drawing of ODE spaces. Kept apart from the other helpers so headless
// programs never need the renderer.
#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Cylinder.h"
#include "G3D/Array.h"
#include "G3D/Draw.h"
#include "G3D/Ray.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sphere.h"
#include "vosk/odehelper.h"

using namespace G3D;

namespace vosk {

namespace {

// Translucency of the wire frames.
const float WIRE_ALPHA = 0.6f;

// The frame of a placeable geom: world space for a geom of a space, the
// transform's space for the geom inside a geom transform.
CoordinateFrame placedFrame(dGeomID geom) {
    CoordinateFrame frame;
    getGeomFrame(geom, frame);
    return frame;
}

// The edges of every triangle of a triangle mesh. ODE gives the corners
// placed like the geom, so only the outer frame is left to apply.
void drawTriMesh(RenderDevice* rd, dGeomID mesh, const CoordinateFrame& outer, const Color4& wire) {
    const int triangles = dGeomTriMeshGetTriangleCount(mesh);
    Array<Vector3> edges;
    edges.reserve(6 * triangles);
    for (int i = 0; i < triangles; ++i) {
        dVector3 corner[3];
        dGeomTriMeshGetTriangle(mesh, i, &corner[0], &corner[1], &corner[2]);
        for (int e = 0; e < 3; ++e) {
            edges.append(outer.pointToWorldSpace(toVector3(corner[e])));
            edges.append(outer.pointToWorldSpace(toVector3(corner[(e + 1) % 3])));
        }
    }
    Draw::lineSegments(edges, rd, wire);
}

// The geom transform calls are deprecated in ODE 0.16 but still work, and
// the entities wrap their offset geoms in transforms.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void drawGeom(RenderDevice* rd, dGeomID geom, const CoordinateFrame& outer) {
    if (dGeomIsSpace(geom)) {
        debugDrawSpace(rd, reinterpret_cast<dSpaceID>(geom));
        return;
    }
    const int geomClass = dGeomGetClass(geom);
    if (geomClass == dPlaneClass) {
        return;
    }
    if (geomClass == dGeomTransformClass) {
        dGeomID inner = dGeomTransformGetGeom(geom);
        if (inner != 0) {
            drawGeom(rd, inner, outer * placedFrame(geom));
        }
        return;
    }
    const CoordinateFrame frame = outer * placedFrame(geom);
    const Color4 wire = debugDrawColor(geomClass);
    const Color4 noFill = Color4::clear();
    switch (geomClass) {
    case dTriMeshClass:
        drawTriMesh(rd, geom, outer, wire);
        break;
    case dRayClass: {
        // ODE gives the ray placed like the geom, so only the outer frame is
        // left to apply.
        dVector3 start, direction;
        dGeomRayGet(geom, start, direction);
        const Vector3 length = toVector3(direction) * static_cast<float>(dGeomRayGetLength(geom));
        Draw::ray(Ray::fromOriginAndDirection(outer.pointToWorldSpace(toVector3(start)),
                                              outer.vectorToWorldSpace(length)),
                  rd, wire);
        break;
    }
    case dBoxClass: {
        dVector3 lengths;
        dGeomBoxGetLengths(geom, lengths);
        const Vector3 half = toVector3(lengths) * 0.5f;
        Draw::box(frame.toWorldSpace(Box(-half, half)), rd, noFill, wire);
        break;
    }
    case dSphereClass:
        Draw::sphere(Sphere(frame.translation, static_cast<float>(dGeomSphereGetRadius(geom))), rd, noFill, wire);
        break;
    case dCapsuleClass:
    case dCylinderClass: {
        // ODE's capsules and cylinders lie along their local z axis; length
        // is the straight part.
        dReal radius = 0, length = 0;
        if (geomClass == dCapsuleClass) {
            dGeomCapsuleGetParams(geom, &radius, &length);
        } else {
            dGeomCylinderGetParams(geom, &radius, &length);
        }
        const Vector3 p1 = frame.pointToWorldSpace(Vector3(0, 0, static_cast<float>(-length / 2)));
        const Vector3 p2 = frame.pointToWorldSpace(Vector3(0, 0, static_cast<float>(length / 2)));
        if (geomClass == dCapsuleClass) {
            Draw::capsule(Capsule(p1, p2, static_cast<float>(radius)), rd, noFill, wire);
        } else {
            Draw::cylinder(Cylinder(p1, p2, static_cast<float>(radius)), rd, noFill, wire);
        }
        break;
    }
    default:
        break;
    }
}
#pragma GCC diagnostic pop

}  // namespace

Color4 debugDrawColor(int geomClass) {
    switch (geomClass) {
    case dBoxClass: return Color4(1, 0.5f, 0, WIRE_ALPHA);
    case dCapsuleClass: return Color4(1, 0, 1, WIRE_ALPHA);
    case dCylinderClass: return Color4(0, 1, 1, WIRE_ALPHA);
    case dSphereClass: return Color4(1, 1, 0, WIRE_ALPHA);
    case dTriMeshClass: return Color4(0, 1, 0, WIRE_ALPHA);
    case dRayClass: return Color4(1, 1, 1, WIRE_ALPHA);
    default: return Color4::clear();
    }
}

void debugDrawSpace(RenderDevice* rd, dSpaceID space) {
    const int n = dSpaceGetNumGeoms(space);
    for (int i = 0; i < n; ++i) {
        drawGeom(rd, dSpaceGetGeom(space, i), CoordinateFrame());
    }
}

}  // namespace vosk
