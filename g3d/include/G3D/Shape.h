// Shape: reference-counted collision and debug-drawing geometry, in the space
// of whatever carries it (an entity part). One subclass per kind; the base
// accessors of the other kinds raise a debug assertion.
#pragma once

#include "G3D/Array.h"
#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Color4.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Cylinder.h"
#include "G3D/Plane.h"
#include "G3D/Ray.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Sphere.h"
#include "G3D/Vector3.h"

namespace G3D {

class RenderDevice;
class Shape;

typedef ReferenceCountedPointer<Shape> ShapeRef;

class Shape : public ReferenceCountedObject {
public:
    enum Type { NONE = 0, MESH = 1, BOX = 2, CYLINDER = 3, SPHERE = 4, RAY = 5, CAPSULE = 6, PLANE = 7 };

    virtual ~Shape() {}

    virtual Type type() const = 0;

    // Volume in cubic world units. Choice: 0 for MESH, PLANE and RAY.
    virtual float volume() const = 0;

    // The primitive of a shape of that kind; on another kind, the debug
    // assertion "Shape is not a <kind>" and a default primitive.
    virtual const Box& box() const;
    virtual const Sphere& sphere() const;
    virtual const Cylinder& cylinder() const;
    virtual const Capsule& capsule() const;
    virtual const Plane& plane() const;
    virtual const Ray& ray() const;
    // A mesh's vertices (contiguous floats, stride 12) and its triangles'
    // vertex indices (3 per triangle).
    virtual const Array<Vector3>& vertexArray() const;
    virtual const Array<int>& indexArray() const;

    // Draws the shape at cframe with solid faces and wire edges (needs a GL
    // context; lives in the drawing half of the layer). Choice: a PLANE is a
    // 50 x 50 square centred on the point of the plane closest to the
    // origin, a MESH is drawn as wire triangles only, a RAY as a line in the
    // solid colour.
    void render(RenderDevice* rd, const CoordinateFrame& cframe,
                Color4 solidColor = Color4(0.5f, 0.5f, 0, 0.5f),
                Color4 wireColor = Color4(0, 0, 0, 1)) const;

protected:
    Shape() {}
};

class MeshShape : public Shape {
public:
    // Copies the arrays. Choice: a triangle with an index outside the vertex
    // array, and a trailing incomplete triangle, raise a debug assertion and
    // are dropped, so the index array is always safe to hand to ODE.
    MeshShape(const Array<Vector3>& vertices, const Array<int>& indices);

    Type type() const override { return MESH; }
    float volume() const override { return 0; }
    // The arrays must not change while something (an ODE trimesh) reads them
    // in place; MeshShape never changes them after construction.
    const Array<Vector3>& vertexArray() const override { return m_vertices; }
    const Array<int>& indexArray() const override { return m_indices; }

private:
    Array<Vector3> m_vertices;
    Array<int> m_indices;
};

class BoxShape : public Shape {
public:
    explicit BoxShape(const Box& b) : m_box(b) {}
    Type type() const override { return BOX; }
    float volume() const override { return m_box.volume(); }
    const Box& box() const override { return m_box; }

private:
    Box m_box;
};

class SphereShape : public Shape {
public:
    explicit SphereShape(const Sphere& s) : m_sphere(s) {}
    Type type() const override { return SPHERE; }
    float volume() const override { return m_sphere.volume(); }
    const Sphere& sphere() const override { return m_sphere; }

private:
    Sphere m_sphere;
};

class CylinderShape : public Shape {
public:
    explicit CylinderShape(const Cylinder& c) : m_cylinder(c) {}
    Type type() const override { return CYLINDER; }
    float volume() const override { return m_cylinder.volume(); }
    const Cylinder& cylinder() const override { return m_cylinder; }

private:
    Cylinder m_cylinder;
};

class CapsuleShape : public Shape {
public:
    explicit CapsuleShape(const Capsule& c) : m_capsule(c) {}
    Type type() const override { return CAPSULE; }
    float volume() const override { return m_capsule.volume(); }
    const Capsule& capsule() const override { return m_capsule; }

private:
    Capsule m_capsule;
};

class PlaneShape : public Shape {
public:
    explicit PlaneShape(const Plane& p) : m_plane(p) {}
    Type type() const override { return PLANE; }
    float volume() const override { return 0; }
    const Plane& plane() const override { return m_plane; }

private:
    Plane m_plane;
};

class RayShape : public Shape {
public:
    explicit RayShape(const Ray& r) : m_ray(r) {}
    Type type() const override { return RAY; }
    float volume() const override { return 0; }
    const Ray& ray() const override { return m_ray; }

private:
    Ray m_ray;
};

}  // namespace G3D
