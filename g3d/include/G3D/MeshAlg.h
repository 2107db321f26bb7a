// MeshAlg: algorithms over indexed triangle meshes (adjacency, normals,
// tangent frames, bounds).
//
// Choices of this layer: no vertex welding anywhere (vertices are the indices
// given, so hard edges need duplicated vertices); degenerate triangles are
// skipped by the normal and tangent computations instead of dividing by zero.
#pragma once

#include "G3D/Array.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"

namespace G3D {

class AABox;
class Box;
class Sphere;

class MeshAlg {
public:
    // Index value meaning "no face" or "no edge".
    enum { NONE = -1 };

    // Positions and per-vertex normals of a mesh, both in the same space.
    class Geometry {
    public:
        Array<Vector3> vertexArray;
        Array<Vector3> normalArray;

        void clear() {
            vertexArray.clear();
            normalArray.clear();
        }
    };

    // One triangle: its three vertices (counter-clockwise seen from the front)
    // and the edges between vertices i and i+1.
    struct Face {
        int vertexIndex[3] = {NONE, NONE, NONE};
        int edgeIndex[3] = {NONE, NONE, NONE};
    };

    // An edge runs vertexIndex[0] -> vertexIndex[1] in faceIndex[0] and the
    // other way in faceIndex[1]; a boundary edge has one face NONE.
    struct Edge {
        int vertexIndex[2] = {NONE, NONE};
        int faceIndex[2] = {NONE, NONE};

        bool boundary() const { return faceIndex[0] == NONE || faceIndex[1] == NONE; }
    };

    // The edges and faces that touch one vertex.
    struct Vertex {
        Array<int> edgeIndex;
        Array<int> faceIndex;
    };

    // Builds faces, edges and per-vertex adjacency from a triangle list
    // (three indices per face). Choice: vertices are matched by index only,
    // never by position. Triangles naming a vertex outside vertexGeometry
    // raise a debug assertion and are left out.
    static void computeAdjacency(const Array<Vector3>& vertexGeometry,
                                 const Array<int>& indexArray,
                                 Array<Face>& faceArray,
                                 Array<Edge>& edgeArray,
                                 Array<Vertex>& vertexArray);

    // Per-vertex normals: the area-weighted sum of the normals of the faces
    // that use the vertex index, normalised. Choice: zero-area faces add
    // nothing and get a zero face normal; a vertex whose sum is zero gets
    // (0, 1, 0). faceNormalArray gets one unit normal per face.
    static void computeNormals(const Array<Vector3>& vertexGeometry,
                               const Array<Face>& faceArray,
                               const Array<Vertex>& vertexArray,
                               Array<Vector3>& vertexNormalArray,
                               Array<Vector3>& faceNormalArray);

    // Per-vertex tangent (direction of increasing u) and binormal (increasing
    // v), orthogonalised against the vertex normal. Faces with zero area or
    // zero texture-coordinate area are skipped; a vertex left without a usable
    // tangent gets some unit vector perpendicular to its normal.
    static void computeTangentSpaceBasis(const Array<Vector3>& vertexArray,
                                         const Array<Vector2>& texCoordArray,
                                         const Array<Vector3>& vertexNormalArray,
                                         const Array<Face>& faceArray,
                                         Array<Vector3>& tangent,
                                         Array<Vector3>& binormal);

    // Bounds of the vertices named by indexArray (only those). Choice: the
    // sphere is centred on the box centre with the largest distance to a
    // vertex as radius; no indices give a zero box and a zero sphere at the
    // origin. Out-of-range indices raise a debug assertion and are skipped.
    static void computeBounds(const Array<Vector3>& vertexArray,
                              const Array<int>& indexArray,
                              AABox& box, Sphere& sphere);
    static void computeBounds(const Array<Vector3>& vertexArray,
                              const Array<int>& indexArray,
                              Box& box, Sphere& sphere);
};

}  // namespace G3D
