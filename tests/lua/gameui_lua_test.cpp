// Menus filled by Lua scripts, without a window: the items each script call
// makes, the defaults of AddText, the load order and formats of the images,
// and what a broken script, a missing file or a bad call leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "G3D/GApp.h"
#include "G3D/GImage.h"
#include "G3D/TextureFormat.h"
#include "G3D/fileutils.h"
#include "common/assertionrecorder.h"
#include "common/textures.h"
#include "harness/scratch_folder.h"
#include "ui/gameui.h"
#include "ui/gameui_lua.h"
#include "vosk/vapp.h"

using namespace G3D;

namespace {

using testsupport::namedTexture;

// A scratch folder with two small images: "rgb.png" (3 channels) and
// "rgba.png" (4 channels). Scripts are written into it.
class Script : public ::testing::Test {
protected:
    // Each test gets a new folder with both images before any script is written. Tests that need
    // more images save them themselves, later, because a script reads its images only when it
    // runs.
    void SetUp() override {
        dir = harness::makeScratchFolder("velmarin_lua");
        GImage(4, 2, 3).save(path("rgb.png"));
        GImage(4, 2, 4).save(path("rgba.png"));
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Writes the script; "$D" in it stands for the folder.
    std::string write(std::string text, const std::string& name = "menu.lua") {
        // The search restarts from the start after each replacement, so every "$D" is replaced.
        // For example, "'$D/a.png', '$D/b.png'" becomes two full paths in the folder.
        for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D")) {
            text.replace(at, 2, dir);
        }
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any run reads it.
        std::ofstream(path(name)) << text;
        return path(name);
    }

    // Runs the script and returns what it wrote to stderr.
    std::string run(const std::string& file) {
        ::testing::internal::CaptureStderr();
        // Lua errors are reported on stderr, which this returns, so an empty result means the
        // script ran to its end. Exceptions from image or font loading pass straight out of here.
        ui.runScript(file);
        return ::testing::internal::GetCapturedStderr();
    }

    std::string dir;
    // It has no application and no script. Every run in a test adds to this one menu, so item
    // counts add up across runs.
    GameUI ui{nullptr};
};


}  // namespace

// The background takes id 0 and is kept in the sprites map, not in a map of its own.
TEST_F(Script, BackgroundAloneIsSpriteZero) {
    EXPECT_EQ("", run(write("AddBackground(G_UI, '$D/rgb.png')")));
    ASSERT_EQ(1, ui.numItems());
    ASSERT_TRUE(ui.sprites.containsKey(0));
    auto* bg = dynamic_cast<GameUI::UIBackground*>(ui.getItem(0));
    ASSERT_NE(nullptr, bg);
    EXPECT_EQ(0, bg->id);
    ASSERT_TRUE(bg->texture.notNull());
    // The format the file gives, not forced to RGBA.
    EXPECT_EQ(TextureFormat::RGB8, bg->texture->format());
    // A background has no rectangle of its own, so its rect stays the default Rect2D.
    EXPECT_EQ(Rect2D(), bg->rect);
}

TEST_F(Script, ButtonAndSpriteTakeRectangleAndImages) {
    write("AddButton(G_UI, 10, 20, 100, 50, '$D/rgb.png', '$D/rgba.png', '$D/rgb2.png')\n"
          "AddSprite(G_UI, '$D/rgb.png', 1.5, 2, 30, 40)\n");
    // This is saved after the script is written but before it runs, which is enough because
    // AddButton loads its images only when called.
    GImage(2, 2, 3).save(path("rgb2.png"));
    EXPECT_EQ("", run(path("menu.lua")));
    ASSERT_EQ(2, ui.numItems());
    ASSERT_TRUE(ui.buttons.containsKey(0));
    GameUI::UIButton* b = ui.buttons[0];
    EXPECT_EQ(Rect2D::xywh(10, 20, 100, 50), b->rect);
    // A texture's name is the full path the script gave.
    EXPECT_EQ(path("rgb.png"), b->normalTexture->name());
    EXPECT_EQ(path("rgba.png"), b->hoverTexture->name());
    EXPECT_EQ(path("rgb2.png"), b->toggledHoverTexture->name());
    // Button images are loaded as RGBA8 even from a three-channel file, unlike a background, which
    // keeps the file's RGB8.
    EXPECT_EQ(TextureFormat::RGBA8, b->normalTexture->format());
    EXPECT_EQ(TextureFormat::RGBA8, b->toggledHoverTexture->format());
    EXPECT_FALSE(b->toggled);
    EXPECT_FALSE(b->hover);

    // Ids are shared across item kinds: the button took 0, so the sprite gets 1.
    ASSERT_TRUE(ui.sprites.containsKey(1));
    GameUI::UISprite* s = ui.sprites[1];
    // A fractional position such as 1.5 is kept, not rounded.
    EXPECT_EQ(Rect2D::xywh(1.5f, 2, 30, 40), s->rect);
    EXPECT_EQ(TextureFormat::RGBA8, s->texture->format());
    // A sprite is stored in the same map as backgrounds but is not a UIBackground.
    EXPECT_EQ(nullptr, dynamic_cast<GameUI::UIBackground*>(s));
}

