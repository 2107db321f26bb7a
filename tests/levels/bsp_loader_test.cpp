// The BSP loader on generated levels and on damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "G3D/Texture.h"
#include "LevelTextures.h"
#include "Levels.h"
#include "common/oversizefiles.h"
#include "common/specialfiles.h"
#include "harness/scratch_folder.h"
#include "levelfixtures.h"

using namespace levelstest;
using BSPMAP::Map;
using G3D::Vector3;

namespace {

::testing::AssertionResult near3(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    // Passes when the straight-line distance between the two vectors is within the tolerance; on
    // failure it prints both vectors so a failing index shows the actual and expected position
    // together.
    if ((a - b).length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// Maps a file-space triple into map space. File z becomes y, and file y becomes -z, so (1, 2, 3)
// gives (1, 3, -2). Callers apply the 0.03 scale themselves, because normals are turned but not
// scaled.
Vector3 turned(const float f[3]) { return Vector3(f[0], f[2], -f[1]); }

// A 2 x 2 32-bit TGA image, grey with alpha.
std::vector<uint8_t> smallTga() {
    // Builds an 18-byte header followed by 4 pixels of 4 bytes each. Every byte starts as 0x80,
    // which gives grey pixels with half alpha. The header is then zeroed and filled in field by
    // field.
    std::vector<uint8_t> tga(18 + 2 * 2 * 4, 0x80);
    std::memset(tga.data(), 0, 18);
    // The TGA image type 2 means uncompressed true-colour.
    tga[2] = 2;
    // Width and height are each stored as little-endian 16-bit fields at bytes 12 and 14, so
    // writing only the low bytes gives 2 x 2.
    tga[12] = 2;
    tga[14] = 2;
    // 32 bits per pixel, and 8 alpha bits in the descriptor byte. These two bytes are what make
    // the image non-opaque in the fallback test.
    tga[16] = 32;
    tga[17] = 8;
    return tga;
}

}  // namespace

// Loads the checked-in soccer level and compares each lump's record count against a fresh
// in-memory build of the same description. The file on disk and the generator must therefore
// describe the same level.
TEST(BspLoader, GeneratedSoccerLevelLoadsWithEveryLumpAndTexture) {
    LogCapture log;
    Map map;
    // The folder argument ends in a slash because load joins it directly with "maps/" and the
    // level name, as the refusal messages later show.
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    EXPECT_EQ(map.version(), 46);
    // An empty log is the proof that no texture was missing or broken.
    EXPECT_EQ(log.text(), "") << "every texture of the level exists";

    const levelgen::BspFile file = levelgen::buildLevel(levelgen::soccerLevel());
    EXPECT_EQ(map.vertices.size(), static_cast<int>(file.vertices.size()));
    EXPECT_EQ(map.meshVertices.size(), static_cast<int>(file.meshVertices.size()));
    EXPECT_EQ(map.faceArray.size(), static_cast<int>(file.faces.size()));
    EXPECT_EQ(map.nodes.size(), static_cast<int>(file.nodes.size()));
    EXPECT_EQ(map.leaves.size(), static_cast<int>(file.leaves.size()));
    EXPECT_EQ(map.planes.size(), static_cast<int>(file.planes.size()));
    EXPECT_EQ(map.brushes.size(), static_cast<int>(file.brushes.size()));
    EXPECT_EQ(map.brushSides.size(), static_cast<int>(file.brushSides.size()));
    EXPECT_EQ(map.leafFaces.size(), static_cast<int>(file.leafFaces.size()));
    EXPECT_EQ(map.leafBrushes.size(), static_cast<int>(file.leafBrushes.size()));
    // The light map lump is raw bytes, so its record count is the byte length divided by the size
    // of one light map.
    EXPECT_EQ(map.lightmaps.size(), static_cast<int>(file.lightMaps.size() / levelgen::LIGHT_MAP_BYTES));
    EXPECT_EQ(map.models.size(), 0) << "only the world model";
    EXPECT_TRUE(map.visData.bitsets.empty());
    // Expects the drawn-face count to be the face count divided by 32 and rounded up: 33 faces
    // give 2, 32 faces give 1.
    EXPECT_EQ(map.drawnFaces.size, (map.faceArray.size() + 31) / 32);

    ASSERT_EQ(map.textures.size(), 4);
    for (int i = 0; i < map.textures.size(); ++i) {
        ASSERT_TRUE(map.textures[i].notNull()) << i;
        EXPECT_EQ(map.textures[i]->width(), 256);
        // Each of the four textures is expected to be marked solid in the bitset indexed by
        // texture number.
        EXPECT_TRUE(map.solidTextures.test(i));
    }
    for (int i = 0; i < map.faceArray.size(); ++i) {
        ASSERT_NE(map.faceArray[i], nullptr);
        EXPECT_EQ(map.faceArray[i]->type(), BSPMAP::FACE_MESH);
        // A non-negative light map id on every face is what this test takes as every face being
        // lit.
        EXPECT_GE(map.faceArray[i]->lightmapID, 0) << "every face of the field collides";
    }

    // The floor covers the field and the goals stand at its two ends.
    EXPECT_LE(map.staticModel.min.x, -28);
    EXPECT_GE(map.staticModel.max.x, 28);
    EXPECT_LE(map.staticModel.min.z, -22);
    EXPECT_GE(map.staticModel.max.z, 22);
    // The floor's top surface sits at y = -1 in map units, so the model's lowest y is -1.
    EXPECT_NEAR(map.staticModel.min.y, -1, 1e-4);
}

// Checks element by element that positions and plane distances get the 0.03 scale, that normals
// are only turned, and that leaf boxes are rebuilt from the turned file corners.
TEST(BspLoader, PositionsAndNormalsAreTurnedAndScaledBoxesRebuilt) {
    const levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    for (size_t i = 0; i < file.vertices.size(); ++i) {
        const levelgen::FileVertex& v = file.vertices[i];
        // A file position (100, 0, 0) is expected at (3, 0, 0), and (0, 100, 0) at (0, 0, -3).
        ASSERT_TRUE(near3(map.vertices[(int)i].position, turned(v.position) * 0.03f)) << i;
        // Normals keep unit length, so only the axis swap applies to them.
        ASSERT_TRUE(near3(map.vertices[(int)i].normal, turned(v.normal))) << "normals are not scaled";
        EXPECT_EQ(map.vertices[(int)i].textureCoord.x, v.texCoord[0]);
        EXPECT_EQ(map.vertices[(int)i].lightmapCoord.y, v.lightmapCoord[1]);
    }
    for (size_t i = 0; i < file.planes.size(); ++i) {
        EXPECT_TRUE(near3(map.planes[(int)i].normal, turned(file.planes[i].normal)));
        EXPECT_NEAR(map.planes[(int)i].distance, file.planes[i].distance * 0.03f, 1e-4);
    }
    for (size_t i = 0; i < file.leaves.size(); ++i) {
        const levelgen::FileLeaf& l = file.leaves[i];
        const G3D::Box& box = map.leaves[(int)i].box;
        // File y becomes -z: the file's maximum y is the box's minimum z.
        EXPECT_NEAR(box.center().z - box.extent().z / 2, -l.maxs[1] * 0.03f, 1e-3);
        // File z maps to y unchanged, so the file's maximum z, times 0.03, is the box's maximum y.
        // The box extent is halved here, so it is treated as the full size.
        EXPECT_NEAR(box.center().y + box.extent().y / 2, l.maxs[2] * 0.03f, 1e-3);
        EXPECT_EQ(map.leaves[(int)i].cluster, l.cluster);
        EXPECT_EQ(map.leaves[(int)i].numLeafFaces, l.numLeafFaces);
    }
    EXPECT_LT(map.staticModel.min.z, map.staticModel.max.z);
    // The small fixture is expected to span z from -4 to 4 after turning and scaling.
    EXPECT_NEAR(map.staticModel.min.z, -4, 1e-4);
    EXPECT_NEAR(map.staticModel.max.z, 4, 1e-4);
    EXPECT_EQ(map.nodes[0].plane, file.nodes[0].plane);
    // Node children are copied unchanged, including the negative values that name leaves.
    EXPECT_EQ(map.nodes[0].front, file.nodes[0].children[0]);
    EXPECT_EQ(map.nodes[0].back, file.nodes[0].children[1]);
}

// Reads the four entity blocks of the soccer level. Each name is the class name, a space, and the
// block's index.
TEST(BspLoader, SoccerEntityRecordsGiveStartAndGoals) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    ASSERT_EQ(map.entityArray.size(), 4);
    EXPECT_EQ(map.entityArray[0].name, "worldspawn 0");
    EXPECT_EQ(map.entityArray[0].otherText, "\"message\" \"Velmarin soccer field\"\n");
    EXPECT_EQ(map.entityArray[1].name, "info_player_deathmatch 1");
    EXPECT_EQ(map.entityArray[1].otherText, "\"angle\" \"0\"\n");
    // The start position is the last player start's origin, turned and scaled: -9.99 and 0.99 are
    // 333 and 33 file units times 0.03.
    EXPECT_TRUE(near3(map.startPosition, Vector3(-9.99f, 0.99f, 0)));
    EXPECT_EQ(map.entityArray[2].name, "score__red 2");
    // Dropping the first 7 characters, "score__", leaves the team and index, "red 2".
    EXPECT_EQ(map.entityArray[2].name.substr(7), "red 2");
    // The two goals sit at x = -24 and x = 24 and mirror each other. A centre height of 3.18 is
    // half of the 6.375 goal-box height, to within 0.01.
    EXPECT_TRUE(near3(map.entityArray[2].origin, Vector3(-24, 3.18f, 0)));
    EXPECT_EQ(map.entityArray[3].name.substr(7), "blue 3");
    EXPECT_TRUE(near3(map.entityArray[3].origin, Vector3(24, 3.18f, 0)));
    // Model -1 marks an entity with no "model" key.
    EXPECT_EQ(map.entityArray[3].model, -1);
    // The goal boxes stand on the floor.
    EXPECT_NEAR(map.entityArray[2].origin.y - 6.375f / 2, 0, 0.01);
}

// One table row of the entity-text test: a label for the trace, the entity lump text, and a check
// run against the loaded map.
struct EntityCase {
    const char* label;
    const char* text;
    // Checks the parsed map.
    std::function<void(const Map&)> check;
};

TEST(BspLoader, EntityTextIsParsedByFixedOffsets) {
    const float inf = std::numeric_limits<float>::infinity();
    // Worked numbers for the origin cases. "64 -32 16" turns to (64, 16, 32) and scales by 0.03 to
    // (1.92, 0.48, 0.96). "64.9 -32.7 16.2" gives the same result because only the integer parts,
    // truncated toward zero, are read. In the start cases, "0 100 0" turns to z = -3; the later
    // start wins, and a start without an origin resets the position to zero.
    const EntityCase cases[] = {
        {"model *1 is model 0, none is -1",
         "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n}\n{\n\"classname\" \"light\"\n}\n",
         [](const Map& m) {
             ASSERT_EQ(m.entityArray.size(), 2);
             // A model "*N" is stored as N - 1, so "*1" gives 0 and "*12" gives 11.
             EXPECT_EQ(m.entityArray[0].model, 0);
             EXPECT_EQ(m.entityArray[1].model, -1);
             EXPECT_EQ(m.entityArray[1].name, "light 1");
         }},
        {"*12 gives 11", "{\n\"model\" \"*12\"\n\"classname\" \"x\"\n}\n",
         [](const Map& m) { EXPECT_EQ(m.entityArray[0].model, 11); }},
        {"origin turned and scaled", "{\n\"classname\" \"thing\"\n\"origin\" \"64 -32 16\"\n}\n",
         [](const Map& m) { EXPECT_TRUE(near3(m.entityArray[0].origin, Vector3(1.92f, 0.48f, 0.96f))); }},
        {"decimals keep their integer parts", "{\n\"classname\" \"thing\"\n\"origin\" \"64.9 -32.7 16.2\"\n}\n",
         [](const Map& m) { EXPECT_TRUE(near3(m.entityArray[0].origin, Vector3(1.92f, 0.48f, 0.96f))); }},
        {"the most negative integer turns without overflow",
         "{\n\"classname\" \"thing\"\n\"origin\" \"0 -2147483648 0\"\n}\n",
         [](const Map& m) { EXPECT_FLOAT_EQ(m.entityArray[0].origin.z, 2147483648.0f * 0.03f); }},
        {"no origin is infinite", "{\n\"classname\" \"thing\"\n}\n",
         [inf](const Map& m) { EXPECT_EQ(m.entityArray[0].origin.x, inf); }},
        {"the later start wins",
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"100 0 0\"\n}\n"
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 100 0\"\n}\n",
         [](const Map& m) { EXPECT_TRUE(near3(m.startPosition, Vector3(0, 0, -3))); }},
        {"a start without origin is the origin",
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"100 0 0\"\n}\n"
         "{\n\"classname\" \"info_player_deathmatch\"\n}\n",
         [](const Map& m) { EXPECT_TRUE(near3(m.startPosition, Vector3(0, 0, 0))); }},
        {"keys and other text",
         "{\n\"classname\" \"trigger_multiple\"\n\"spawnflags\" \"5\"\n\"targetname\" \"t1\"\n\"target\" "
         "\"t2\"\n\"wait\" \"2\"\n}\n",
         [](const Map& m) {
             // Recognised keys get their own fields. Every other line of the block is kept
             // verbatim, newline included, in otherText.
             EXPECT_EQ(m.entityArray[0].spawnflags, 5);
             EXPECT_EQ(m.entityArray[0].targetname, "t1");
             EXPECT_EQ(m.entityArray[0].target, "t2");
             EXPECT_EQ(m.entityArray[0].otherText, "\"wait\" \"2\"\n");
         }},
        {"a block without class name is dropped but counted",
         "{\n\"origin\" \"1 2 3\"\n}\n{\n\"classname\" \"b\"\n}\n",
         [](const Map& m) {
             // The dropped block still uses index 0, so the next block is named "b 1", not "b 0".
             ASSERT_EQ(m.entityArray.size(), 1);
             EXPECT_EQ(m.entityArray[0].name, "b 1");
         }},
        {"tabs end the class name", "{\n\"classname\"\t\"tabbed\tjunk\"\n}\n",
         [](const Map& m) { EXPECT_EQ(m.entityArray[0].name, "tabbed 0"); }},
        {"empty text", "", [](const Map& m) {
             // Empty entity text yields no entities and leaves the start at the zero vector.
             EXPECT_EQ(m.entityArray.size(), 0);
             EXPECT_TRUE(near3(m.startPosition, Vector3()));
         }},
    };
    // Each case rebuilds the small level and replaces only its entity text, so a failure can come
    // only from entity parsing.
    for (const EntityCase& c : cases) {
        SCOPED_TRACE(c.label);
        levelgen::BspFile file = levelgen::buildLevel(smallLevel());
        file.entities = c.text;
        Map map;
        ASSERT_TRUE(loadBytes(map, file.serialize()));
        c.check(map);
    }
}

// Sets up one texture of each outcome in a scratch level folder: a loadable JPEG, a TGA reached by
// fallback, a corrupt JPEG, and a missing name. It then checks which textures exist and which
// lines reach stderr and the log.
TEST(BspLoader, TexturesFallBackToTgaAndReportWhatIsMissingOrBroken) {
    // The scratch path gets a trailing slash because load appends "maps/t.bsp" directly.
    const std::string dir = harness::makeScratchFolder("levels_test") + "/";
    ASSERT_EQ(::mkdir((dir + "textures").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "maps").c_str(), 0755), 0);
    // "found" as JPEG, "tgaonly" as TGA, "broken" a JPEG that is not one
    // (named by two records), "absent" nowhere.
    const std::vector<levelgen::DrawnTexture> drawn = levelgen::drawLevelTextures();
    tools::writeJpeg(dir + "textures/found.jpg", drawn[0].image, 80);
    // No "tgaonly.jpg" exists, so this texture can load only through the .tga fallback.
    writeBytes(dir + "textures/tgaonly.tga", smallTga());
    // Forty bytes of 0x33 fail at the JPEG signature check, and that check's message is matched
    // exactly below.
    writeBytes(dir + "textures/broken.jpg", std::vector<uint8_t>(40, 0x33));

