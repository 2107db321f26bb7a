// A menu filled by a script, drawn in a window under Xvfb and read back: the
// background covers the whole window, a button and a sprite sit on their
// rectangles over it, and a text is drawn.
#include <cstdlib>
#include <fstream>
#include <string>

#include "G3D/Color3uint8.h"
#include "G3D/GImage.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/gltest.h"
#include "harness/scratch_folder.h"
#include "ui/gameui.h"

using namespace G3D;

namespace {

void solidImage(const std::string& file, uint8 r, uint8 g, uint8 b) {
    GImage im(8, 8, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) im.pixel3(x, y) = Color3uint8(r, g, b);
    im.save(file);
}

class ScriptedMenuDrawing : public gltest::GLTest {};

}  // namespace

TEST_F(ScriptedMenuDrawing, BackgroundButtonSpriteAndText) {
    const std::string dir = harness::makeScratchFolder("velmarin_luadraw");
    solidImage(dir + "/red.png", 255, 0, 0);
    solidImage(dir + "/green.png", 0, 255, 0);
    solidImage(dir + "/blue.png", 0, 0, 255);
    const std::string script = dir + "/menu.lua";
    std::ofstream(script) << "AddBackground(G_UI, '" << dir << "/red.png')\n"
                          << "AddButton(G_UI, 20, 20, 60, 40, '" << dir << "/green.png', '" << dir
                          << "/blue.png', '" << dir << "/blue.png')\n"
                          << "AddSprite(G_UI, '" << dir << "/blue.png', 150, 150, 50, 50)\n"
                          << "AddText(G_UI, {font = 'console-small.fnt', size = 30, x = 100, y = 60,\n"
                          << "               color = {1, 1, 1}, text = 'MMMM'})\n";

    GameUI menu(nullptr, script);
    ASSERT_EQ(4, menu.numItems());
    rd()->push2D();
    menu.render(rd());
    rd()->pop2D();

    const Color3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    EXPECT_TRUE(gltest::pixelNear(rd(), 2, 2, red));
    EXPECT_TRUE(gltest::pixelNear(rd(), gltest::WINDOW_WIDTH - 3, gltest::WINDOW_HEIGHT - 3, red));
    EXPECT_TRUE(gltest::pixelNear(rd(), 50, 40, green));
    EXPECT_TRUE(gltest::pixelNear(rd(), 175, 175, blue));
    EXPECT_TRUE(gltest::pixelNear(rd(), 140, 220, red));
    // Some of the white text over the red between x 100 and 200.
    int white = 0;
    for (int y = 60; y < 90; ++y)
        for (int x = 100; x < 200; ++x) {
            const Color4 c = rd()->readPixel(x, y);
            if (c.g > 0.8f && c.b > 0.8f) ++white;
        }
    EXPECT_GT(white, 20);
    if (std::getenv("VELMARIN_SAVE_FRAMES")) gltest::screenshot(rd()).save(testsupport::keptPicturePath("scripted_menu.png"));
    rd()->endFrame();
}
