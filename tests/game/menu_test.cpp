// The game modes' start, the character menus driven by clicks, character
// creation through the factories (with the exact thrown messages) and the
// game keys, all without a window.
#include <filesystem>
#include <functional>
#include <regex>

#include "automatedcrawlercontroller.h"
#include "common/files.h"
#include "automatedwheeledcontroller.h"
#include "directcrawlercontroller.h"
#include "directhoppercontroller.h"
#include "game_fixture.h"
#include "humanoidcharacter.h"
#include "raceapplet.h"
#include "harness/scratch_folder.h"
#include "segmentedcrawlercontroller.h"
#include "segmentedhoppercontroller.h"
#include "soccerapplet.h"
#include "ui/gameui.h"
#include "vosk/camera.h"
#include "wheeledcontroller.h"

using namespace G3D;
using namespace gametest;
using vosk::World;

namespace {

// Each test gets a fresh soccer game (the mode chosen when no argument is given) whose run has
// begun, so the first character menu is up.
class Soccer : public ::testing::Test {
protected:
    void SetUp() override { g.applet->beginRun(); }
    std::string prompt() {
        // The menu is gone once both players have chosen, so prompt reports "<no menu>" instead of
        // reading through a null pointer.
        if (!g.applet->menu) return "<no menu>";
        return g.applet->menu->texts[g.applet->promptText]->text;
    }
    // Clicks the character button in row character, then the control button in row controlIndex.
    // controlIndex is a row in the offered list, not a ControlType value.
    void choose(int character, int controlIndex) {
        g.click(characterButton(character).x, characterButton(character).y);
        g.click(controlButton(controlIndex).x, controlButton(controlIndex).y);
    }
    HeadlessGame g{{"Velmarin"}};
};

// True only when c is non-null and its dynamic type is T or derived from T, so a null controller
// gives false.
template <class T>
bool is(CharacterController* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

}  // namespace

// Only the exact word "race" right after the program name picks the race mode. Other letter case,
// surrounding spaces, a prefix or "soccer" all give soccer, and later arguments are ignored.
TEST(GameStart, FirstArgumentChoosesTheMode) {
    struct Case {
        std::vector<std::string> args;
        bool race;
    } cases[] = {
        {{"Velmarin"}, false},         {{"Velmarin", "race"}, true},  {{"Velmarin", "race", "soccer"}, true},
        {{"Velmarin", "Race"}, false}, {{"Velmarin", "race "}, false}, {{"Velmarin", " race"}, false},
        {{"Velmarin", "rac"}, false},  {{"Velmarin", "soccer"}, false},
    };
    for (const Case& c : cases) {
        // Each case builds and destroys its own game, because the fixture's destructor also
        // destroys the world singleton.
        HeadlessGame g(c.args);
        EXPECT_EQ(c.race, dynamic_cast<RaceApplet*>(g.applet) != nullptr) << c.args.back();
        EXPECT_EQ(!c.race, dynamic_cast<SoccerApplet*>(g.applet) != nullptr) << c.args.back();
    }
}

TEST_F(Soccer, StartMakesTheWorldAndTheFirstMenu) {
    World* w = World::instance();
    EXPECT_EQ(g.applet, g.game->vosk::VApp::applet);
    // Before players are chosen the game is paused with a simulation rate of 0, and the debug
    // camera is on.
    EXPECT_TRUE(g.game->paused());
    EXPECT_EQ(0.0, g.applet->simTimeRate());
    EXPECT_TRUE(g.game->debugController.active());
    EXPECT_TRUE(w->entity("Map").notNull());
    EXPECT_TRUE(w->entity("Ball1").notNull());
    EXPECT_TRUE(w->sky.notNull());
    EXPECT_EQ(Vector3(0, -9.8f, 0), w->gravity());
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(GameApplet::buttonTextures()[i].notNull()) << i;
    ASSERT_NE(nullptr, g.applet->menu);
    // Five items: the prompt text and the four character buttons.
    EXPECT_EQ(5, g.applet->menu->numItems());
    EXPECT_EQ("Select Player1's character type.", prompt());
    // The prompt sits 50 pixels below the top of the 768-pixel-high window the fixture asks for.
    EXPECT_EQ(Vector2(10, 768 - 50), g.applet->menu->texts[g.applet->promptText]->position);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Rect2D::xywh(10, 10 + 60.0f * k, 100, 50),
                  g.applet->menu->buttons[g.applet->characterTypeButtons[k]]->rect);
    }
}

