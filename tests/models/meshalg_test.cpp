// MeshAlg: adjacency, normals, tangent frames and bounds, including the
// degenerate triangles the cylinder builder makes on purpose.
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/AABox.h"
#include "G3D/Box.h"
#include "G3D/MeshAlg.h"
#include "G3D/Sphere.h"
#include "model_test_support.h"

using namespace G3D;

namespace {

using modeltest::expectNear;

struct Mesh {
    Array<Vector3> vertex;
    Array<int> index;
    Array<MeshAlg::Face> face;
    Array<MeshAlg::Edge> edge;
    Array<MeshAlg::Vertex> adjacency;
    Array<Vector3> normal;
    Array<Vector3> faceNormal;

    void derive() {
        MeshAlg::computeAdjacency(vertex, index, face, edge, adjacency);
        MeshAlg::computeNormals(vertex, face, adjacency, normal, faceNormal);
    }
};

// A unit square in the x-y plane (two counter-clockwise triangles seen from +z).
Mesh square() {
    Mesh m;
    m.vertex.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0));
    m.index.append(0, 1, 2);
    m.index.append(0, 2, 3);
    return m;
}

}  // namespace

TEST(MeshAlgAdjacency, SharedEdgeHasBothFacesAndBoundaryEdgesOne) {
    Mesh m = square();
    m.derive();
    ASSERT_EQ(m.face.size(), 2);
    ASSERT_EQ(m.edge.size(), 5);
    int boundary = 0;
    for (const MeshAlg::Edge& e : m.edge) {
        if (e.boundary()) {
            ++boundary;
        } else {
            // The diagonal 0-2 is shared, run one way by each face.
            EXPECT_EQ(std::min(e.vertexIndex[0], e.vertexIndex[1]), 0);
            EXPECT_EQ(std::max(e.vertexIndex[0], e.vertexIndex[1]), 2);
            EXPECT_EQ(e.faceIndex[0] + e.faceIndex[1], 1);
        }
    }
    EXPECT_EQ(boundary, 4);
    EXPECT_EQ(m.adjacency[0].faceIndex.size(), 2);
    EXPECT_EQ(m.adjacency[1].faceIndex.size(), 1);
    EXPECT_EQ(m.adjacency[0].edgeIndex.size(), 3);
    for (const MeshAlg::Face& f : m.face) {
        for (int k = 0; k < 3; ++k) {
            const MeshAlg::Edge& e = m.edge[f.edgeIndex[k]];
            EXPECT_TRUE((e.vertexIndex[0] == f.vertexIndex[k] && e.vertexIndex[1] == f.vertexIndex[(k + 1) % 3]) ||
                        (e.vertexIndex[1] == f.vertexIndex[k] && e.vertexIndex[0] == f.vertexIndex[(k + 1) % 3]));
        }
    }
}

TEST(MeshAlgAdjacency, VerticesAreNotWeldedByPosition) {
    Mesh m = square();
    // A duplicate of vertex 2 used by the second triangle: no shared edge now.
    m.vertex.append(Vector3(1, 1, 0));
    m.index[4] = 4;
    m.derive();
    EXPECT_EQ(m.edge.size(), 6);
    for (const MeshAlg::Edge& e : m.edge) EXPECT_TRUE(e.boundary());
}

TEST(MeshAlgAdjacency, OutOfRangeTriangleIsAnAssertionAndLeftOut) {
    modeltest::AssertionRecorder asserts;
    Mesh m = square();
    m.index.append(0, 1, 7);
    m.derive();
    EXPECT_EQ(m.face.size(), 2);
    EXPECT_TRUE(asserts.sawMessage("Triangle index out of range"));
}

TEST(MeshAlgNormals, FlatSquareFacesPlusZ) {
    Mesh m = square();
    m.derive();
    for (const Vector3& n : m.normal) expectNear(n, Vector3(0, 0, 1));
    for (const Vector3& n : m.faceNormal) expectNear(n, Vector3(0, 0, 1));
}

