/*
 * Builds connectivity, normals, tangent frames and bounds for triangle meshes given as a position
 * array plus a flat index array, three indices per triangle. computeAdjacency turns the indices
 * into Face, Edge and Vertex records; those faces feed computeNormals, and its vertex normals
 * together with the faces feed computeTangentSpaceBasis. Triangles or indices that point outside
 * the position array are skipped, after a debug assertion, rather than read. Both computeBounds
 * overloads share one helper that bounds only the vertices the index array refers to.
 */
#include "G3D/MeshAlg.h"

#include <cmath>
#include <map>

#include "G3D/AABox.h"
#include "G3D/Box.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"

namespace G3D {

namespace {

// Packs an ordered vertex pair into one map key, from in the high 32 bits and to in the low, so
// (1,2) and (2,1) differ; casting through uint32_t keeps a negative value from sign-extending into
// the high half.
uint64_t directedKey(int from, int to) {
    return (uint64_t(uint32_t(from)) << 32) | uint64_t(uint32_t(to));
}

// A unit vector perpendicular to n (n need not be unit, must not be zero).
Vector3 anyPerpendicular(const Vector3& n) {
    // Removes from a chosen axis its component along n; for a unit n, |n.x| < 0.9 means the X axis
    // is not nearly parallel, otherwise Y is used, so the remainder keeps a usable length.
    const Vector3 a = std::fabs(n.x) < 0.9f ? Vector3::unitX() : Vector3::unitY();
    return (a - n * (a.dot(n) / n.squaredLength())).direction();
}

}  // namespace

void MeshAlg::computeAdjacency(const Array<Vector3>& vertexGeometry, const Array<int>& indexArray,
                               Array<Face>& faceArray, Array<Edge>& edgeArray,
                               Array<Vertex>& vertexArray) {
    debugAssertM(indexArray.size() % 3 == 0, "Index array length is not a multiple of 3");
    const int n = vertexGeometry.size();
    // All outputs are cleared first, so a second call replaces earlier results; vertexArray gets
    // one entry per position, used or not.
    faceArray.clear();
    edgeArray.clear();
    vertexArray.clear();
    vertexArray.resize(n);
    faceArray.reserve(indexArray.size() / 3);

    // Edges waiting for the face that runs them the other way, by the
    // direction (from, to) of their first face. An ordered map: the vertex
    // numbers come from the model file, and a hash of them could be made to
    // put every edge in one bucket (the standard hash of an integer is the
    // integer), turning the pass quadratic in the faces.
    std::map<uint64_t, int> openEdges;

    // Steps one triangle at a time; the i + 2 bound drops a trailing partial triangle.
    for (int i = 0; i + 2 < indexArray.size(); i += 3) {
        const int v[3] = {indexArray[i], indexArray[i + 1], indexArray[i + 2]};
        bool inRange = true;
        for (int k = 0; k < 3; ++k) {
            inRange = inRange && v[k] >= 0 && v[k] < n;
        }
        // A triangle with any bad index is dropped whole, so face numbers f count only kept
        // triangles and can differ from i / 3.
        if (!inRange) {
            debugAssertM(false, "Triangle index out of range");
            continue;
        }
        const int f = faceArray.size();
        Face& face = faceArray.next();
        for (int k = 0; k < 3; ++k) {
            face.vertexIndex[k] = v[k];
            vertexArray[v[k]].faceIndex.append(f);
        }
        for (int k = 0; k < 3; ++k) {
            const int from = v[k];
            const int to = v[(k + 1) % 3];
            // Looks for the edge a neighbour opened when it walked the same two vertices the other
            // way; e.g. face 0 (0,1,2) opens 1->2, and face 1 (2,1,3) finds it under key (1,2) as
            // it walks 2->1.
            auto open = openEdges.find(directedKey(to, from));
            int e;
            if (open != openEdges.end()) {
                e = open->second;
                // Closing the edge here means a third face with the same direction opens a fresh
                // edge instead of overwriting faceIndex[1].
                openEdges.erase(open);
                edgeArray[e].faceIndex[1] = f;
            } else {
                e = edgeArray.size();
                Edge& edge = edgeArray.next();
                edge.vertexIndex[0] = from;
                edge.vertexIndex[1] = to;
                edge.faceIndex[0] = f;
                // A second face running the same way (non-manifold) gets its
                // own edge; the first stays open for a matching face.
                openEdges.emplace(directedKey(from, to), e);
                vertexArray[from].edgeIndex.append(e);
                // An edge whose two ends are the same vertex is listed on that vertex once, not
                // twice.
                if (to != from) {
                    vertexArray[to].edgeIndex.append(e);
                }
            }
            // Edge k runs from vertexIndex[k] to vertexIndex[(k+1)%3], so each face slot matches
            // the edge between those two corners.
            faceArray[f].edgeIndex[k] = e;
        }
    }
}

void MeshAlg::computeNormals(const Array<Vector3>& vertexGeometry, const Array<Face>& faceArray,
                             const Array<Vertex>& vertexArray, Array<Vector3>& vertexNormalArray,
                             Array<Vector3>& faceNormalArray) {
    (void)vertexArray;
    const int n = vertexGeometry.size();
    faceNormalArray.resize(faceArray.size());
    vertexNormalArray.resize(n);
    // The vertex sums start at zero whatever the output held before.
    for (int v = 0; v < n; ++v) {
        vertexNormalArray[v] = Vector3::zero();
    }

    // Face normals come out unit length; a face with a bad index, zero area or a non-finite cross
    // product gets a zero normal and adds nothing to its vertices.
    for (int f = 0; f < faceArray.size(); ++f) {
        const Face& face = faceArray[f];
        const int a = face.vertexIndex[0], b = face.vertexIndex[1], c = face.vertexIndex[2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            faceNormalArray[f] = Vector3::zero();
            continue;
        }
        // The cross product's length is twice the area: the sum is area-weighted.
        const Vector3 weighted =
            (vertexGeometry[b] - vertexGeometry[a]).cross(vertexGeometry[c] - vertexGeometry[a]);
        const float len = weighted.length();
        // The negated test also rejects NaN, since any comparison with NaN is false.
        if (!(len > 0) || !std::isfinite(len)) {
            faceNormalArray[f] = Vector3::zero();
            continue;
        }
        faceNormalArray[f] = weighted / len;
        vertexNormalArray[a] += weighted;
        vertexNormalArray[b] += weighted;
        vertexNormalArray[c] += weighted;
    }

    // A vertex no kept face touches, or whose face sums cancel (two opposite faces of equal area),
    // gets +Y, so every vertex normal is unit length.
    for (int v = 0; v < n; ++v) {
        const float len = vertexNormalArray[v].length();
        vertexNormalArray[v] = (len > 0 && std::isfinite(len)) ? vertexNormalArray[v] / len
                                                               : Vector3::unitY();
    }
}

void MeshAlg::computeTangentSpaceBasis(const Array<Vector3>& vertexArray,
                                       const Array<Vector2>& texCoordArray,
                                       const Array<Vector3>& vertexNormalArray,
                                       const Array<Face>& faceArray, Array<Vector3>& tangent,
                                       Array<Vector3>& binormal) {
    const int n = vertexArray.size();
    tangent.resize(n);
    binormal.resize(n);
    for (int v = 0; v < n; ++v) {
        tangent[v] = Vector3::zero();
        binormal[v] = Vector3::zero();
    }
    // Without one texture coordinate per vertex the face pass is skipped and every vertex gets the
    // fallback frame below; missing normals only mean +Y is used.
    const bool haveTexCoords = texCoordArray.size() >= n;
    const bool haveNormals = vertexNormalArray.size() >= n;
    debugAssertM(haveTexCoords, "Need one texture coordinate per vertex");

    if (haveTexCoords) {
        for (int f = 0; f < faceArray.size(); ++f) {
            const Face& face = faceArray[f];
            const int i0 = face.vertexIndex[0], i1 = face.vertexIndex[1], i2 = face.vertexIndex[2];
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) {
                continue;
            }
            const Vector3 e1 = vertexArray[i1] - vertexArray[i0];
            const Vector3 e2 = vertexArray[i2] - vertexArray[i0];
            // Skips zero-area triangles; the negated test also rejects NaN.
            if (!(e1.cross(e2).squaredLength() > 0)) {
                continue;
            }
            const Vector2 t1 = texCoordArray[i1] - texCoordArray[i0];
            const Vector2 t2 = texCoordArray[i2] - texCoordArray[i0];
            // det is the signed area factor of the triangle in texture space; zero means collinear
            // coordinates, for which no tangent can be solved.
            const float det = t1.x * t2.y - t2.x * t1.y;
            if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
                continue;
            }
            const float r = 1.0f / det;
            // Solves e1 = t1.x*T + t1.y*B and e2 = t2.x*T + t2.y*B by Cramer's rule; e.g. t1 =
            // (1,0) and t2 = (0,1) give det = 1, T = e1 and B = e2.
            const Vector3 t = (e1 * t2.y - e2 * t1.y) * r;
            const Vector3 b = (e2 * t1.x - e1 * t2.x) * r;
            if (!t.isFinite() || !b.isFinite()) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // Each face adds its unnormalised T and B to its three corners; lengths are sorted
                // out in the per-vertex pass.
                tangent[face.vertexIndex[k]] += t;
                binormal[face.vertexIndex[k]] += b;
            }
        }
    }

    for (int v = 0; v < n; ++v) {
        const Vector3 normal = haveNormals && vertexNormalArray[v].squaredLength() > 0
                                   ? vertexNormalArray[v].direction()
                                   : Vector3::unitY();
        // Removes the normal component so the tangent is perpendicular to the normal; if almost
        // nothing is left, any perpendicular is used.
        Vector3 t = tangent[v] - normal * normal.dot(tangent[v]);
        if (!(t.squaredLength() > 1e-20f) || !t.isFinite()) {
            t = anyPerpendicular(normal);
        } else {
            t = t.direction();
        }
        // Keep the handedness the texture mapping gave.
        Vector3 b = normal.cross(t);
        if (binormal[v].dot(b) < 0) {
            b = -b;
        }
        // The result is an orthonormal frame per vertex; the summed binormal only chose the sign,
        // so a mirrored texture island gives a negative dot and flips b.
        tangent[v] = t;
        binormal[v] = b;
    }
}