TEST_F(Script, TextDefaultsAndFullTable) {
    write("AddText(G_UI, {font = 'console-small.fnt'})\n"
          "AddText(G_UI, {font = 'console-small.fnt', size = 24, x = 12.5, y = 40,\n"
          "               color = {0.25, 0.5, 0.75}, outline = {0.1, 0.2, 0.3, 0.4}, text = 'Hello'})\n"
          "AddText(G_UI, {font = 'console-small.fnt', color = {1, 0.5}, text = 7})\n");
    EXPECT_EQ("", run(path("menu.lua")));
    ASSERT_EQ(3, ui.numItems());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ui.texts.containsKey(i));
        EXPECT_TRUE(ui.texts[i]->font.notNull());
        EXPECT_EQ(GFont::XALIGN_LEFT, ui.texts[i]->xAlign);
        EXPECT_EQ(GFont::YALIGN_TOP, ui.texts[i]->yAlign);
    }

    const GameUI::UIText* t = ui.texts[0];
    EXPECT_EQ("", t->text);
    // With no size in the table, the size is 0.
    EXPECT_EQ(0.0, t->size);
    EXPECT_EQ(Vector2(0, 0), t->position);
    EXPECT_EQ(Color3(1, 1, 1), t->color);
    // With no outline, the outline is fully transparent black.
    EXPECT_EQ(Color4(0, 0, 0, 0), t->outline);

    t = ui.texts[1];
    EXPECT_EQ("Hello", t->text);
    EXPECT_EQ(24.0, t->size);
    EXPECT_EQ(Vector2(12.5f, 40), t->position);
    EXPECT_EQ(Color3(0.25f, 0.5f, 0.75f), t->color);
    EXPECT_EQ(Color4(0.1f, 0.2f, 0.3f, 0.4f), t->outline);

    // A two-entry colour reads its blue as 0; a number is taken as its text.
    t = ui.texts[2];
    // The second entry 0.5 becomes green, and the missing third entry becomes 0 rather than an
    // error.
    EXPECT_EQ(Color3(1, 0.5f, 0), t->color);
    EXPECT_EQ("7", t->text);
}

TEST_F(Script, StateHasOnlyBaseAndIoAndTheBinding) {
    // Each check stops the script (and so the background) when it fails.
    write("assert(type(AddText) == 'function' and type(AddButton) == 'function')\n"
          "assert(type(AddSprite) == 'function' and type(AddBackground) == 'function')\n"
          "assert(type(G_UI) == 'userdata')\n"
          "assert(type(io) == 'table' and type(print) == 'function')\n"
          "assert(string == nil and math == nil and os == nil and table == nil)\n"
          "assert(AddBackground(G_UI, '$D/rgb.png') == nil)\n"
          "assert(select('#', AddBackground(G_UI, '$D/rgb.png')) == 0)\n");
    EXPECT_EQ("", run(path("menu.lua")));
    // Only the two AddBackground calls in the last asserts add items. Reaching 2 shows that every
    // earlier assert passed, because a failing one would stop the script before them.
    EXPECT_EQ(2, ui.numItems());
}

TEST_F(Script, EachRunHasAFreshState) {
    // A global left by the first run would fail this assert on the second run. Both runs still add
    // their background to the same menu.
    write("assert(leftover == nil)\nleftover = 1\nAddBackground(G_UI, '$D/rgb.png')\n");
    EXPECT_EQ("", run(path("menu.lua")));
    EXPECT_EQ("", run(path("menu.lua")));
    EXPECT_EQ(2, ui.numItems());
}