    levelgen::LevelDescription d = smallLevel();
    // "textures/broken" appears twice, at indexes 2 and 4. The expected stderr still holds a
    // single warning for it.
    d.textures = {{"textures/found", 1, 1}, {"textures/tgaonly", 1, 1}, {"textures/broken", 1, 1},
                  {"textures/absent", 1, 1}, {"textures/broken", 1, 1}};
    writeBytes(dir + "maps/t.bsp", levelgen::buildLevel(d).serialize());

    LogCapture log;
    Map map;
    ::testing::internal::CaptureStderr();
    // Stderr is captured around the load alone, so that only the loader's own warnings are
    // compared.
    const bool loaded = map.load(dir, "t.bsp");
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(map.textures.size(), 5);
    EXPECT_TRUE(map.textures[0].notNull());
    ASSERT_TRUE(map.textures[1].notNull());
    // The TGA's 8 alpha bits make it non-opaque.
    EXPECT_FALSE(map.textures[1]->opaque()) << "a 32-bit TGA has alpha";
    // A corrupt file yields a null texture, as a missing one does; loading the level still
    // succeeds.
    EXPECT_TRUE(map.textures[2].isNull());
    EXPECT_TRUE(map.textures[3].isNull());
    EXPECT_TRUE(map.textures[4].isNull());
    // A broken file is a warning on stderr and in the log, naming the file
    // once; a missing one goes to the log only.
    const std::string warning =
        "Warning: Cannot load the level texture: Corrupt JPEG: Not a JPEG file: starts with 0x33 0x33: \"" + dir +
        "textures/broken.jpg\"; the level is drawn without it\n";
    EXPECT_EQ(stderrText, warning);
    EXPECT_EQ(log.text(), warning + "Texture missing: \"" + dir + "textures/absent\"\n");
}

