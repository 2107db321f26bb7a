/*
 * Defines Shape's typed accessors so that each asserts in debug builds and then returns a
 * reference to a function-local static default object, which lives for the rest of the run, so the
 * reference never dangles. MeshShape copies the vertex array and keeps only those index triangles
 * that lie fully inside it.
 */
#include "G3D/Shape.h"

namespace G3D {

const Box& Shape::box() const {
    debugAssertM(false, "Shape is not a box");
    static const Box none;
    return none;
}

const Sphere& Shape::sphere() const {
    debugAssertM(false, "Shape is not a sphere");
    static const Sphere none;
    return none;
}

const Cylinder& Shape::cylinder() const {
    debugAssertM(false, "Shape is not a cylinder");
    static const Cylinder none;
    return none;
}

const Capsule& Shape::capsule() const {
    debugAssertM(false, "Shape is not a capsule");
    static const Capsule none;
    return none;
}

const Plane& Shape::plane() const {
    debugAssertM(false, "Shape is not a plane");
    static const Plane none;
    return none;
}

const Ray& Shape::ray() const {
    debugAssertM(false, "Shape is not a ray");
    static const Ray none;
    return none;
}

const Array<Vector3>& Shape::vertexArray() const {
    debugAssertM(false, "Shape is not a mesh");
    static const Array<Vector3> none;
    return none;
}

const Array<int>& Shape::indexArray() const {
    debugAssertM(false, "Shape is not a mesh");
    static const Array<int> none;
    return none;
}

MeshShape::MeshShape(const Array<Vector3>& vertices, const Array<int>& indices) : m_vertices(vertices) {
    debugAssertM(indices.size() % 3 == 0, "MeshShape index count is not a multiple of 3");
    const int n = vertices.size();
    m_indices.reserve(indices.size());
    bool allInRange = true;
    // A triangle with any bad index is dropped whole, keeping m_indices a multiple of 3 and in
    // range; e.g. with 4 vertices, (0,1,2, 1,2,9) keeps only (0,1,2).
    for (int t = 0; t + 2 < indices.size(); t += 3) {
        int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) {
            allInRange = false;
            continue;
        }
        m_indices.append(a, b, c);
    }
    // Asserted once after the loop, so without assertions the filtered list is kept silently.
    debugAssertM(allInRange, "MeshShape index out of range of the vertex array");
}

}  // namespace G3D