TEST_F(Script, ErrorsStopTheScriptAndKeepEarlierItems) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;  // part of what reaches stderr
        int items;
    } cases[] = {
        {"syntax", "AddBackground(G_UI, '$D/rgb.png')\nAddBackground(G_UI,", "syntax_menu.lua:2:", 0},
        {"runtime", "AddBackground(G_UI, '$D/rgb.png')\nerror('stop here')\nAddBackground(G_UI, '$D/rgb.png')",
         "stop here", 1},
        {"no_font", "AddText(G_UI, {size = 3})", "AddText needs a \"font\" string in its table", 0},
        {"font_number", "AddText(G_UI, {font = 5})", "AddText needs a \"font\" string", 0},
        {"no_table", "AddText(G_UI, 'x')", "AddText expects a table as its second argument", 0},
        {"bad_text", "AddText(G_UI, {font = 'console-small.fnt', text = {}})", "\"text\" must be a string", 0},
        {"bad_color", "AddText(G_UI, {font = 'console-small.fnt', color = 3})", "index a number", 0},
        {"no_ui", "AddBackground(nil, '$D/rgb.png')", "AddBackground expects G_UI as its first argument", 0},
        {"io_not_ui", "AddSprite(io.stdout, '$D/rgb.png', 0, 0, 1, 1)", "AddSprite expects G_UI", 0},
        {"no_image", "AddBackground(G_UI)", "AddBackground needs an image file name as argument 2", 0},
        {"no_sprite_image", "AddSprite(G_UI)", "AddSprite needs an image file name", 0},
        {"short_button", "AddButton(G_UI, 0, 0, 10, 10, 'a.png', 'b.png')", "AddButton needs image file names", 0},
    };
    for (const Case& c : cases) {
        // A fresh menu per case makes each count cover only that case's script.
        GameUI menu(nullptr);
        std::string file = write(c.script, std::string(c.name) + "_menu.lua");
        ::testing::internal::CaptureStderr();
        menu.runScript(file);
        std::string err = ::testing::internal::GetCapturedStderr();
        // Only a part of the message is matched, since the rest may vary.
        EXPECT_NE(std::string::npos, err.find(c.message)) << c.name << ": " << err;
        EXPECT_EQ(c.items, menu.numItems()) << c.name;
    }
}

TEST_F(Script, ScriptFileThatCannotBeReadIsReportedAsEveryDataFile) {
    // One line with the reason every reader gives.
    EXPECT_EQ("File not found: \"" + path("absent.lua") + "\"\n", run(path("absent.lua")));
    // A folder is refused with its own reason, in the same one-line form.
    EXPECT_EQ("Is a directory: \"" + dir + "\"\n", run(dir));
    // Larger than any menu script: refused unread.
    std::ofstream(path("big.lua")) << std::string((1 << 20) + 1, ' ');
    // The file is (1 << 20) + 1 = 1048577 bytes, one byte over the limit.
    EXPECT_EQ("File larger than 1 MB: \"" + path("big.lua") + "\"\n", run(path("big.lua")));
    // None of the three refused files added anything to the menu.
    EXPECT_EQ(0, ui.numItems());
}

TEST_F(Script, AByteOrderMarkAndAHashLineAreSkippedAsLuaSkipsThem) {
    // A byte order mark and a "#!" line are not Lua; line numbers count the
    // "#!" line, and messages name the file.
    write("\xEF\xBB\xBF#!/usr/bin/env lua\nAddBackground(G_UI, '$D/rgb.png')\nerror('stop')\n");
    EXPECT_EQ(path("menu.lua") + ":3: stop\n", run(path("menu.lua")));
    // The background added before the error stays.
    EXPECT_EQ(1, ui.numItems());
}

TEST_F(Script, UnloadableImageOrFontThrowsLikeTheLoader) {
    // The loader's exception comes out of the run after the state is closed;
    // what the script added before stays.
    write("AddBackground(G_UI, '$D/rgb.png')\nAddSprite(G_UI, '$D/none.png', 0, 0, 1, 1)\n"
          "AddBackground(G_UI, '$D/rgb.png')\n");
    EXPECT_ANY_THROW(ui.runScript(path("menu.lua")));
    // The first background stays. The missing image stops the run at the sprite, so the third call
    // never happens.
    EXPECT_EQ(1, ui.numItems());

    GameUI fonts(nullptr);
    write("AddText(G_UI, {font = 'no-such-font.fnt'})\n", "font.lua");
    EXPECT_ANY_THROW(fonts.runScript(path("font.lua")));
    EXPECT_EQ(0, fonts.numItems());

    // A corrupt image: the decoder's error.
    std::ofstream(path("bad.png")) << "not a png";
    GameUI bad(nullptr);
    write("AddButton(G_UI, 0, 0, 1, 1, '$D/rgb.png', '$D/rgb.png', '$D/bad.png')\n", "bad.lua");
    // A file that exists but cannot be decoded throws GImage::Error itself, not some other
    // exception.
    EXPECT_THROW(bad.runScript(path("bad.lua")), GImage::Error);
    // The button's first two images load, but no item is added because its third image fails.
    EXPECT_EQ(0, bad.numItems());
}