// Table-driven check that textures unreachable because of permissions, link loops, or a file used
// as a folder are reported once per cause. A blocked folder covers every texture named below it,
// and a texture's own unreadable file is reported on its own.
TEST(BspLoader, EveryTextureOutOfReachIsCoveredByOneWarningForWhereItsLookUpStops) {
    // The lines of stderr and the log, "@" standing for the level's folder:
    // a texture's own file, the place that stops every texture below it, a
    // texture with no file at all (the log only).
    const auto ownFile = [](const std::string& reason, const std::string& file) {
        // The warning for one texture file. Each one goes to both stderr and the log.
        return "Warning: Cannot load the level texture: " + reason + ": \"@" + file +
               "\"; the level is drawn without it\n";
    };
    // The warning for a folder that stops the lookup. It stands in for every texture whose path
    // passes through that folder.
    const auto place = [](const std::string& reason, const std::string& where) {
        return "Warning: Cannot load the level textures below: " + reason + ": \"@" + where +
               "\"; the level is drawn without them\n";
    };
    // A texture with no file at all is a log-only line without the "Warning: " prefix; the split
    // below relies on that prefix.
    const auto missing = [](const std::string& name) { return "Texture missing: \"@" + name + "\"\n"; };
    // These are the C library's strerror texts for EACCES and ELOOP, which the loader copies into
    // its messages.
    const std::string denied = "Permission denied";
    const std::string loops = "Too many levels of symbolic links";

    // What is made under the level's folder: "dir/" a folder, "file=" a file
    // of a byte, "file>target" a link, "name.tga" a readable TGA image.
    struct Case {
        // In each entry, a trailing "/" makes a folder, "=" makes a one-byte file, ">" makes a
        // symbolic link to the text after it, and anything else makes the small TGA.
        const char* what;
        std::vector<std::string> entries;
        std::vector<std::string> locked;  // folders then made mode 000
        std::vector<std::string> names;   // the level's texture records
        std::string made;                 // which textures were made: T or -
        std::vector<std::string> lines;   // the log's lines, in order
    };
    // In the first case, "locked/c" does not exist, yet the single folder warning covers it along
    // with a and b, while open/ok still loads. In the sixth case, the looping .jpg stops the
    // lookup for t, so t.tga is never tried. In the seventh, bad.jpg is both a corrupt texture and
    // a folder that another name needs.
    const Case cases[] = {
        {"a locked folder of flat names, one of which may not exist",
         {"locked/", "locked/a.jpg=", "locked/b.tga=", "open/", "open/ok.tga"},
         {"locked"},
         {"locked/a", "locked/b", "locked/c", "open/ok"},
         "---T",
         {place(denied, "locked")}},
        {"a locked folder of nested names",
         {"textures/", "textures/a/", "textures/b/", "textures/a/field.jpg=", "textures/b/wall.jpg=",
          "textures/top.jpg="},
         {"textures"},
         {"textures/a/field", "textures/b/wall", "textures/top"},
         "---",
         {place(denied, "textures")}},
        {"two looping links in one folder",
         {"textures/", "textures/field.jpg>field.jpg", "textures/wall.jpg>wall.jpg"},
         {},
         {"textures/field", "textures/wall"},
         "--",
         {ownFile(loops, "textures/field.jpg"), ownFile(loops, "textures/wall.jpg")}},
        {"two locked folders reached through links",
         {"lockedA/", "lockedA/field.jpg=", "lockedB/", "lockedB/wall.jpg=", "textures/",
          "textures/field.jpg>../lockedA/field.jpg", "textures/wall.jpg>../lockedB/wall.jpg"},
         {"lockedA", "lockedB"},
         {"textures/field", "textures/wall"},
         "--",
         {ownFile(denied, "textures/field.jpg"), ownFile(denied, "textures/wall.jpg")}},
        {"textures under a regular file",
         {"plain="},
         {},
         {"plain/a", "plain/b"},
         "--",
         {place("Not a directory", "plain")}},
        {"a looping .jpg beside a readable .tga, which is not tried",
         {"textures/", "textures/t.jpg>t.jpg", "textures/t.tga", "textures/ok.tga"},
         {},
         {"textures/t", "textures/ok"},
         "-T",
         {ownFile(loops, "textures/t.jpg")}},
        {"a broken texture file, and a texture named below it",
         {"textures/", "textures/bad.jpg="},
         {},
         {"textures/bad", "textures/bad.jpg/below"},
         "--",
         {ownFile("Corrupt JPEG: Premature end of JPEG file", "textures/bad.jpg"),
          place("Not a directory", "textures/bad.jpg")}},
        {"one file named by two records, and one with no file",
         {"textures/", "textures/self.jpg>self.jpg"},
         {},
         {"textures/self", "textures/self", "textures/absent"},
         "---",
         {ownFile(loops, "textures/self.jpg"), missing("textures/absent")}},
    };
    // Each case gets a fresh scratch folder, so entries and locked modes never leak into the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = harness::makeScratchFolder("levels_test") + "/";
        ASSERT_EQ(::mkdir((dir + "maps").c_str(), 0755), 0);
        for (const std::string& e : c.entries) {
            // The path is everything before the first "=" or ">". For "a/b.jpg>x" that is
            // "a/b.jpg".
            const std::string path = dir + e.substr(0, e.find_first_of("=>"));
            if (e.back() == '/') {
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << e;
            } else if (e.find('>') != std::string::npos) {
                // The link target is stored as written, relative to the link's own folder.
                // "field.jpg>field.jpg" therefore points at itself.
                ASSERT_EQ(::symlink(e.substr(e.find('>') + 1).c_str(), path.c_str()), 0) << e;
            } else {
                // A single 0x33 byte is too short to be any image, so a JPEG load of it reports a
                // premature end.
                writeBytes(path, e.back() == '=' ? std::vector<uint8_t>{0x33} : smallTga());
            }
        }
        levelgen::LevelDescription d = smallLevel();
        d.textures.clear();
        // Each record gets the same two numbers as in the fallback test; only the names vary
        // between cases.
        for (const std::string& name : c.names) d.textures.push_back({name, 1, 1});
        writeBytes(dir + "maps/t.bsp", levelgen::buildLevel(d).serialize());
        // Folders are locked only after the level file is written, because writing into a mode-000
        // folder would fail.
        for (const std::string& folder : c.locked) ASSERT_EQ(::chmod((dir + folder).c_str(), 0), 0);

        // What the load returns, which textures it made, stderr and the log.
        const std::string said = testsupport::inChildProcess([&] {
            // The result string packs the return value, the made-texture pattern, stderr, and the
            // log, so that one comparison checks everything.
            LogCapture log;
            Map map;
            ::testing::internal::CaptureStderr();
            const bool loaded = map.load(dir, "t.bsp");
            const std::string stderrText = ::testing::internal::GetCapturedStderr();
            std::string made;
            // "T" marks a loaded texture and "-" a null one, in record order.
            for (int i = 0; i < map.textures.size(); ++i) made += map.textures[i].isNull() ? "-" : "T";
            return std::string(loaded ? "loaded " : "refused ") + made + "\n" + stderrText + "--- log\n" + log.text();
        });
        // Modes are restored only after the child has finished, since restoring them earlier would
        // let the load succeed.
        for (const std::string& folder : c.locked) ::chmod((dir + folder).c_str(), 0755);
        std::string warnings, logged;
        for (const std::string& line : c.lines) {
            // "@" is swapped for the scratch path. Only the first "@" is replaced, and each
            // template has exactly one.
            const std::string text = line.substr(0, line.find('@')) + dir + line.substr(line.find('@') + 1);
            // Warning lines are expected on both stderr and the log. Other lines are expected in
            // the log only.
            if (text.rfind("Warning: ", 0) == 0) warnings += text;
            logged += text;
        }
        EXPECT_EQ(said, "loaded " + c.made + "\n" + warnings + "--- log\n" + logged);
    }
}