TEST_F(Soccer, TwoPlayersChooseTheirRobotsByClicks) {
    // (60, 35) is characterButton(0), the crawler.
    g.click(60, 35);  // crawler
    EXPECT_EQ("Select Player1's control type or new character type.", prompt());
    for (int i = 0; i < 3; ++i) {
        // Control buttons are laid out in the order supportedControlTypes returns, one row per
        // offered type.
        const int id = g.applet->controlTypeButtons[g.applet->supportedControlTypes(GameApplet::CRAWLER)[i]];
        EXPECT_EQ(Rect2D::xywh(120, 10 + 60.0f * i, 100, 50), g.applet->menu->buttons[id]->rect);
    }
    // Once player 1 has chosen, the world camera follows that robot and the debug camera goes off.
    g.click(170, 35);  // Direct
    ASSERT_EQ(1u, g.applet->configs.size());
    EXPECT_TRUE(is<DirectCrawlerController>(g.applet->configs[0].controller));
    EXPECT_EQ(World::instance()->camera(), g.applet->configs[0].camera);
    EXPECT_EQ("FollowPlayer1", g.applet->configs[0].camera->name());
    EXPECT_FALSE(g.game->debugController.active());
    EXPECT_EQ("Select Player2's character type.", prompt());

    // (60, 155) is characterButton(2), the wheeled robot. (170, 95) is the second control row,
    // which for this robot is the computer controller.
    g.click(60, 155);  // wheeled
    g.click(170, 95);  // CPU
    ASSERT_EQ(2u, g.applet->configs.size());
    auto* cpu = dynamic_cast<AutomatedWheeledController*>(g.applet->configs[1].controller);
    ASSERT_NE(nullptr, cpu);
    EXPECT_TRUE(cpu->isActive());
    // With both players chosen the menu is deleted, and the computer controller is already
    // running.
    EXPECT_EQ(nullptr, g.applet->menu);
    EXPECT_EQ("Player2", g.applet->getCharacter("Player2").character->name());
    EXPECT_EQ(GameApplet::WHEELED, g.applet->getCharacter("Player2").characterType);

    // 'p' starts play; the robots then move under their controllers.
    g.frame({'p'});
    EXPECT_FALSE(g.game->paused());
    const Vector3 before = g.applet->configs[1].character->frame().translation;
    // Two seconds at 60 Hz, after which the computer-driven robot must have moved more than 0.05.
    g.step(120);
    EXPECT_GT((g.applet->configs[1].character->frame().translation - before).length(), 0.05f);
}

TEST_F(Soccer, FirstPlayersComputerControllerIsStarted) {
    // For the crawler, control row 2 is the computer controller.
    choose(GameApplet::CRAWLER, 2);  // CPU
    auto* cpu = dynamic_cast<AutomatedCrawlerController*>(g.applet->configs.at(0).controller);
    ASSERT_NE(nullptr, cpu);
    EXPECT_TRUE(cpu->isActive());
}

TEST_F(Soccer, ButtonIdsOfAnEarlierMenuNeverMatch) {
    // Crawler's control menu, then the humanoid's: its first control button
    // is Segmented, whatever id the crawler's Direct button had.
    g.click(60, 35);
    // (60, 215) is characterButton(3), the humanoid. Choosing a new character rebuilds the control
    // column, so the next (170, 35) means Segmented.
    g.click(60, 215);
    g.click(170, 35);
    ASSERT_EQ(1u, g.applet->configs.size());
    EXPECT_TRUE(is<SegmentedHumanoidController>(g.applet->configs[0].controller));
    EXPECT_EQ(GameApplet::SEGMENTED, g.applet->configs[0].controlType);
    // Crawler, then wheeled: the wheeled robot's second button is CPU.
    g.click(60, 35);
    g.click(60, 155);
    g.click(170, 95);
    ASSERT_EQ(2u, g.applet->configs.size());
    EXPECT_TRUE(is<AutomatedWheeledController>(g.applet->configs[1].controller));
}

