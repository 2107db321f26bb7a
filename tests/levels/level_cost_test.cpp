// What a level costs stays in proportion to its file: records that a level
// lets serve many times (a range of mesh vertices, a grid of patch control
// points, a range of leaf faces or of faces) are bounded or walked once, a
// version-30 visibility row stops where a row ends, and a record repeated
// many times is logged once with its count. The worst files come from the
// harness's generator, the fuzz target's seeds from its corpus.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/files.h"
#include "harness/level_triangles.h"
#include "harness/resident_memory.h"
#include "harness/worst_level.h"
#include "levelfixtures.h"

using namespace levelstest;
using BSPMAP::Map;

namespace {

// A seed of the fuzz target's corpus.
std::string seed(const std::string& name) {
    const std::string bytes = testsupport::readFile(VELMARIN_TEST_SOURCE_DIR "/corpus/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// What the load said and how far the peak resident memory rose while the
// level was loaded and, when it loaded, its triangles exported (as the map
// entity does for its physics mesh).
struct Outcome {
    bool loaded = false;
    std::string log;
    int logLines = 0;
    long long grown = 0;
};

Outcome load(const std::string& bytes, const std::string& directory = "nowhere/") {
    Outcome o;
    LogCapture log;
    o.grown = harness::peakResidentGrowthWhile([&] {
        Map map;
        o.loaded = map.loadFromMemory(reinterpret_cast<const G3D::uint8*>(bytes.data()), bytes.size(), directory,
                                      "fixture.bsp");
        if (!o.loaded) return;
        harness::exportTriangles(map);
    });
    o.log = log.text();
    o.logLines = log.lineCount();
    return o;
}

// What a level may make: one triangle for every two bytes of its file, and
// 1,000 more.
std::string triangleRefusal(size_t bytes) {
    return "triangles, more than the " + std::to_string(1000 + bytes / 2) + " a level of " + std::to_string(bytes) +
           " bytes may make\n";
}

// Refusing a level costs about what reading its records does: a few times
// its bytes.
long long refusalMemory(size_t bytes) { return (8LL << 20) + 8LL * static_cast<long long>(bytes); }

}  // namespace

TEST(LevelCost, LevelsWhoseRecordsServeManyTimesAreRefusedInTheMemoryOfTheirFile) {
    const struct {
        const char* what;
        std::function<std::string()> file;
        // The end of the one log line, after "Level "fixture.bsp" refused: ".
        std::function<std::string(size_t bytes)> refusal;
    } cases[] = {
        {"faces drawing one range of mesh vertices, 196 KB (3.9 M triangles before)",
         [] { return harness::levelSharingOneMeshRange(200704); }, triangleRefusal},
        {"the same, 1 MB (more triangles than the memory could hold before)",
         [] { return harness::levelSharingOneMeshRange(1 << 20); }, triangleRefusal},
        {"seed: one range of mesh vertices under a light map over the whole file",
         [] { return seed("mesh_range_shared.bsp"); }, triangleRefusal},
        {"256 patches on one 33 x 33 grid, 86 KB (65,536 pieces before)",
         [] { return harness::levelSharingOnePatchGrid(88064); }, triangleRefusal},
        {"seed: patches on one grid, their records inside the vertices",
         [] { return seed("patch_grid_shared.bsp"); }, triangleRefusal},
        {"leaves listing one range of leaf faces, 400 KB",
         [] { return harness::levelWithLeavesSharingOneFaceRange(409600); },
         [](size_t) { return std::string(" leaf faces in all, more than the "); }},
        {"version 30: rows of zero runs of length 0, 400 KB",
         [] { return harness::version30LevelWithZeroLengthRuns(409600); },
         [](size_t) { return std::string("leaf 0: its visibility row holds a zero run of length 0 at byte 0\n"); }},
        {"seed: version 30, rows of zero runs of length 0",
         [] { return seed("v30_zero_length_runs.bsp"); },
         [](size_t) { return std::string("leaf 0: its visibility row holds a zero run of length 0 at byte 0\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.file();
        const Outcome o = load(bytes);
        EXPECT_FALSE(o.loaded);
        EXPECT_EQ(o.logLines, 1) << o.log;
        EXPECT_EQ(o.log.rfind("Level \"fixture.bsp\" refused: ", 0), 0u) << o.log;
        const std::string end = c.refusal(bytes.size());
        EXPECT_NE(o.log.find(end), std::string::npos) << o.log << "does not contain " << end;
        EXPECT_LT(o.grown, refusalMemory(bytes.size()));
    }
}

TEST(LevelCost, BrushModelsCoveringTheSameFacesListEachFaceOnceInModelOrder) {
    // 1,000 models over every face of the game's level.
    const std::string bytes = harness::soccerLevelWithOverlappingBrushModels(207728 + 1000 * 40);
    Map map;
    map.makeTextures = false;
    ASSERT_TRUE(map.loadFromMemory(reinterpret_cast<const G3D::uint8*>(bytes.data()), bytes.size(), "nowhere/",
                                   "fixture.bsp"));
    ASSERT_EQ(map.models.size(), 1000);
    G3D::Array<int> everyFace;
    for (int f = 0; f < map.faceArray.size(); ++f) everyFace.append(f);
    EXPECT_TRUE(map.brushModelFaces == everyFace);

    // Overlapping and nested ranges: each face at its first model.
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    ASSERT_EQ(file.faces.size(), 10u);
    for (const auto& range : {std::make_pair(5, 3), std::make_pair(1, 5), std::make_pair(6, 1),
                              std::make_pair(0, 0), std::make_pair(7, 3), std::make_pair(0, 10)}) {
        levelgen::FileModel model = file.models[0];
        model.firstFace = range.first;
        model.numFaces = range.second;
        file.models.push_back(model);
    }
    Map overlapping;
    ASSERT_TRUE(loadBytes(overlapping, file.serialize()));
    const std::vector<int> listed(overlapping.brushModelFaces.begin(), overlapping.brushModelFaces.end());
    EXPECT_EQ(listed, std::vector<int>({5, 6, 7, 1, 2, 3, 4, 8, 9, 0}));
}

TEST(LevelCost, AMissingTextureNamedByManyRecordsIsLoggedOnceWithItsCount) {
    // 2,000 records naming a texture no file has, on the game's level, whose
    // four textures have no file under "nowhere/" either.
    const std::string bytes = harness::soccerLevelWithTextureRecords(207728 + 2000 * 72, "textures/absent");
    const Outcome o = load(bytes);
    ASSERT_TRUE(o.loaded) << o.log;
    EXPECT_EQ(o.log,
              "Texture missing: \"nowhere/textures/field\"\n"
              "Texture missing: \"nowhere/textures/wall\"\n"
              "Texture missing: \"nowhere/textures/concrete\"\n"
              "Texture missing: \"nowhere/textures/wood\"\n"
              "Texture missing: \"nowhere/textures/absent\" (named by 2000 texture records)\n");
}