// Overwrites the first six light map bytes and two texture content flags, then checks the
// brightened bytes and which textures count as solid.
TEST(BspLoader, LightMapsAreBrightenedAndSolidContentsMarked) {
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    file.lightMaps[0] = 0;
    file.lightMaps[1] = 100;
    file.lightMaps[2] = 153;
    file.lightMaps[3] = 154;
    file.lightMaps[4] = 200;
    file.lightMaps[5] = 255;
    // Content value 0x4 is expected to leave texture 0 unmarked, and 0x2000000 to mark texture 1
    // solid.
    file.textures[0].contents = 0x4;  // water-like: not solid
    file.textures[1].contents = 0x2000000;
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    // The expected bytes fit v * 1.5 + 25, truncated and capped at 255. So 0 gives 25, 100 gives
    // 175, and 153 gives 254.5, kept as 254. 154 gives 256, which is capped to 255.
    const uint8_t expected[6] = {25, 175, 254, 255, 255, 255};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map.lightmapData[i], expected[i]) << i;
    EXPECT_FALSE(map.solidTextures.test(0));
    EXPECT_TRUE(map.solidTextures.test(1));
    ASSERT_GE(map.lightmaps.size(), 1);
    // Each light map becomes a 128-pixel-wide texture. A separate default light map is also built,
    // with a fixed name.
    EXPECT_EQ(map.lightmaps[0]->width(), 128);
    ASSERT_TRUE(map.defaultLightmap.notNull());
    EXPECT_EQ(map.defaultLightmap->name(), "Default Light Map");
}

// Shows that models holds file models from index 1 on: with only the world model it is empty, and
// one extra brush model gives one entry.
TEST(BspLoader, BrushModelsBeyondTheFirstFormTheModelArray) {
    levelgen::LevelDescription d = smallLevel();
    Map single;
    ASSERT_TRUE(loadBytes(single, levelgen::buildLevel(d).serialize()));
    EXPECT_EQ(single.models.size(), 0);

    // addBox returns the index of the new solid in d.solids. Setting that solid's model to 1 moves
    // its brush into file model 1.
    const int door = d.addBox(levelgen::Vec3(2, 0, 2), levelgen::Vec3(3, 2, 3.5), 1);
    d.solids[door].model = 1;
    const levelgen::BspFile file = levelgen::buildLevel(d);
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    // File model 1 becomes map model 0, and its bounds match the box corners after conversion to
    // map space.
    ASSERT_EQ(map.models.size(), 1);
    EXPECT_TRUE(near3(map.models[0].min, Vector3(2, 0, 2), 1e-3f));
    EXPECT_TRUE(near3(map.models[0].max, Vector3(3, 2, 3.5f), 1e-3f));
    EXPECT_EQ(map.models[0].firstFace, file.models[1].firstFace);
    // Five faces, not six: the box's underside lies on the floor, so no face is built for it.
    EXPECT_EQ(map.models[0].numFaces, 5) << "the bottom face rests on the floor";
    EXPECT_EQ(map.models[0].numBrushes, 1);
}