TEST_F(Soccer, HumanoidWithPCAHasNoControllerAndIsSkipped) {
    // Humanoid row 1 is PCA, which yields a config with no controller. The per-frame work must
    // skip that config without stopping player 2.
    choose(GameApplet::HUMANOID, 1);  // PCA
    choose(GameApplet::WHEELED, 0);   // Direct
    ASSERT_EQ(2u, g.applet->configs.size());
    EXPECT_EQ(nullptr, g.applet->configs[0].controller);
    EXPECT_EQ(GameApplet::PCA, g.applet->configs[0].controlType);
    ASSERT_TRUE(is<WheeledController>(g.applet->configs[1].controller));
    // The second player still plays: one second of 'i' (both wheels
    // forward) drives its robot, through every per-frame controller call.
    g.frame({'p'});
    // The first second lets the robots fall and settle before the start position is taken.
    g.step(60);  // lands and settles
    const Vector3 before = g.applet->configs[1].character->frame().translation;
    for (int i = 0; i < 60; ++i) {
        g.frame({'i'});
        g.step();
        // onGraphics runs with a null device, as the headless game has none, so the graphics-phase
        // controller calls are exercised too.
        g.applet->onGraphics(nullptr);
    }
    const Vector3 moved = g.applet->configs[1].character->frame().translation - before;
    // Only horizontal movement counts, so falling or bouncing cannot pass the check.
    EXPECT_GT(Vector2(moved.x, moved.z).length(), 0.25f) << moved.toString();
}

TEST_F(Soccer, ClicksOutsideEveryButtonDoNothing) {
    // In order, the misses are: the gap between columns, the gap between rows, left of the first
    // column, below the humanoid button (which ends at y 240), far away, and the control column
    // before it has any buttons.
    const Vector2 misses[] = {{115, 35}, {60, 65}, {9, 35}, {60, 250}, {500, 400}, {170, 35}};
    for (const Vector2& p : misses) g.click(p.x, p.y);
    EXPECT_TRUE(g.applet->configs.empty());
    EXPECT_EQ("Select Player1's character type.", prompt());
    g.click(60, 35);
    // These two points lie right of the control column, which ends at x 220, and below the
    // crawler's third control button, which ends at y 180.
    g.click(225, 35);
    g.click(170, 190);  // below the crawler's third control button
    EXPECT_TRUE(g.applet->configs.empty());
    EXPECT_EQ("Select Player1's control type or new character type.", prompt());
}

TEST_F(Soccer, GameKeys) {
    // Tab and F1 before any robot: the debug camera goes off, nothing breaks.
    g.frame({UserInput::GKEY_TAB});
    EXPECT_FALSE(g.game->debugController.active());
    g.frame({UserInput::GKEY_F1});
    // F1 with no follow cameras, followed by a drawn frame, must not fail.
    g.applet->onGraphics(nullptr);
    g.frame({UserInput::GKEY_TAB});
    EXPECT_TRUE(g.game->debugController.active());

    choose(GameApplet::CRAWLER, 0);
    choose(GameApplet::WHEELED, 0);
    World* w = World::instance();
    EXPECT_EQ("FollowPlayer1", w->camera()->name());
    // F1 cycles through the players' follow cameras and wraps back to the first.
    g.frame({UserInput::GKEY_F1});
    EXPECT_EQ("FollowPlayer2", w->camera()->name());
    g.frame({UserInput::GKEY_F1});
    EXPECT_EQ("FollowPlayer1", w->camera()->name());
    // Tab and F1 in one frame: only Tab acts.
    g.frame({UserInput::GKEY_TAB, UserInput::GKEY_F1});
    EXPECT_TRUE(g.game->debugController.active());
    EXPECT_EQ("FollowPlayer1", w->camera()->name());
    // The engine's F5 acts only while the debug camera is on.
    const int F5 = 286;
    g.frame({F5});
    EXPECT_FALSE(g.game->paused());
    g.frame({UserInput::GKEY_TAB});
    g.frame({F5});
    EXPECT_FALSE(g.game->paused());
}

