// The level entity in the World (headless: no window, no GL context).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "G3D/Box.h"
#include "G3D/Shape.h"
#include "harness/scratch_folder.h"
#include "levelfixtures.h"
#include "vosk/graphicsdata.h"
#include "vosk/q3map.h"
#include "vosk/world.h"

using namespace levelstest;
using G3D::Vector3;
using vosk::Q3Map;
using vosk::Q3MapModel;

// Each test gets its own World singleton: SetUp destroys any instance left behind before asking
// for a new one, so gravity and entities from an earlier test never carry over, and TearDown
// destroys it again so this test's entities do not outlive it.
class MapEntity : public ::testing::Test {
protected:
    void SetUp() override {
        vosk::World::destroyInstance();
        world = vosk::World::instance();
    }
    void TearDown() override { vosk::World::destroyInstance(); }

    // Owned by the singleton, not by the fixture; valid only between SetUp and TearDown.
    vosk::World* world = nullptr;
};

TEST_F(MapEntity, SoccerLevelEntityPassesRecordsAndCollides) {
    const vosk::EntityRef ref = Q3Map::create("Map", "test_maps/", "soccer.bsp");
    Q3Map* map = dynamic_cast<Q3Map*>(ref.pointer());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name(), "Map");
    EXPECT_FALSE(map->isSimulated());
    EXPECT_FALSE(map->isGround());
    EXPECT_TRUE(map->hasGeometry());
    // The level's entity records: four, the third named "score__red 2".
    ASSERT_EQ(map->mapEntities().size(), 4);
    EXPECT_EQ(map->mapEntities()[2].name, "score__red 2");
    EXPECT_EQ(map->mapModels().size(), 0);
    // Compared by distance with a tolerance, since the start position is computed in floats.
    EXPECT_LT((map->startPosition() - Vector3(-9.99f, 0.99f, 0)).length(), 1e-4f);

    world->setGravity(Vector3(0, -9.8f, 0));
    world->insertEntity(ref, G3D::CoordinateFrame());
    // A box dropped on the field comes to rest on the floor's triangle mesh.
    vosk::EntityRef box(new vosk::Entity("Box", "Root", true, true, false));
    // A 1 x 1 x 1 box, half extents 0.5, so resting on a floor at y = 0 puts its centre at y =
    // 0.5.
    box->addGeometry("Root", G3D::ShapeRef(new G3D::BoxShape(G3D::Box(Vector3(-0.5f, -0.5f, -0.5f),
                                                                        Vector3(0.5f, 0.5f, 0.5f)))),
                     100);
    world->insertEntity(box, G3D::CoordinateFrame(Vector3(3, 2, -4)));
    // 480 steps of 1/120 s simulate 4 s. Dropped from y = 2, the box falls 1.5 m in about 0.55 s,
    // which leaves time for it to settle before its height and its unchanged x are checked.
    for (int i = 0; i < 480; ++i) world->simulate(1.0 / 120);
    EXPECT_NEAR(box->frame().translation.y, 0.5f, 0.1f);
    EXPECT_NEAR(box->frame().translation.x, 3, 0.1f);
}

TEST_F(MapEntity, PosedModelIsSharedAndAnswersOnlyWhatTheRendererAsks) {
    const vosk::Q3MapModelRef model = Q3MapModel::create("test_maps/", "soccer.bsp");
    ASSERT_NE(model->map(), nullptr);
    G3D::Array<G3D::PosedModelRef> posed;
    // The same model is posed at two different frames; both calls must hand back one shared posed
    // model.
    model->pose(posed, G3D::CoordinateFrame(Vector3(5, 5, 5)));
    model->pose(posed, G3D::CoordinateFrame());
    ASSERT_EQ(posed.size(), 2);
    EXPECT_EQ(posed[0].pointer(), posed[1].pointer());
    EXPECT_EQ(posed[0]->name(), "Q3 BSP Map");
    EXPECT_FALSE(posed[0]->hasTransparency());
    EXPECT_TRUE(std::isinf(posed[0]->worldSpaceBoundingSphere().radius));
    EXPECT_EQ(posed[0]->worldSpaceBoundingSphere().center, Vector3::zero());

    // Collects debug assertion failures for its scope. Each of the three queries below fails one
    // assertion with expression "false", so exactly three are recorded.
    AssertionRecorder asserts;
    EXPECT_EQ(posed[0]->faces().size(), 0);
    EXPECT_EQ(posed[0]->numBoundaryEdges(), 0);
    EXPECT_EQ(posed[0]->objectSpaceBoundingBox().volume(), 0);
    ASSERT_EQ(asserts.failures.size(), 3u);
    EXPECT_EQ(asserts.failures[0].expression, "false");
    EXPECT_EQ(asserts.failures[0].message, "Debug assertion failure");

    // Graphics of kind 4 pose the map model.
    vosk::GraphicsData graphics(model);
    EXPECT_EQ(graphics.type, vosk::GraphicsData::Q3MAP_MODEL);
    G3D::Array<G3D::PosedModelRef> fromGraphics;
    graphics.pose(fromGraphics, G3D::CoordinateFrame());
    ASSERT_EQ(fromGraphics.size(), 1);
    EXPECT_EQ(fromGraphics[0].pointer(), posed[0].pointer());
}

// Three ways to fail: no file, a header with version 46 but no lump directory after it, and a
// header with version 38 whose error is expected to name version 46.
TEST_F(MapEntity, LevelThatFailsToLoadLeavesAnEmptyStaticEntityThatSaysWhy) {
    const std::string folder = harness::makeScratchFolder("levels_test") + "/";
    ASSERT_EQ(::mkdir((folder + "maps").c_str(), 0755), 0);
    writeBytes(folder + "maps/short.bsp", {'I', 'B', 'S', 'P', 46, 0, 0, 0});
    writeBytes(folder + "maps/old.bsp", {'I', 'B', 'S', 'P', 38, 0, 0, 0, 0, 0, 0, 0});
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"no_such_level.bsp", "is missing"}, {"short.bsp", "refused: "}, {"old.bsp", "version 46"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        AssertionRecorder asserts;
        LogCapture log;
        // Creation still yields a Q3Map entity. Its load error names the file and the reason, and
        // it has no map, no geometry, no records and a zero start position.
        const vosk::EntityRef ref = Q3Map::create("Map", folder, c.file);
        Q3Map* map = dynamic_cast<Q3Map*>(ref.pointer());
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(asserts.failures.empty()) << "a bad level is the game's to report, not an assertion";
        EXPECT_NE(map->loadError().find(std::string("maps/") + c.file), std::string::npos) << map->loadError();
        EXPECT_NE(map->loadError().find(c.reason), std::string::npos) << map->loadError();
        EXPECT_EQ(map->mapModel()->map(), nullptr);
        EXPECT_FALSE(map->hasGeometry());
        EXPECT_EQ(map->mapEntities().size(), 0);
        EXPECT_EQ(map->mapModels().size(), 0);
        EXPECT_EQ(map->startPosition(), Vector3::zero());
        // The empty entity must survive insertion, a step, removal by its name and another step.
        // Removing it lets the next case insert an entity named "Map" again.
        world->insertEntity(ref, G3D::CoordinateFrame());
        world->simulate(1.0 / 120);
        world->removeEntity("Map");
        world->simulate(1.0 / 120);
    }
    // A good level loaded after the failures reports an empty load error.
    const vosk::EntityRef good = Q3Map::create("Map", "test_maps/", "soccer.bsp");
    EXPECT_EQ(dynamic_cast<Q3Map*>(good.pointer())->loadError(), "");
}