// Without a visibility lump every cluster pair is visible. With one, bits are read
// least-significant first, row by viewer cluster.
TEST(BspLoader, VisibilityRowsAnswerClusterQueries) {
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    Map noVis;
    ASSERT_TRUE(loadBytes(noVis, file.serialize()));
    EXPECT_TRUE(noVis.isClusterVisible(0, 3));
    EXPECT_TRUE(noVis.isClusterVisible(2, 1));

    // 10 clusters, 2 bytes a row: cluster 0 sees 0 and 9, cluster 9 sees 1.
    file.visClusters = 10;
    // Ten clusters need 10 bits, which round up to 2 bytes per row. That gives 20 bytes in all,
    // with row 9 starting at byte 18.
    file.visBytesPerRow = 2;
    file.visRows.assign(20, 0);
    // Byte 0 bit 0 is cluster 0; byte 1 bit 1 is cluster 8 + 1 = 9.
    file.visRows[0] = 0x01;
    file.visRows[1] = 0x02;
    // Row 9, first byte, bit 1: cluster 9 sees cluster 1 and not itself.
    file.visRows[18] = 0x02;
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize()));
    EXPECT_EQ(map.visData.clustersCount, 10);
    EXPECT_TRUE(map.isClusterVisible(0, 0));
    EXPECT_TRUE(map.isClusterVisible(0, 9));
    EXPECT_FALSE(map.isClusterVisible(0, 1));
    EXPECT_TRUE(map.isClusterVisible(9, 1));
    EXPECT_FALSE(map.isClusterVisible(9, 9));
    // A viewer cluster outside 0..9, either -1 or 10, sees everything, while a target outside that
    // range is never visible.
    EXPECT_TRUE(map.isClusterVisible(-1, 5)) << "a camera outside every cluster sees everything";
    EXPECT_TRUE(map.isClusterVisible(10, 5));
    EXPECT_FALSE(map.isClusterVisible(0, -1)) << "clusters outside the table are not read";
    EXPECT_FALSE(map.isClusterVisible(0, 10));
}

TEST(BspLoader, AVisibilityTableOfNoClustersLoadsWithoutVisibility) {
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    file.visClusters = 0;
    // With zero clusters, the row width and the 8 filler bytes are ignored. Nothing naming the
    // level is logged, and no internal assertion fires.
    file.visBytesPerRow = 5;
    file.visRows.assign(8, 0xFF);
    AssertionRecorder asserts;
    LogCapture log;
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize())) << log.text();
    EXPECT_EQ(map.visData.clustersCount, 0);
    EXPECT_TRUE(map.visData.bitsets.empty());
    EXPECT_TRUE(map.isClusterVisible(0, 3));
    EXPECT_EQ(log.text().find("Level"), std::string::npos) << log.text();
    EXPECT_TRUE(asserts.failures.empty());
}

TEST(BspLoader, OddEntityValuesKeepTheirDefaultsAndAreLoggedOnce) {
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    // The first block's origin is a lone control byte, not a number. The second block's origin has
    // two numbers, and its spawnflags line has no value.
    file.entities =
        "{\n\"classname\" \"a\"\n\"origin\" \"\x01\"\n\"spawnflags\" \"4\"\n}\n"
        "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"12 40\"\n\"spawnflags\"\n}\n";
    AssertionRecorder asserts;
    LogCapture log;
    Map map;
    ASSERT_TRUE(loadBytes(map, file.serialize())) << log.text();
    ASSERT_EQ(map.entityArray.size(), 2);
    // A rejected origin keeps its non-finite default, while the block's other keys are still read.
    EXPECT_FALSE(map.entityArray[0].origin.isFinite());
    EXPECT_EQ(map.entityArray[0].spawnflags, 4) << "the block's other values are read";
    EXPECT_FALSE(map.entityArray[1].origin.isFinite());
    EXPECT_EQ(map.entityArray[1].spawnflags, 0);
    // The player start's origin is unusable, so the start stays at the zero vector.
    EXPECT_EQ(map.startPosition, Vector3::zero());
    // The fixture's textures are missing: those lines follow.
    EXPECT_EQ(log.text().find("Level \"fixture.bsp\": entity 0, line \"\"origin\" \"\\x01\"\": the origin has fewer "
                              "than three numbers; 3 entity values kept their default\nTexture missing: "),
              0u)
        << log.text();
    // The log opens with one line describing the first odd value and counting all three: both
    // origins and the bare spawnflags. The fixture's missing-texture lines come next.
    EXPECT_TRUE(asserts.failures.empty());
}

// Every point must land in a leaf whose box contains it in x and z, allowing 0.05 of slack at the
// walls.
TEST(BspLoader, FindLeafWalksTheTree) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    // The third point sits just off the field's centre, so the walk crosses the splitting planes
    // near the middle.
    for (const Vector3& p : {Vector3(-20, 1, -15), Vector3(20, 1, 15), Vector3(0.1f, 0, -0.1f)}) {
        const int leaf = map.findLeaf(p);
        ASSERT_GE(leaf, 0);
        ASSERT_LT(leaf, map.leaves.size());
        const G3D::Box& b = map.leaves[leaf].box;
        EXPECT_LE(std::fabs(p.x - b.center().x), b.extent().x / 2 + 0.05f);
        EXPECT_LE(std::fabs(p.z - b.center().z), b.extent().z / 2 + 0.05f);
    }
}

// Covers three refusals that produce no log output: a wrong version after the magic, a right
// version without the magic, and a file that does not exist.
TEST(BspLoader, VersionMismatchAndMissingFileReturnFalseSilently) {
    LogCapture log;
    std::vector<uint8_t> bytes = levelgen::buildLevel(smallLevel()).serialize();
    Map map;
    // The version is the 32-bit integer after the 4-byte magic.
    putInt(bytes, 4, 30);  // "IBSP" with version 30
    EXPECT_FALSE(loadBytes(map, bytes));
    // Dropping the first 4 bytes and writing 46 at the start leaves a file whose first integer is
    // the version, with no magic before it.
    std::vector<uint8_t> noMagic(bytes.begin() + 4, bytes.end());
    putInt(noMagic, 0, 46);  // no magic with version 46
    EXPECT_FALSE(loadBytes(map, noMagic));
    EXPECT_FALSE(map.load("test_maps/", "no_such_level.bsp"));
    EXPECT_EQ(log.text(), "");
}