TEST_F(Soccer, CharacterCreationTable) {
    typedef std::function<bool(CharacterController*)> Check;
    const Check none = [](CharacterController* c) { return c == nullptr; };
    // type and control are the raw integers passed to createCharacter. Thrown texts are compared
    // character for character.
    struct Case {
        int type, control;
        Check check;        // when nothing is thrown
        const char* thrown; // else the message
    } cases[] = {
        {0, 0, is<DirectCrawlerController>, nullptr},
        {0, 1, is<SegmentedCrawlerController>, nullptr},
        {0, 2, nullptr, "ControllerType unsupported by Crawler."},
        {0, 3, is<AutomatedCrawlerController>, nullptr},
        {1, 0, is<DirectHopperController>, nullptr},
        {1, 1, is<SegmentedHopperController>, nullptr},
        {1, 2, nullptr, "ControllerType unsupported by Hopper."},
        {1, 3, nullptr, "ControllerType unsupported by Hopper."},
        {2, 0, is<WheeledController>, nullptr},
        {2, 1, nullptr, "ControllerType unspported by Wheeled."},
        {2, 2, nullptr, "ControllerType unspported by Wheeled."},
        {2, 3, is<AutomatedWheeledController>, nullptr},
        {3, 0, none, nullptr},
        {3, 1, is<SegmentedHumanoidController>, nullptr},
        {3, 2, none, nullptr},
        {3, 3, nullptr, "ControllerType unspported by Humanoid."},
        {-1, 0, nullptr, "Unknown CharacterType requested."},
        {4, 0, nullptr, "Unknown CharacterType requested."},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets a fresh name, failing ones included, so no two robots share a name.
        const std::string name = "Robot" + std::to_string(n++);
        const size_t before = g.applet->configs.size();
        // n has already been incremented, so Robot0 stands at x = 3, Robot1 at x = 6, and so on.
        const CoordinateFrame frame(Vector3(3.0f * n, 2, 0));
        try {
            g.applet->createCharacter(name, frame, c.type, c.control);
            // Reaching this line means nothing was thrown, which a case that expects a message
            // must not allow.
            ASSERT_EQ(nullptr, c.thrown) << name;
            ASSERT_EQ(before + 1, g.applet->configs.size());
            const GameApplet::CharacterConfig cfg = g.applet->getCharacter(name);
            EXPECT_TRUE(c.check(cfg.controller)) << name;
            EXPECT_EQ(c.type, cfg.characterType);
            EXPECT_EQ(c.control, cfg.controlType);
            // Every created robot gets a follow camera named "Follow" plus its own name, with
            // offset (4, 2).
            EXPECT_EQ(Vector2(4, 2), cfg.camera->offset);
            EXPECT_EQ(cfg.character, World::instance()->entity(name));
            EXPECT_TRUE(World::instance()->entity("Follow" + name).notNull());
            EXPECT_EQ(frame.translation, cfg.character->frame().translation) << name;
        } catch (const char* message) {
            ASSERT_NE(nullptr, c.thrown) << name << ": " << message;
            EXPECT_STREQ(c.thrown, message);
            // A refused creation leaves the config list unchanged.
            EXPECT_EQ(before, g.applet->configs.size());
        }
    }
    try {
        // An unknown name throws instead of returning an empty config.
        g.applet->getCharacter("Nobody");
        ADD_FAILURE() << "no throw";
    } catch (const char* message) {
        EXPECT_STREQ("No such character.", message);
    }
}

TEST_F(Soccer, UnknownOfferedControlTypeThrows) {
    // Odd offers a control type value outside the known set, so that addControlTypeButtons reaches
    // its unknown-type throw.
    struct Odd : SoccerApplet {
        using SoccerApplet::SoccerApplet;
        std::vector<ControlType> supportedControlTypes(int) override { return {static_cast<ControlType>(7)}; }
    } odd(g.game);
    // newMenu must run before addControlTypeButtons, which adds to odd.menu.
    odd.newMenu();
    try {
        odd.addControlTypeButtons(odd.menu, 0);
        ADD_FAILURE() << "no throw";
    } catch (const char* message) {
        EXPECT_STREQ("Unknown controler type.", message);
    }
    EXPECT_TRUE(odd.supportedControlTypes(0).size() == 1);
    // The base applet offers no control types for character type 4.
    EXPECT_TRUE(g.applet->supportedControlTypes(4).empty());
}

namespace {

// A working folder like the install folder (links to its files), except that
// its "mocap/archery.bvh" is a copy the test changes.
class SkeletonWorkFolder {
public:
    // Links every entry of the working directory except mocap into a scratch folder. The program
    // finds all its data there, and only the skeleton file can differ.
    SkeletonWorkFolder() {
        namespace fs = std::filesystem;
        m_folder = harness::makeScratchFolder("velmarin-skeleton");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::current_path())) {
            if (e.path().filename() != "mocap") fs::create_symlink(e.path(), m_folder / e.path().filename());
        }
        fs::create_directory(m_folder / "mocap");
        // Read through a relative path before any directory change, so this is the installed file.
        m_original = testsupport::readFile("mocap/archery.bvh");
    }

    const std::string& original() const { return m_original; }

    // Runs f in this folder with text as its humanoid skeleton file.
    template <class F>
    void withSkeleton(const std::string& text, F f) {
        // Written through the folder's own path before the working directory changes.
        testsupport::writeFile((m_folder / "mocap/archery.bvh").string(), text);
        const std::filesystem::path back = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        try {
            f();
        } catch (...) {
            std::filesystem::current_path(back);
            throw;
        }
        std::filesystem::current_path(back);
    }