namespace {

// Box corners and sphere over the indexed vertices; false when none counted.
bool indexedBounds(const Array<Vector3>& vertexArray, const Array<int>& indexArray, Vector3& lo,
                   Vector3& hi, Sphere& sphere) {
    const int n = vertexArray.size();
    bool any = false;
    // Only vertices the index array names are counted, so unused positions never widen the bounds
    // and repeated indices change nothing.
    for (int i = 0; i < indexArray.size(); ++i) {
        const int v = indexArray[i];
        if (v < 0 || v >= n) {
            debugAssertM(false, "Triangle index out of range");
            continue;
        }
        if (!any) {
            lo = hi = vertexArray[v];
            any = true;
        } else {
            lo = lo.min(vertexArray[v]);
            hi = hi.max(vertexArray[v]);
        }
    }
    // With no valid index, both corners and the sphere collapse to the origin.
    if (!any) {
        lo = hi = Vector3::zero();
        sphere = Sphere(Vector3::zero(), 0);
        return false;
    }
    // The sphere is centred on the box midpoint with the farthest indexed vertex as radius, so it
    // encloses them all but need not be the smallest; e.g. (0,0,0) and (2,0,0) give centre
    // (1,0,0), radius 1.
    const Vector3 center = (lo + hi) * 0.5f;
    float r2 = 0;
    for (int i = 0; i < indexArray.size(); ++i) {
        const int v = indexArray[i];
        if (v >= 0 && v < n) {
            const float d2 = (vertexArray[v] - center).squaredLength();
            // Keeps the squared distance so only one square root is taken at the end.
            r2 = d2 > r2 ? d2 : r2;
        }
    }
    sphere = Sphere(center, std::sqrt(r2));
    return true;
}

}  // namespace

void MeshAlg::computeBounds(const Array<Vector3>& vertexArray, const Array<int>& indexArray,
                            AABox& box, Sphere& sphere) {
    Vector3 lo, hi;
    // The false return is ignored; with no valid index the box is the single point at the origin.
    indexedBounds(vertexArray, indexArray, lo, hi, sphere);
    box = AABox(lo, hi);
}

void MeshAlg::computeBounds(const Array<Vector3>& vertexArray, const Array<int>& indexArray,
                            Box& box, Sphere& sphere) {
    Vector3 lo, hi;
    indexedBounds(vertexArray, indexArray, lo, hi, sphere);
    box = Box(lo, hi);
}

}  // namespace G3D