// A sparse file reports a size over 2 GB without occupying that much disk. The byte counter shows
// the loader refuses it after checking the size, without reading the contents.
TEST(BspLoader, LevelLargerThan2GBIsRefusedFromItsSizeUnread) {
    const std::string dir = harness::makeScratchFolder("levels_test") + "/";
    ASSERT_EQ(::mkdir((dir + "maps").c_str(), 0755), 0);
    testsupport::makeSparseFile(dir + "maps/huge.bsp");
    LogCapture log;
    Map map;
    const long long before = testsupport::bytesReadSoFar();
    EXPECT_FALSE(map.load(dir, "huge.bsp"));
    // Reads are allowed only up to a small slack, far below the file's size.
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::UNREAD_SLACK_BYTES);
    const std::string refusal = "File larger than 2 GB: \"" + dir + "maps/huge.bsp\"";
    // The same refusal text is returned by loadError and written once to the log.
    EXPECT_EQ(map.loadError(), refusal);
    EXPECT_EQ(log.text(), refusal + "\n");
}

// A level that exists but cannot be opened is refused with the system's error text, not treated as
// missing. Each case runs in a child process.
TEST(BspLoader, ALevelOutOfReachIsNotMissingButRefusedWithTheSystemsReason) {
    const std::vector<uint8_t> level = levelgen::buildLevel(smallLevel()).serialize();
    const struct {
        const char* what;
        std::function<void(const std::string& maps)> make;
        const char* reason;
    } cases[] = {
        {"in a folder that may not be searched",
         [&](const std::string& maps) {
             ASSERT_EQ(::mkdir(maps.c_str(), 0755), 0);
             writeBytes(maps + "/t.bsp", level);
             // The file is written before the folder loses its permissions; after that, looking up
             // t.bsp fails with EACCES.
             ASSERT_EQ(::chmod(maps.c_str(), 0), 0);
         },
         "Permission denied"},
        {"a link to itself",
         [](const std::string& maps) {
             ASSERT_EQ(::mkdir(maps.c_str(), 0755), 0);
             // The link names itself, so opening it fails with ELOOP.
             ASSERT_EQ(::symlink("t.bsp", (maps + "/t.bsp").c_str()), 0);
         },
         "Too many levels of symbolic links"},
        {"below a file", [&](const std::string& maps) { writeBytes(maps, level); }, "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = harness::makeScratchFolder("levels_test") + "/";
        c.make(dir + "maps");
        // On success the string carries "loaded"; otherwise it carries the refusal text, which
        // must match the log line.
        const std::string said = testsupport::inChildProcess([&] {
            LogCapture log;
            Map map;
            const bool loaded = map.load(dir, "t.bsp");
            return (loaded ? "loaded" : map.loadError()) + "\n--- log\n" + log.text();
        });
        ::chmod((dir + "maps").c_str(), 0755);
        // The refusal names the full path that was tried: the folder, "maps/", and the level name.
        const std::string refusal = std::string(c.reason) + ": \"" + dir + "maps/t.bsp\"";
        EXPECT_EQ(said, refusal + "\n--- log\n" + refusal + "\n");
    }
}

// A file image damaged in one way, and words its log line must contain.
struct DamageCase {
    const char* label;
    // Applied to the structured file before serialization, for damage that the file model can
    // express.
    std::function<void(levelgen::BspFile&)> damageFile;
    // Applied to the serialized bytes, for damage to the header, the directory, or the file
    // length.
    std::function<void(std::vector<uint8_t>&)> damageBytes;
    const char* expected;
};

// Each table row damages the small level in one way. The load must fail, write exactly one log
// line containing the refusal prefix and the row's words, and leave the map empty.
TEST(BspLoader, DamagedFilesAreRefusedWithOneLogLine) {
    using levelgen::BspFile;
    // Gives the byte offset of a lump's directory entry. The entry's offset field is at that
    // position and its length field 4 bytes later.
    auto lumpOffset = [](int lump) { return static_cast<size_t>(levelgen::lumpDirectoryOffset(lump)); };
    const DamageCase cases[] = {
        {"file shorter than a header", nullptr, [](std::vector<uint8_t>& b) { b.resize(6); }, "too few for a header"},
        {"directory cut off", nullptr, [](std::vector<uint8_t>& b) { b.resize(100); }, "lump directory"},
        {"file truncated in the middle", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); },
         "outside the file"},
        {"negative lump offset", nullptr,
         [&](std::vector<uint8_t>& b) { putInt(b, lumpOffset(levelgen::LUMP_FACES), -8); }, "lump 13"},
        {"huge lump length", nullptr,
         [&](std::vector<uint8_t>& b) { putInt(b, lumpOffset(levelgen::LUMP_VERTICES) + 4, 0x7FFFFFF0); },
         "lump 10"},
        {"face texture out of range", [](BspFile& f) { f.faces[2].texture = 7; }, nullptr, "face 2: texture 7"},
        {"face light map out of range", [](BspFile& f) { f.faces[1].lightmap = 40; }, nullptr, "light map 40"},
        {"face vertices past the end", [](BspFile& f) { f.faces[0].numVertices = 100000; }, nullptr, "face 0: vertices"},
        {"face mesh vertices past the end", [](BspFile& f) { f.faces[0].firstMeshVertex = -3; }, nullptr,
         "face 0: mesh vertices"},
        {"mesh vertex pointing outside", [](BspFile& f) { f.meshVertices[4] = 1000000; }, nullptr,
         "mesh vertex 1000000"},
        {"negative mesh vertex", [](BspFile& f) { f.meshVertices[1] = -1; }, nullptr, "mesh vertex -1"},
        {"patch larger than the vertices",
         [](BspFile& f) {
             // A patch of 3001 x 3001 control points needs about 9 million vertices, far more than
             // the level holds.
             f.faces[0].type = BSPMAP::FACE_PATCH;
             f.faces[0].patchSize[0] = 3001;
             f.faces[0].patchSize[1] = 3001;
         },
         nullptr, "3001 x 3001 patch"},
        {"negative patch size",
         [](BspFile& f) {
             f.faces[0].type = BSPMAP::FACE_PATCH;
             f.faces[0].patchSize[0] = -3;
             f.faces[0].patchSize[1] = 3;
         },
         nullptr, "-3 x 3 patch"},
        {"node plane out of range", [](BspFile& f) { f.nodes[0].plane = 999; }, nullptr, "node 0: plane 999"},
        {"node child leaf out of range", [](BspFile& f) { f.nodes[1].children[0] = -50; }, nullptr,
         "node 1: child -50"},
        {"node child pointing back up", [](BspFile& f) { f.nodes[1].children[1] = 0; }, nullptr, "node 1: child 0"},
        {"node child shared by two nodes", [](BspFile& f) { f.nodes[0].children[0] = f.nodes[0].children[1]; },
         nullptr, "more than one node"},
        {"no nodes", [](BspFile& f) { f.nodes.clear(); }, nullptr, "node lump is empty"},
        {"leaf face range past the end", [](BspFile& f) { f.leaves[1].numLeafFaces = 5000; }, nullptr,
         "leaf 1: leaf faces"},
        {"leaf brush range negative", [](BspFile& f) { f.leaves[2].firstLeafBrush = -1; }, nullptr,
         "leaf 2: leaf brushes"},
        {"leaf face naming no face", [](BspFile& f) { f.leafFaces[0] = 12345; }, nullptr, "face 12345"},
        {"leaf brush naming no brush", [](BspFile& f) { f.leafBrushes[0] = -2; }, nullptr, "brush -2"},
        {"brush sides past the end", [](BspFile& f) { f.brushes[1].numSides = 60; }, nullptr, "brush 1: sides"},
        {"brush texture out of range", [](BspFile& f) { f.brushes[0].texture = 2; }, nullptr, "brush 0: texture 2"},
        {"brush side plane out of range", [](BspFile& f) { f.brushSides[3].plane = -4; }, nullptr,
         "brush side 3: plane -4"},
        {"texture name without zero", [](BspFile& f) { std::memset(f.textures[1].name, 'a', 64); }, nullptr,
         "texture 1: its 64-byte name"},
        {"no model", [](BspFile& f) { f.models.clear(); }, nullptr, "models lump"},
        {"brush model past the faces",
         [](BspFile& f) {
             // A second model is copied from the world model and pointed past the faces: it starts
             // at face 3 and claims 9999 faces.
             f.models.push_back(f.models[0]);
             f.models[1].firstFace = 3;
             f.models[1].numFaces = 9999;
         },
         nullptr, "model 1"},
        {"visibility larger than its lump",
         [](BspFile& f) {
             // 4 rows of 1000 bytes need 4000 bytes, but only 16 are present.
             f.visClusters = 4;
             f.visBytesPerRow = 1000;
             f.visRows.assign(16, 0xFF);
         },
         nullptr, "visibility table needs 4000 bytes"},
        {"visibility with negative size",
         [](BspFile& f) {
             // A negative cluster count is refused, not used as a size.
             f.visClusters = -4;
             f.visBytesPerRow = 1;
             f.visRows.assign(4, 0xFF);
         },
         nullptr, "empty or negative"},
        {"visibility rows too short",
         [](BspFile& f) {
             // One byte per row holds only 8 clusters, too few for 20.
             f.visClusters = 20;
             f.visBytesPerRow = 1;
             f.visRows.assign(20, 0xFF);
         },
         nullptr, "cannot hold 20 clusters"},
        {"world model bounds not finite",
         [](BspFile& f) { f.models[0].maxs[1] = std::numeric_limits<float>::quiet_NaN(); }, nullptr,
         "model 0: its bounds are not finite numbers"},
    };
    // The level is rebuilt for every row, so each case carries exactly one kind of damage.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        levelgen::BspFile file = levelgen::buildLevel(smallLevel());
        // Either hook may be null; a row uses one of the two.
        if (c.damageFile) c.damageFile(file);
        std::vector<uint8_t> bytes = file.serialize();
        if (c.damageBytes) c.damageBytes(bytes);
        LogCapture log;
        Map map;
        EXPECT_FALSE(loadBytes(map, bytes));
        const std::string text = log.text();
        // Exactly one line: the refusal must not add follow-on messages, such as missing textures.
        EXPECT_EQ(log.lineCount(), 1) << text;
        EXPECT_NE(text.find("Level \"fixture.bsp\" refused: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // A refused load must leave no half-filled arrays behind.
        EXPECT_EQ(map.faceArray.size(), 0) << "a refused file leaves the map empty";
        EXPECT_EQ(map.entityArray.size(), 0);
    }
}