private:
    std::filesystem::path m_folder;
    std::string m_original;
};

// text with every match of the regular expression from replaced by to, or
// only the first one.
std::string changed(const std::string& text, const std::string& from, const std::string& to, bool all = false) {
    // format_first_only stops after the first match, while format_default replaces every match.
    return std::regex_replace(text, std::regex(from), to,
                              all ? std::regex_constants::format_default : std::regex_constants::format_first_only);
}

}  // namespace

TEST_F(Soccer, HumanoidSkeletonThatReadsBuildsARobotOrIsRefusedNamingTheFile) {
    SkeletonWorkFolder folder;
    const std::string& archery = folder.original();
    // The dots are escaped because changed treats from as a regular expression.
    const std::string firstJointOffset = "OFFSET 0\\.0000 0\\.0800 0\\.0000";
    const std::string tooFar = "mocap/archery.bvh:8: joint 'LowerBack' lies more than 134217728 units from the root "
                               "along the bones";
    const auto missing = [](const std::string& what) {
        return "the humanoid's skeleton has no " + what + " for the segmented control (mocap/archery.bvh)";
    };
    struct Case {
        const char* what;
        std::string text;
        std::string segmented;  // the refusal, or "" for a robot built
        std::string pca;
    };
    // Each text is tried with both controls. The joint and part cases refuse only the segmented
    // control, while the offset cases refuse both with the same message.
    const Case cases[] = {
        {"as shipped", archery, "", ""},
        {"a joint renamed", changed(archery, "JOINT LowerBack", "JOINT LowerBak"), missing("joint 'PelvisLowerBack'"),
         ""},
        {"every OFFSET 0 0 0", changed(archery, "OFFSET .*", "OFFSET 0 0 0", true), missing("joint 'PelvisLowerBack'"),
         ""},
        {"the first End Site 0 0 0", changed(archery, "(End Site\\s*\\{\\s*)OFFSET [^\n]*", "$1OFFSET 0 0 0"),
         missing("joint 'Headjoint7'"), ""},
        {"a pelvis of no length", changed(archery, firstJointOffset, "OFFSET 0 0 0"), missing("part 'Pelvis'"), ""},
        {"an offset of 1e20", changed(archery, firstJointOffset, "OFFSET 0 1e20 0"), tooFar, tooFar},
        {"an offset of 1e30", changed(archery, firstJointOffset, "OFFSET 0 1e30 0"), tooFar, tooFar},
        {"an offset of 1e39", changed(archery, firstJointOffset, "OFFSET 0 1e39 0"),
         "mocap/archery.bvh:8: the number '1e39' is too large", "mocap/archery.bvh:8: the number '1e39' is too large"},
    };
    World* world = World::instance();
    int n = 0;
    for (const Case& c : cases) {
        for (const GameApplet::ControlType control : {GameApplet::SEGMENTED, GameApplet::PCA}) {
            const std::string& refusal = control == GameApplet::SEGMENTED ? c.segmented : c.pca;
            const std::string name = "Robot" + std::to_string(n++);
            SCOPED_TRACE(std::string(c.what) + (control == GameApplet::SEGMENTED ? ", Segmented" : ", PCA"));
            const size_t configs = g.applet->configs.size();
            // Configs and entities are counted before each attempt, so a refusal can be shown to
            // insert nothing.
            const int entities = world->entities.size();
            std::string message = "built";
            // createCharacter runs inside the scratch folder so that it reads the changed
            // skeleton, and any std::exception message is kept for comparison.
            folder.withSkeleton(c.text, [&] {
                try {
                    g.applet->createCharacter(name, CoordinateFrame(Vector3(3.0f * n, 2, 0)), GameApplet::HUMANOID,
                                              control);
                } catch (const std::exception& e) {
                    message = e.what();
                }
            });
            if (refusal.empty()) {
                EXPECT_EQ("built", message);
                EXPECT_TRUE(world->entity(name).notNull());
                EXPECT_EQ(configs + 1, g.applet->configs.size());
            } else {
                EXPECT_EQ(refusal, message);
                EXPECT_EQ(entities, world->entities.size()) << "something was inserted";
                EXPECT_EQ(configs, g.applet->configs.size());
            }
        }
    }
    // The robots built from changed files play: a second of frames.
    g.frame({'p'});
    g.step(60);
}
