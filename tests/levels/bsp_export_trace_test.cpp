// Bezier tessellation, the triangle export and the collision trace.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Levels.h"
#include "levelfixtures.h"

using namespace levelstest;
using BSPMAP::Map;
using G3D::Array;
using G3D::Vector2;
using G3D::Vector3;

namespace {

// Gathers the ten output arrays of Map::getTriangles from one call, so each test reads positions,
// per-triangle texture and light map indices and the texture lists from one place.
struct Export {
    Array<Vector3> positions, normals;
    Array<int> indices, textureIndices, lightmapIndices, texCoordIndices;
    Array<Vector2> textureCoords, lightmapCoords;
    Array<G3D::TextureRef> textures, lightmaps;

    // The argument order must match getTriangles' own; swapping two arrays of one element type
    // would still compile.
    explicit Export(const Map& map) {
        map.getTriangles(positions, normals, indices, textureCoords, textureIndices, lightmapCoords, lightmapIndices,
                         texCoordIndices, textures, lightmaps);
    }
    // Indices come in threes, one per corner, so 60 indices are 20 triangles.
    int triangles() const { return indices.size() / 3; }
};

// A control vertex on the y = 0 plane with an upward normal; its texture coordinate is (x, z) and
// its light map coordinate a quarter of that, so (2, 4) gives (0.5, 1).
BSPMAP::Vertex gridVertex(float x, float z) {
    BSPMAP::Vertex v = BSPMAP::Vertex();
    v.position = Vector3(x, 0, z);
    v.normal = Vector3(0, 1, 0);
    v.textureCoord = Vector2(x, z);
    v.lightmapCoord = Vector2(x / 4, z / 4);
    return v;
}

// A level whose first face is turned into a patch of w x h control points
// laid on a flat grid; the patch vertices are appended to the vertex lump.
levelgen::BspFile levelWithPatch(int w, int h) {
    // Starts from the small level so every other face, texture and light map stays valid.
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    levelgen::FileFace& f = file.faces[0];
    f.type = BSPMAP::FACE_PATCH;
    // Pointing firstVertex at the current end of the vertex lump makes the patch read exactly the
    // w * h vertices appended below, in row-major order: row r, column c sits at firstVertex + r *
    // w + c.
    f.firstVertex = static_cast<int32_t>(file.vertices.size());
    f.numVertices = w * h;
    f.patchSize[0] = w;
    f.patchSize[1] = h;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            levelgen::FileVertex v = levelgen::FileVertex();
            // Columns and rows are 10 apart in the file's x and y, so a 3 x 3 patch spans 0..20 on
            // both.
            v.position[0] = c * 10.0f;
            v.position[1] = r * 10.0f;
            v.position[2] = 0;
            v.normal[2] = 1;
            file.vertices.push_back(v);
        }
    }
    return file;
}

}  // namespace