namespace {

// How many records of each kind a loaded map holds.
std::vector<int> recordCounts(const Map& m) {
    // The counts are compared as a whole vector, so the order only has to match between the two
    // maps.
    return {m.faceArray.size(), m.vertices.size(),    m.meshVertices.size(), m.nodes.size(),
            m.leaves.size(),    m.planes.size(),      m.brushes.size(),      m.brushSides.size(),
            m.leafFaces.size(), m.leafBrushes.size(), m.models.size(),       m.lightmaps.size(),
            m.entityArray.size()};
}

}  // namespace

// Cuts the file at many lengths and requires each one either to be refused with an empty map or to
// load with every record count of the whole file. Runs once with light maps and once without,
// because that changes which lump comes last.
TEST(BspLoader, EveryTruncationIsRefusedOrLoadsCompletely) {
    // With light maps the last lump is the light maps; without, the faces.
    for (const bool lightMapped : {true, false}) {
        SCOPED_TRACE(lightMapped ? "light-mapped" : "no light maps");
        levelgen::LevelDescription d = smallLevel();
        for (levelgen::Solid& solid : d.solids) solid.lightMapped = lightMapped;
        const std::vector<uint8_t> whole = levelgen::buildLevel(d).serialize();
        AssertionRecorder asserts;
        LogCapture log;
        Map complete;
        ASSERT_TRUE(loadBytes(complete, whole));
        // Cuts all through the file, then at every byte of its last 512
        // (several whole records of the last lump, and the whole file).
        std::vector<size_t> cuts;
        // Sparse cuts every 97 bytes through the body. The serialized level must be longer than
        // 512 bytes for the size_t subtraction to be meaningful.
        for (size_t n = 0; n < whole.size() - 512; n += 97) cuts.push_back(n);
        // Every length in the last 512 bytes, up to and including the full size, so a cut falls at
        // every byte boundary of the final records.
        for (size_t n = whole.size() - 512; n <= whole.size(); ++n) cuts.push_back(n);
        int loaded = 0;
        for (size_t n : cuts) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
            Map map;
            // A refused cut only needs to leave the map empty; the refusal text is not checked
            // here.
            if (!loadBytes(map, cut)) {
                EXPECT_EQ(0, map.faceArray.size()) << "a refused cut at " << n << " leaves the map empty";
                continue;
            }
            // A cut that loads has lost nothing.
            ++loaded;
            // A cut that loads must match the full file's record counts; a load that quietly drops
            // trailing records fails here.
            EXPECT_EQ(recordCounts(complete), recordCounts(map)) << n;
        }
        EXPECT_GE(loaded, 1) << "the whole file loads";
        // Internal assertions are recorded, not fatal, so any cut that trips one is reported here.
        EXPECT_TRUE(asserts.failures.empty()) << asserts.report();
    }
}

// ---------------------------------------------------------------------------
// Version 30

