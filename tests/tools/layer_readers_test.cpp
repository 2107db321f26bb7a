// The made data files, loaded the way the game loads them (no window:
// fonts load without a GL context).
#include <gtest/gtest.h>

#include <string>

#include "G3D/Array.h"
#include "G3D/GFont.h"
#include "G3D/GImage.h"
#include "G3D/IFSModel.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"

using namespace G3D;

TEST(LayerReaders, FontsLoadWithTheirGlyphs) {
    for (const char* file : {"console-small.fnt", "dominant.fnt"}) {
        SCOPED_TRACE(file);
        // fromFile must return a non-null reference for both font files.
        GFontRef font = GFont::fromFile(file);
        ASSERT_TRUE(font.notNull());
        EXPECT_EQ(font->firstChar(), 32);
        EXPECT_EQ(font->numGlyphs(), 95);
        // At size 20 the bounds height must be 20. "WWWW" must come out wider than "iiii", so the
        // glyph advances reach the loader.
        Vector2 wide = font->get2DStringBounds("WWWW", 20);
        Vector2 narrow = font->get2DStringBounds("iiii", 20);
        EXPECT_EQ(wide.y, 20);
        EXPECT_GT(wide.x, narrow.x);
        EXPECT_GT(narrow.x, 0);
    }
}

TEST(LayerReaders, ImagesDecodeAtTheirSizes) {
    struct Case {
        std::string file;
        int width, height;
        bool alpha;
    };
    // A true alpha flag expects 4 channels and false expects 3. Through GImage, the grid and
    // buttons must therefore report 3 channels, although data_files_test also accepts 4 for them.
    std::vector<Case> cases = {
        {"grid.png", 256, 256, false},   {"wood-crate.jpg", 256, 256, false}, {"camera.jpg", 256, 256, false},
        {"play.ico", 32, 32, true},      {"pause.ico", 32, 32, true},         {"step.ico", 32, 32, true},
    };
    // Adds the six sky faces, each 512 square.
    for (const char* face : {"up", "dn", "lf", "rt", "ft", "bk"}) {
        cases.push_back({std::string("sky/plainsky/null_plainsky512_") + face + ".jpg", 512, 512, false});
    }
    // Adds each button's normal and hover image, 100 by 50.
    for (const char* b : {"crawler", "hopper", "wheeled", "humanoid", "direct", "segmented", "pca", "cpu"}) {
        cases.push_back({std::string(b) + "Button.png", 100, 50, false});
        cases.push_back({std::string(b) + "ButtonHover.png", 100, 50, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GImage img(c.file);
        EXPECT_EQ(img.width(), c.width);
        EXPECT_EQ(img.height(), c.height);
        EXPECT_EQ(img.channels(), c.alpha ? 4 : 3);
    }
}

TEST(LayerReaders, MeshesLoadWithTheirCounts) {
    struct Case {
        const char* file;
        int vertices;  // -1: not fixed
        int triangles;
        bool texCoords;
    };
    const Case cases[] = {
        {"cube.ifs", 24, 12, true},    {"uniform-crate.ifs", 24, 12, true}, {"Cylinder.ifs", 130, 128, false},
        {"sphere.ifs", 162, 320, false}, {"camera.ifs", -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string name;
        Array<int> indices;
        Array<Vector3> vertices;
        Array<Vector2> texCoords;
        // load fills the name and the three arrays from the file; indices come three per triangle.
        IFSModel::load(c.file, name, indices, vertices, texCoords);
        // When the vertex count is not fixed, the triangle count is not checked either. Only a
        // nonzero index count is then required.
        if (c.vertices >= 0) {
            EXPECT_EQ(vertices.size(), c.vertices);
            EXPECT_EQ(indices.size(), 3 * c.triangles);
        }
        EXPECT_GT(indices.size(), 0);
        EXPECT_EQ(texCoords.size() > 0, c.texCoords);
        if (c.texCoords) {
            // Texture coordinates, when present, come one per vertex.
            EXPECT_EQ(texCoords.size(), vertices.size());
        }
    }
}
