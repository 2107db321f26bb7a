// Every real level (Debian's openarena-081-maps) as the playing field, with
// no window: a computer crawler, a computer wheeled robot and a ball, with
// more balls dropped over the level's placed records, run 20 simulated
// seconds against the level's triangle mesh. Nothing aborts (the
// physics engine stops the process on a NaN contact), no assertion fires,
// and every part keeps finite numbers.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "G3D/CoordinateFrame.h"
#include "automatedcrawlercontroller.h"
#include "automatedwheeledcontroller.h"
#include "common/assertionrecorder.h"
#include "crawlercharacter.h"
#include "levelfixtures.h"
#include "openarena.h"
#include "vosk/q3map.h"
#include "vosk/stockentities.h"
#include "vosk/world.h"
#include "wheeledcharacter.h"

using G3D::CoordinateFrame;
using G3D::Vector3;

namespace {

const double kFrame = 1.0 / 60.0;
const int kFrames = 20 * 60;
const int kMaxBalls = 64;

// The first part of e whose frame or velocity is not finite, or "".
std::string firstNonFinitePart(vosk::Entity& e) {
    for (int i = 0; i < e.parts.size(); ++i) {
        const vosk::Entity::Part* p = e.parts[i];
        const G3D::CoordinateFrame& f = p->frame();
        if (!f.translation.isFinite() || !f.rotation.getColumn(0).isFinite() ||
            !f.rotation.getColumn(1).isFinite() || !e.linearVelocity(p->name()).isFinite()) {
            return e.name() + "." + p->name();
        }
    }
    return "";
}

class RealLevelPlay : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { vosk::World::destroyInstance(); }
    void TearDown() override { vosk::World::destroyInstance(); }
};

}  // namespace

TEST_P(RealLevelPlay, RobotsAndBallRunTwentySecondsWithoutNaN) {
    levelstest::LogCapture log;  // the level's missing textures are logged
    testsupport::AssertionRecorder asserts;
    vosk::World* world = vosk::World::instance();
    world->setGravity(Vector3(0, -9.8f, 0));

    const vosk::EntityRef level = vosk::Q3Map::create("Map", levelstest::openArenaFolder(), GetParam());
    const vosk::Q3Map* map = dynamic_cast<const vosk::Q3Map*>(level.pointer());
    ASSERT_NE(map, nullptr);
    // Levels whose light maps live outside the file have no collision mesh;
    // their robots fall freely, which must stay finite too.
    world->insertEntity(level, CoordinateFrame());
    // The level's flat brush models are reported by its loader; nothing else
    // may assert.
    asserts.failures.clear();

    const Vector3 start = map->startPosition();
    CrawlerCharacterRef crawler = CrawlerCharacter::create("crawler");
    WheeledCharacterRef wheeled = WheeledCharacter::create("wheeled");
    world->insertEntity(crawler, CoordinateFrame(start + Vector3(0, 1.2f, 0)));
    world->insertEntity(wheeled, CoordinateFrame(start + Vector3(2.5f, 1.2f, 0)));
    world->insertEntity(vosk::Ball::create("ball"), CoordinateFrame(start + Vector3(0, 3, 2)));
    // More balls where soccer drops its ball and over every placed record of
    // the level (spawn points, items), so the level's triangles are touched
    // in many places.
    G3D::Array<Vector3> drops;
    drops.append(Vector3(0, 10, 0));
    for (const BSPMAP::MapEntity& e : map->mapEntities()) {
        if (e.origin.isFinite() && drops.size() < kMaxBalls) drops.append(e.origin + Vector3(0, 0.5f, 0));
    }
    for (int i = 0; i < drops.size(); ++i) {
        world->insertEntity(vosk::Ball::create("drop" + std::to_string(i)), CoordinateFrame(drops[i]));
    }
    AutomatedCrawlerController crawlerControl(crawler);
    AutomatedWheeledController wheeledControl(wheeled);
    crawlerControl.activate();
    wheeledControl.activate();

    world->recordContacts = true;
    int contacts = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        world->simulate(kFrame / 2);
        world->simulate(kFrame / 2);
        world->logic();
        crawlerControl.onSimulation(kFrame, kFrame, kFrame);
        wheeledControl.onSimulation(kFrame, kFrame, kFrame);
        contacts += world->contactPoints.size();
        world->contactPoints.clear();
        if (frame % 60 == 0 || frame == kFrames - 1) {
            for (int i = 0; i < world->entities.size(); ++i) {
                const std::string bad = firstNonFinitePart(*world->entities[i]);
                ASSERT_EQ(bad, "") << "at " << frame * kFrame << " s";
            }
        }
    }
    // Some levels' floors under the start are not light-mapped and so not
    // in the mesh: contacts are reported, not required.
    for (const auto& a : asserts.failures) ADD_FAILURE() << a.expression << ": " << a.message;
    RecordProperty("contacts", contacts);
    RecordProperty("droppedContacts", world->droppedContacts);
}

INSTANTIATE_TEST_SUITE_P(OpenArena, RealLevelPlay, ::testing::ValuesIn(levelstest::openArenaLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealLevelPlay);

TEST(OpenArenaLevels, AreInstalled) {
    if (levelstest::openArenaLevels().empty()) GTEST_SKIP() << "openarena-081-maps is not installed";
}