// Three control rows of three, the middle column raised 0.5 in z; level 5 gives (5 + 1) x (5 + 1)
// = 36 vertices and 5 strips of 2 x 6 = 12 indices, 60 in all.
TEST(Bezier, LevelFiveGivesSixBySixVerticesAndFiveStrips) {
    BSPMAP::Bezier piece;
    for (int l = 0; l < 3; ++l) {
        for (int c = 0; c < 3; ++c) piece.controls[3 * l + c] = gridVertex(c * 1.0f, l * 1.0f + (c == 1 ? 0.5f : 0));
    }
    piece.tessellate(5);
    EXPECT_EQ(piece.vertices.size(), 36);
    EXPECT_EQ(piece.indices.size(), 60);
    ASSERT_EQ(piece.trianglesPerRow.size(), 5);
    ASSERT_EQ(piece.rowIndexes.size(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(piece.trianglesPerRow[r], 12);
        EXPECT_EQ(piece.rowIndexes[r], 12 * r);
    }
    // Corners equal their control points; vertex i * 6 + j runs j along the
    // control rows (controls 0, 3, 6) and i along the columns.
    EXPECT_EQ(piece.vertices[0].position, piece.controls[0].position);
    // Vertex 5 is i = 0, j = 5, the far end of the first column of controls.
    EXPECT_EQ(piece.vertices[5].position, piece.controls[6].position);
    EXPECT_EQ(piece.vertices[30].position, piece.controls[2].position);
    EXPECT_EQ(piece.vertices[35].position, piece.controls[8].position);
    EXPECT_EQ(piece.vertices[35].color[0], 0);
    // Strip row 0 alternates the second row and the first.
    EXPECT_EQ(piece.indices[0], 6);
    EXPECT_EQ(piece.indices[1], 0);

    // A copy keeps drawing its own indices after the original is gone.
    std::unique_ptr<BSPMAP::Bezier> original(new BSPMAP::Bezier(piece));
    const BSPMAP::Bezier copy = *original;
    original.reset();
    // rowIndexes[4] is 48, the start of the last strip.
    EXPECT_EQ(copy.indices[copy.rowIndexes[4]], piece.indices[48]);
}

// Each table count equals (w - 1) / 2 times (h - 1) / 2 in integer division: 5 x 3 gives 2 x 1, 4
// x 3 gives 1 x 1 and 2 x 3 gives 0 pieces.
TEST(Bezier, PatchSizesSplitIntoPieces) {
    const struct {
        int w, h, pieces;
    } cases[] = {{3, 3, 1}, {5, 3, 2}, {3, 5, 2}, {5, 5, 4}, {4, 3, 1}, {2, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Map map;
        ASSERT_TRUE(loadBytes(map, levelWithPatch(c.w, c.h).serialize()));
        ASSERT_EQ(map.faceArray[0]->type(), BSPMAP::FACE_PATCH);
        // The type was checked just above, so the downcast matches the object.
        const BSPMAP::Patch* patch = static_cast<const BSPMAP::Patch*>(map.faceArray[0]);
        ASSERT_EQ(patch->bezier.size(), c.pieces);
        if (c.w == 5 && c.h == 3) {
            // Piece k = 1 starts two control columns to the right.
            EXPECT_EQ(patch->bezier[1].controls[0].position, map.vertices[map.vertices.size() - 15 + 2].position);
            // Control 5 is piece row 1, column 2, which is patch row 1, column 4: offset 5 + 4.
            EXPECT_EQ(patch->bezier[1].controls[5].position, map.vertices[map.vertices.size() - 15 + 5 + 4].position);
        }
    }
}

// The box's faces lose their light map, so only the rest should be exported.
TEST(TriangleExport, OnlyLightMappedFacesBecomeTrianglesWoundCounterClockwise) {
    levelgen::LevelDescription d = smallLevel();
    d.solids[1].lightMapped = false;
    const levelgen::BspFile file = levelgen::buildLevel(d);
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    const Export e(map);

    int expected = 0;
    // The expected count is one triangle per three mesh vertices of every face still holding a
    // light map.
    for (const levelgen::FileFace& f : file.faces) expected += f.lightmap >= 0 ? f.numMeshVertices / 3 : 0;
    ASSERT_GT(expected, 0);
    EXPECT_EQ(e.triangles(), expected);
    // Every map vertex is exported even when its face is skipped, so indices keep the file's
    // numbering.
    EXPECT_EQ(e.positions.size(), map.vertices.size());
    EXPECT_EQ(e.textureIndices.size(), expected);
    EXPECT_EQ(e.lightmapIndices.size(), expected);
    EXPECT_EQ(e.textures.size(), 2);
    EXPECT_EQ(e.texCoordIndices.size(), 0);
    // Counterclockwise winding means the cross of the two edges from the first corner points along
    // that corner's normal.
    for (int t = 0; t < e.triangles(); ++t) {
        const Vector3& a = e.positions[e.indices[3 * t]];
        const Vector3& b = e.positions[e.indices[3 * t + 1]];
        const Vector3& c = e.positions[e.indices[3 * t + 2]];
        EXPECT_GT((b - a).cross(c - a).dot(e.normals[e.indices[3 * t]]), 0) << "triangle " << t;
        EXPECT_EQ(e.textureIndices[t], 0) << "the box's faces have no light map";
    }
    // The first face's first triangle reverses the file's mesh vertices.
    const levelgen::FileFace& f0 = file.faces[0];
    // The export lists each file triangle's corners last first, which turns the file's winding
    // around.
    EXPECT_EQ(e.indices[0], f0.firstVertex + file.meshVertices[f0.firstMeshVertex + 2]);
    EXPECT_EQ(e.indices[1], f0.firstVertex + file.meshVertices[f0.firstMeshVertex + 1]);
    EXPECT_EQ(e.indices[2], f0.firstVertex + file.meshVertices[f0.firstMeshVertex]);
}

TEST(TriangleExport, TrianglesWithoutAPlaneAreLeftOut) {
    // The first face's first triangle is made flat in each case; every other
    // triangle of the level is exported as before.
    const struct {
        const char* what;
        void (*flatten)(levelgen::BspFile&, const levelgen::FileFace&);
    } cases[] = {
        {"repeated corner",
         [](levelgen::BspFile& f, const levelgen::FileFace& face) {
             // Repeating the first mesh vertex leaves the triangle two distinct corners and no
             // area.
             f.meshVertices[face.firstMeshVertex + 1] = f.meshVertices[face.firstMeshVertex];
         }},
        {"collinear corners",
         [](levelgen::BspFile& f, const levelgen::FileFace& face) {
             float* a = f.vertices[face.firstVertex + f.meshVertices[face.firstMeshVertex]].position;
             float* b = f.vertices[face.firstVertex + f.meshVertices[face.firstMeshVertex + 1]].position;
             float* c = f.vertices[face.firstVertex + f.meshVertices[face.firstMeshVertex + 2]].position;
             // c = a + 2 (b - a) puts c on the line through a and b, past b: a = (0, 0, 0) and b =
             // (1, 0, 0) give c = (2, 0, 0).
             for (int k = 0; k < 3; ++k) c[k] = a[k] + 2 * (b[k] - a[k]);
         }},
    };
    Map whole;
    ASSERT_TRUE(loadBytes(whole, levelgen::buildLevel(smallLevel()).serialize()));
    // The unchanged level gives the count that each flattened level must fall one short of.
    const int all = Export(whole).triangles();
    ASSERT_GT(all, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        levelgen::BspFile file = levelgen::buildLevel(smallLevel());
        c.flatten(file, file.faces[0]);
        Map map;
        ASSERT_TRUE(loadBytes(map, file.serialize()));
        const Export e(map);
        EXPECT_EQ(e.triangles(), all - 1);
        EXPECT_EQ(e.textureIndices.size(), e.triangles());
        EXPECT_EQ(e.lightmapIndices.size(), e.triangles());
        for (int t = 0; t < e.triangles(); ++t) {
            const Vector3& a = e.positions[e.indices[3 * t]];
            const Vector3& b = e.positions[e.indices[3 * t + 1]];
            const Vector3& d = e.positions[e.indices[3 * t + 2]];
            // No triangle of zero area may remain.
            EXPECT_GT((b - a).cross(d - a).length(), 0) << "triangle " << t;
        }
    }
}

// With no face light-mapped no triangle is written, yet the vertex array is still filled in full.
TEST(TriangleExport, MapWithoutLightMapsExportsVerticesOnly) {
    levelgen::LevelDescription d = smallLevel();
    for (levelgen::Solid& s : d.solids) s.lightMapped = false;
    Map map;
    ASSERT_TRUE(loadBytes(map, levelgen::buildLevel(d).serialize()));
    const Export e(map);
    EXPECT_EQ(e.triangles(), 0);
    EXPECT_EQ(e.positions.size(), map.vertices.size());
    EXPECT_GT(e.positions.size(), 0);
}

// One 3 x 3 piece yields 36 vertices appended after the map's own and 5 strips of 12 indices; a
// strip of 12 gives 10 triangles, so 50 in all.
TEST(TriangleExport, PatchPieceGivesThirtySixVerticesAndFiftyTriangles) {
    levelgen::BspFile file = levelWithPatch(3, 3);
    file.faces[0].lightmap = 0;
    file.faces[0].texture = 1;
    // Only the patch keeps a light map.
    for (size_t i = 1; i < file.faces.size(); ++i) file.faces[i].lightmap = -1;
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    const Export e(map);
    EXPECT_EQ(e.positions.size(), map.vertices.size() + 36);
    ASSERT_EQ(e.triangles(), 50);
    for (int t = 0; t < 50; ++t) {
        EXPECT_EQ(e.textureIndices[t], 1);
        EXPECT_EQ(e.lightmapIndices[t], 0);
        const Vector3& a = e.positions[e.indices[3 * t]];
        const Vector3& b = e.positions[e.indices[3 * t + 1]];
        const Vector3& c = e.positions[e.indices[3 * t + 2]];
        // The patch lies in the file's z = 0 plane facing file +z (world +y).
        EXPECT_GT((b - a).cross(c - a).y, 0) << "triangle " << t;
        // Patch triangles index only the appended vertices, never the map's.
        EXPECT_GE(e.indices[3 * t], map.vertices.size());
    }
}

// Each index must fall inside the positions array; the floor check then sums the area of triangles
// at y = 0 facing up.
TEST(TriangleExport, SoccerFloorIsCoveredAndEveryIndexValid) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    const Export e(map);
    ASSERT_GT(e.triangles(), 0);
    double floorArea = 0;
    for (int t = 0; t < e.triangles(); ++t) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(e.indices[3 * t + k], 0);
            ASSERT_LT(e.indices[3 * t + k], e.positions.size());
        }
        const Vector3& a = e.positions[e.indices[3 * t]];
        const Vector3& b = e.positions[e.indices[3 * t + 1]];
        const Vector3& c = e.positions[e.indices[3 * t + 2]];
        const Vector3 n = (b - a).cross(c - a);
        // For a flat triangle facing up the cross product's y is twice its area, so n.y / 2 is
        // added.
        if (std::fabs(a.y) < 1e-4 && std::fabs(b.y) < 1e-4 && std::fabs(c.y) < 1e-4 && n.y > 0) floorArea += n.y / 2;
    }
    // 56 x 44 is the field's area in map units.
    EXPECT_GE(floorArea, 56.0 * 44.0) << "the floor at y = 0 covers the field, facing up";
}