TEST(MeshAlgNormals, SumIsWeightedByArea) {
    // Vertex 0 is shared by a large triangle facing +z and a small one facing +x.
    Mesh m;
    m.vertex.append(Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 4, 0));
    m.vertex.append(Vector3(0, 1, 0), Vector3(0, 0, 1));
    m.index.append(0, 1, 2);  // area 8, +z
    m.index.append(0, 3, 4);  // area 0.5, +x
    m.derive();
    expectNear(m.normal[0], Vector3(0.5f, 0, 8).direction());
}

TEST(MeshAlgNormals, DegenerateTrianglesAreSkippedAndLonelyVerticesPointUp) {
    Mesh m = square();
    // A zero-area fan triangle (two equal corners) like the cylinder caps end in,
    // and an unused vertex.
    m.vertex.append(Vector3(5, 5, 5));
    m.index.append(0, 2, 2);
    m.derive();
    for (int v = 0; v < 4; ++v) expectNear(m.normal[v], Vector3(0, 0, 1));
    expectNear(m.normal[4], Vector3(0, 1, 0));
    expectNear(m.faceNormal[2], Vector3(0, 0, 0));
    for (const Vector3& n : m.normal) EXPECT_TRUE(n.isFinite());
}

TEST(MeshAlgTangents, FollowTextureAxesAndSkipDegenerateMapping) {
    Mesh m = square();
    Array<Vector2> uv;
    uv.append(Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1));
    // Vertices 4-6 form a triangle whose texture coordinates collapse.
    m.vertex.append(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1));
    uv.append(Vector2(0, 0), Vector2(0, 0), Vector2(0, 0));
    m.index.append(4, 5, 6);
    m.derive();

    Array<Vector3> tangent, binormal;
    MeshAlg::computeTangentSpaceBasis(m.vertex, uv, m.normal, m.face, tangent, binormal);
    ASSERT_EQ(tangent.size(), 7);
    for (int v = 0; v < 4; ++v) {
        expectNear(tangent[v], Vector3(1, 0, 0), 1e-4f);
        expectNear(binormal[v], Vector3(0, 1, 0), 1e-4f);
    }
    // Unit, finite and perpendicular to the normal even without a usable face.
    for (int v = 0; v < 7; ++v) {
        EXPECT_TRUE(tangent[v].isFinite());
        EXPECT_NEAR(tangent[v].length(), 1.0f, 1e-5f);
        EXPECT_NEAR(tangent[v].dot(m.normal[v]), 0.0f, 1e-5f);
    }
}

TEST(MeshAlgBounds, CoverOnlyIndexedVertices) {
    Array<Vector3> v;
    v.append(Vector3(-1, 0, 0), Vector3(1, 2, 0), Vector3(1, 0, 4), Vector3(100, 100, 100));
    Array<int> index;
    index.append(0, 1, 2);
    AABox aabox;
    Box box;
    Sphere sphere;
    MeshAlg::computeBounds(v, index, aabox, sphere);
    expectNear(aabox.low(), Vector3(-1, 0, 0));
    expectNear(aabox.high(), Vector3(1, 2, 4));
    expectNear(sphere.center, Vector3(0, 1, 2));
    EXPECT_NEAR(sphere.radius, std::sqrt(1.0f + 1 + 4), 1e-5f);
    MeshAlg::computeBounds(v, index, box, sphere);
    expectNear(box.center(), Vector3(0, 1, 2));
    expectNear(box.extent(), Vector3(2, 2, 4));
}

TEST(MeshAlgBounds, NoIndicesGiveZeroBounds) {
    Array<Vector3> v;
    v.append(Vector3(3, 3, 3));
    AABox box(Vector3(1, 1, 1), Vector3(2, 2, 2));
    Sphere sphere(Vector3(1, 1, 1), 5);
    MeshAlg::computeBounds(v, Array<int>(), box, sphere);
    expectNear(box.low(), Vector3::zero());
    expectNear(box.high(), Vector3::zero());
    EXPECT_EQ(sphere.radius, 0.0f);
    expectNear(sphere.center, Vector3::zero());
}