TEST_F(Script, ListingOverloadNamesEveryItem) {
    ui.addButton(Rect2D::xywh(0, 0, 1, 1), namedTexture("a"), namedTexture("b"), namedTexture("c"));
    ui.addSprite(namedTexture("d"), Rect2D::xywh(0, 0, 1, 1));
    ui.addBackground(namedTexture("e"));
    write("AddBackground(G_UI, '$D/rgb.png')\nAddSprite(G_UI, '$D/rgb.png', 0, 0, 2, 2)\n");
    Array<int> ids;
    ids.append(-7);
    ::testing::internal::CaptureStderr();
    // This overload appends the ids of every item in the menu, including the coded ones, after
    // whatever ids already holds.
    ui.runScript(path("menu.lua"), ids);
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    // The kept -7 is followed by the three coded items (0, 1, 2) and the two scripted ones (3, 4).
    ASSERT_EQ(6, ids.size());
    EXPECT_EQ(-7, ids[0]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i, ids[i + 1]);
}

TEST_F(Script, FontsComeFromTheRunningApplicationsDataFolder) {
    // A font that only the data folder holds.
    std::ofstream(path("menu.fnt"), std::ios::binary) << readWholeFile("console-small.fnt");
    GApp::Settings settings;
    settings.headless = true;
    settings.writeLicenseFile = false;
    settings.logFilename = path("log.txt");
    settings.dataDir = dir + "/";
    write("AddText(G_UI, {font = 'menu.fnt', text = 'x'})\n");

    // The application the runner holds.
    vosk::VApp running(settings);
    // The running application is set only for this run and cleared right after, so the later cases
    // see no running application.
    vosk::appRunner.app = &running;
    EXPECT_EQ("", run(path("menu.lua")));
    vosk::appRunner.app = nullptr;
    EXPECT_EQ(1, ui.numItems());

    // Choice: with none running, the menu's own application.
    GApp own(settings);
    // The menu's own application supplies the data folder when none is running.
    GameUI menu(&own);
    ::testing::internal::CaptureStderr();
    menu.runScript(path("menu.lua"));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, menu.numItems());

    // With neither, the name is taken in the working folder, which lacks it.
    GameUI bare(nullptr);
    // Loading fails because the font name is looked up in the working folder, where no menu.fnt
    // exists.
    EXPECT_ANY_THROW(bare.runScript(path("menu.lua")));
    EXPECT_EQ(0, bare.numItems());
}

TEST_F(Script, ConstructorRunsTheScript) {
    write("AddBackground(G_UI, '$D/rgb.png')\nAddSprite(G_UI, '$D/rgb.png', 0, 0, 2, 2)\n");
    // Passing a script path to the constructor runs it at once, with the same ids as runScript
    // would give.
    GameUI menu(nullptr, path("menu.lua"));
    EXPECT_EQ(2, menu.numItems());
    EXPECT_TRUE(menu.sprites.containsKey(1));
}

TEST_F(Script, ScriptedButtonsAreClickedLikeCodedOnes) {
    write("AddButton(G_UI, 10, 10, 100, 50, '$D/rgb.png', '$D/rgb.png', '$D/rgb.png')\n"
          "AddBackground(G_UI, '$D/rgb.png')\n"
          "AddButton(G_UI, 10, 70, 100, 50, '$D/rgb.png', '$D/rgb.png', '$D/rgb.png')\n");
    EXPECT_EQ("", run(path("menu.lua")));
    int id = -1;
    // (110, 120) is the far corner of the second button, which spans x 10 to 110 and y 70 to 120,
    // so the edge counts as inside. Its id is 2 because the background took 1.
    EXPECT_TRUE(ui.click(Vector2(110, 120), id));
    EXPECT_EQ(2, id);
    EXPECT_TRUE(ui.buttons[2]->toggled);
    // y 65 falls in the gap between the first button (y 10 to 60) and the second (y 70 to 120), so
    // nothing is clicked.
    EXPECT_FALSE(ui.click(Vector2(60, 65), id));
}

TEST(ScriptBinding, FunctionTableEndsWithEmptyPair) {
    const char* expected[] = {"AddText", "AddButton", "AddSprite", "AddBackground"};
    int n = 0;
    // The table ends at the first entry with a null name. ASSERT_LT stops the loop if that end
    // marker is missing, before reading past the four expected entries.
    for (const GameUIScript::Function* f = GameUIScript::functions; f->name; ++f, ++n) {
        ASSERT_LT(n, 4);
        EXPECT_STREQ(expected[n], f->name);
        EXPECT_NE(nullptr, f->function);
    }
    EXPECT_EQ(4, n);
}

TEST(ScriptBinding, PanicReportsAndAsserts) {
    testsupport::AssertionRecorder rec;
    ::testing::internal::CaptureStderr();
    // panic is called with a null state; it prints its message, fails an assertion on "0" and
    // returns 0.
    EXPECT_EQ(0, GameUIScript::panic(nullptr));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ("Died from within Lua.  Ending program.\n", err);
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("0", rec.failures[0].expression);
    // The assertion's file name must contain "gameui".
    EXPECT_NE(std::string::npos, rec.failures[0].file.find("gameui")) << rec.failures[0].file;
}