TEST(Trace, BoxesStopAtFloorAndWallsAndMissOpenSpace) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));

    // Zero extents trace a point; falling from y 5 to y -5 it meets the floor at y 0, half way.
    BSPMAP::TraceResult down = map.trace(Vector3(1, 5, 2), Vector3(1, -5, 2), Vector3(0, 0, 0));
    EXPECT_NEAR(down.fraction, 0.5, 0.01);
    EXPECT_NEAR(down.end.y, 0, 0.05);
    EXPECT_EQ(down.normal, Vector3(0, 1, 0));
    EXPECT_FALSE(down.startSolid);

    // A box of half-extent 0.5 stops with its centre 0.5 above the floor.
    BSPMAP::TraceResult boxDown = map.trace(Vector3(1, 5, 2), Vector3(1, -5, 2), Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(boxDown.end.y, 0.5, 0.05);

    BSPMAP::TraceResult wall = map.trace(Vector3(20, 0.8f, 3), Vector3(40, 0.8f, 3), Vector3(0.25f, 0.25f, 0.25f));
    EXPECT_LT(wall.fraction, 1);
    // The wall at x 30 stops a box of half-extent 0.25 with its centre at 29.75.
    EXPECT_NEAR(wall.end.x, 30 - 0.25, 0.05);
    EXPECT_EQ(wall.normal, Vector3(-1, 0, 0));

    const Vector3 from(-5, 3, -5), to(8, 4, 7);
    BSPMAP::TraceResult open = map.trace(from, to, Vector3(0.3f, 0.3f, 0.3f));
    EXPECT_EQ(open.fraction, 1);
    EXPECT_EQ(open.end, to);
    EXPECT_EQ(open.normal, Vector3::zero());

    // Starting below the floor inside solid sets startSolid.
    BSPMAP::TraceResult buried = map.trace(Vector3(0, -0.5f, 0), Vector3(0, -0.6f, 0), Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_TRUE(buried.startSolid);
}

TEST(Trace, NonSolidBrushesAreIgnored) {
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    // With the box's texture no longer solid, a level trace at y 0.5 passes through it, while a
    // downward trace still meets the floor.
    file.textures[1].contents = 0x20;  // the box: not solid
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    const BSPMAP::TraceResult through = map.trace(Vector3(-3, 0.5f, 0), Vector3(3, 0.5f, 0), Vector3());
    EXPECT_EQ(through.fraction, 1);
    const BSPMAP::TraceResult floor = map.trace(Vector3(-3, 0.5f, 0), Vector3(-3, -0.5f, 0), Vector3());
    EXPECT_LT(floor.fraction, 1);
}

TEST(Trace, StepSlideMoveClimbsLowStepsOnly) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "ramps_and_stairs.bsp"));
    const Vector3 extents(0.2f, 0.2f, 0.2f);

    // Stairs of 0.2 steps start at x = -20 (z 6..11).
    Vector3 p(-22, 0.25f, 8.5f);
    for (int i = 0; i < 30; ++i) {
        Vector3 v(0.25f, 0, 0);
        map.stepSlideMove(p, v, extents);
    }
    // A height above 1 means more than five 0.2 steps were climbed.
    EXPECT_GT(p.y, 1.0f) << "climbed several 0.2 steps";
    EXPECT_GT(p.x, -16);

    // A 0.9 block at x 8..12, z -20..-15 stops the box.
    Vector3 q(6, 0.25f, -17.5f);
    for (int i = 0; i < 20; ++i) {
        Vector3 v(0.25f, 0, 0);
        map.stepSlideMove(q, v, extents);
    }
    // The box stops at the block's face less its 0.2 half-extent, and staying below 0.5 shows the
    // 0.9 block was not stepped onto.
    EXPECT_LT(q.x, 8 - 0.2f + 0.01f);
    EXPECT_LT(q.y, 0.5f);

    // Zero velocity moves nothing.
    Vector3 r(0, 1, 0), zero;
    map.move(r, zero, extents);
    EXPECT_EQ(r, Vector3(0, 1, 0));
}

// With an overbounce of 1 the y part, -2, is removed entirely; with 1.5 the removed part is -1 x
// 1.5, so y becomes -1 - (-1.5) = 0.5.
TEST(Trace, ClipVelocityRemovesTheNormalPart) {
    Map map;
    Vector3 out;
    map.clipVelocity(Vector3(3, -2, 0.05f), Vector3(0, 1, 0), out, 1.0f);
    EXPECT_EQ(out, Vector3(3, 0, 0));
    map.clipVelocity(Vector3(1, -1, 0), Vector3(0, 1, 0), out, 1.5f);
    EXPECT_NEAR(out.y, 0.5f, 1e-6);
}