namespace {

// Assembles a version-30 file from 15 lump byte vectors. Callers append values to a lump by index
// and then call bytes for the finished file.
struct V30Builder {
    std::vector<std::vector<uint8_t>> lumps = std::vector<std::vector<uint8_t>>(15);
    // Appends the value as 4 little-endian bytes. It goes through uint32_t so that negative values
    // shift without sign trouble.
    void i32(int lump, int32_t v) {
        for (int i = 0; i < 4; ++i) lumps[lump].push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    // Copies the float's bit pattern into an int and stores it as 4 little-endian bytes.
    void f32(int lump, float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        i32(lump, v);
    }
    std::vector<uint8_t> bytes() const {
        // The header is 4 bytes of version plus 15 directory entries of 8 bytes each, 124 bytes in
        // all. There is no magic, and the version comes first.
        std::vector<uint8_t> out(4 + 15 * 8, 0);
        putInt(out, 0, 30);
        for (int i = 0; i < 15; ++i) {
            // Each lump's offset is the file length before it is appended, so lumps follow the
            // header in index order with no gaps.
            putInt(out, 4 + 8 * i, static_cast<int32_t>(out.size()));
            putInt(out, 8 + 8 * i, static_cast<int32_t>(lumps[i].size()));
            out.insert(out.end(), lumps[i].begin(), lumps[i].end());
        }
        return out;
    }
};

// A version-30 level: one node over two leaves, one 3 x 3 patch face, one
// texture; visibility offsets 0 and 1 into the bytes {0x03, 0x02}.
V30Builder version30Level() {
    V30Builder b;
    // Plane 0: file normal +x, distance 0.
    b.f32(1, 1), b.f32(1, 0), b.f32(1, 0), b.f32(1, 0);
    // Texture "textures/v30".
    std::vector<uint8_t> name(64, 0);
    std::memcpy(name.data(), "textures/v30", 12);
    b.lumps[2].insert(b.lumps[2].end(), name.begin(), name.end());
    // The two integers after the 64-byte name are stored as 0 and 1.
    b.i32(2, 0), b.i32(2, 1);
    // Nine vertices of a flat 3 x 3 grid.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The grid has 100-unit spacing. Vertex 8 is at file (200, 200, 0), which turns and
            // scales to (6, 0, -6).
            b.f32(3, c * 100.0f), b.f32(3, r * 100.0f), b.f32(3, 0);
            for (int k = 0; k < 4; ++k) b.f32(3, 0);
            b.f32(3, 0), b.f32(3, 0), b.f32(3, 1);
            // After the four zero floats and the normal (0, 0, 1), each vertex ends with an
            // integer -1, so all four of its bytes are 0xFF.
            b.i32(3, -1);
        }
    }
    // Leaf 0 reads from offset 0: 0x03 sets bits 0 and 1, so it sees clusters 0 and 1. Leaf 1
    // reads from offset 1: 0x02 sets only bit 1, so it sees only itself.
    b.lumps[4] = {0x03, 0x02};
    // Node: plane 0, children leaf 0 and leaf 1, 24 bytes of bounds.
    b.i32(5, 0), b.i32(5, -1), b.i32(5, -2);
    // The node's six bound integers are written as zero.
    for (int k = 0; k < 6; ++k) b.i32(5, 0);
    // Face: texture 0, effect, type 2, first vertex 0, 9 vertices, no mesh
    // vertices, no light map, ..., patch 3 x 3.
    const int32_t face[26] = {0, -1, 2, 0, 9, 0, 0, -1};
    for (int k = 0; k < 24; ++k) b.i32(7, face[k]);
    b.i32(7, 3), b.i32(7, 3);
    // Two leaves of 44 bytes: contents, visibility offset, corners, faces, 4 bytes.
    for (int leaf = 0; leaf < 2; ++leaf) {
        // Leaf 0 gets visibility offset 0 and leaf 1 gets offset 1, and each leaf's cluster is
        // taken as its own index.
        b.i32(10, 0), b.i32(10, leaf);
        b.i32(10, -100), b.i32(10, -100), b.i32(10, -100), b.i32(10, 300), b.i32(10, 300), b.i32(10, 100);
        // The last three integers of each leaf are 0, 1, 0, completing its 11 integers of 44
        // bytes.
        b.i32(10, 0), b.i32(10, 1), b.i32(10, 0);
    }
    // The world model.
    b.f32(14, 0), b.f32(14, 0), b.f32(14, -10), b.f32(14, 200), b.f32(14, 200), b.f32(14, 10);
    // The four integers after the bounds are written as 0, 1, 0, 0.
    b.i32(14, 0), b.i32(14, 1), b.i32(14, 0), b.i32(14, 0);
    return b;
}

}  // namespace

// Version 30 has no leaf-face lump, so leaf face lists stay empty. The single world model again
// leaves models empty.
TEST(BspLoader, Version30LoadsWithoutLeafListsAndDecompressesVisibility) {
    LogCapture log;
    Map map;
    const V30Builder b = version30Level();
    ASSERT_TRUE(loadBytes(map, b.bytes())) << log.text();
    EXPECT_EQ(map.version(), 30);
    ASSERT_EQ(map.leaves.size(), 2);
    EXPECT_EQ(map.leaves[1].cluster, 1);
    EXPECT_EQ(map.leaves[1].numLeafFaces, 0);
    EXPECT_EQ(map.leafFaces.size(), 0);
    EXPECT_EQ(map.models.size(), 0);
    ASSERT_EQ(map.faceArray.size(), 1);
    ASSERT_EQ(map.faceArray[0]->type(), BSPMAP::FACE_PATCH);
    // A 3 x 3 patch makes one quadratic Bezier piece.
    EXPECT_EQ(static_cast<BSPMAP::Patch*>(map.faceArray[0])->bezier.size(), 1);
    EXPECT_EQ(map.visData.clustersCount, 2);
    EXPECT_TRUE(map.isClusterVisible(0, 0));
    EXPECT_TRUE(map.isClusterVisible(0, 1));
    // Cluster 1 does not see cluster 0, because leaf 1's byte 0x02 lacks bit 0.
    EXPECT_FALSE(map.isClusterVisible(1, 0));
    EXPECT_TRUE(map.isClusterVisible(1, 1));
    // Checks the turn and scale on the far corner of the grid.
    EXPECT_TRUE(near3(map.vertices[8].position, Vector3(6, 0, -6)));
}

TEST(BspLoader, Version30WithUnreadableDataIsRefused) {
    struct Case {
        const char* label;
        std::function<void(V30Builder&)> damage;
        const char* expected;
    };
    // "17002 leaves" is the fixture's 2 leaves plus 17000 zero-filled ones. One row of 17002 bits
    // takes 2126 bytes, and 17002 x 2126 = 36146252. The run case works because leaf 1's byte is
    // now 0x00, which starts a run whose count byte would lie past the lump's 2 bytes.
    const Case cases[] = {
        {"visibility offset outside its lump", [](V30Builder& b) { putInt(b.lumps[10], 44 + 4, 2); },
         "leaf 1: visibility offset 2"},
        {"visibility run past the end", [](V30Builder& b) { b.lumps[4] = {0x03, 0x00}; },
         "runs past the end"},
        {"visibility table too large for memory",
         [](V30Builder& b) { b.lumps[10].resize(b.lumps[10].size() + 44 * 17000, 0); },
         "visibility table of 17002 leaves would take 36146252 bytes"},
        {"polygon face needing mesh vertices", [](V30Builder& b) {
             // Offset 8 is the face type and offset 24 is the seventh integer. A type-1 face then
             // asks for 3 mesh vertices in a file that has none.
             putInt(b.lumps[7], 8, 1);
             putInt(b.lumps[7], 24, 3);
         },
         "mesh vertices"},
    };
    // Each case starts from a fresh undamaged level, so only its own change triggers the refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        V30Builder b = version30Level();
        c.damage(b);
        LogCapture log;
        Map map;
        EXPECT_FALSE(loadBytes(map, b.bytes()));
        // A version-30 refusal also writes exactly one log line.
        EXPECT_EQ(log.lineCount(), 1);
        EXPECT_NE(log.text().find(c.expected), std::string::npos) << log.text();
    }
}
