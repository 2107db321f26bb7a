// The menu drawn for real: each button shows the texture of its state over
// exactly its rectangle, later items cover earlier ones, texts use the font.
#include <gtest/gtest.h>

#include "G3D/GFont.h"
#include "G3D/TextureFormat.h"
#include "common/gltest.h"
#include "ui/gameui.h"

using namespace G3D;

namespace {

TextureRef solid(const char* name, uint8 r, uint8 g, uint8 b) {
    const uint8 px[3 * 4] = {r, g, b, r, g, b, r, g, b, r, g, b};
    return Texture::fromMemory(name, px, TextureFormat::RGB8, 2, 2, TextureFormat::AUTO, Texture::CLAMP,
                               Texture::NO_INTERPOLATION);
}

class GameUIDrawing : public gltest::GLTest {
protected:
    void draw(GameUI& ui) {
        rd()->push2D();
        ui.render(rd());
        rd()->pop2D();
    }
};

const Color3 RED(1, 0, 0), GREEN(0, 1, 0), BLUE(0, 0, 1), BLACK(0, 0, 0), WHITE(1, 1, 1);

}  // namespace

TEST_F(GameUIDrawing, ButtonShowsTheTextureOfItsState) {
    GameUI ui(nullptr);
    int a = ui.addButton(Rect2D::xywh(10, 10, 100, 50), solid("n", 255, 0, 0), solid("h", 0, 255, 0),
                         solid("t", 0, 0, 255));
    struct Step {
        Vector2 mouse;
        bool click;
        Color3 expected;
    } steps[] = {
        {{200, 200}, false, RED},   // normal
        {{20, 20}, false, GREEN},   // hover
        {{20, 20}, true, BLUE},     // toggled and hovered
        {{200, 200}, false, RED},   // toggled, not hovered
        {{20, 20}, true, GREEN},    // clicked again: hover
    };
    for (const Step& s : steps) {
        ui.update(s.mouse, 0);
        int id = -1;
        if (s.click) {
            ASSERT_TRUE(ui.click(s.mouse, id));
            EXPECT_EQ(a, id);
        }
        rd()->clear();
        draw(ui);
        EXPECT_TRUE(gltest::pixelNear(rd(), 60, 35, s.expected));
        EXPECT_TRUE(gltest::pixelNear(rd(), 11, 11, s.expected));
        EXPECT_TRUE(gltest::pixelNear(rd(), 108, 58, s.expected));
        EXPECT_TRUE(gltest::pixelNear(rd(), 60, 62, BLACK));
        EXPECT_TRUE(gltest::pixelNear(rd(), 112, 35, BLACK));
    }
}

TEST_F(GameUIDrawing, LaterItemsDrawOverEarlierOnes) {
    GameUI ui(nullptr);
    ui.addButton(Rect2D::xywh(10, 10, 100, 50), solid("n", 255, 0, 0), solid("h", 0, 255, 0),
                 solid("t", 0, 0, 255));
    ui.addSprite(solid("s", 0, 0, 255), Rect2D::xywh(60, 20, 100, 100));
    draw(ui);
    EXPECT_TRUE(gltest::pixelNear(rd(), 30, 30, RED));
    EXPECT_TRUE(gltest::pixelNear(rd(), 80, 30, BLUE));
    EXPECT_TRUE(gltest::pixelNear(rd(), 150, 110, BLUE));
}

TEST_F(GameUIDrawing, EmptyMenuDrawsNothing) {
    GameUI ui(nullptr);
    draw(ui);
    EXPECT_TRUE(gltest::pixelNear(rd(), 60, 35, BLACK));
    EXPECT_TRUE(gltest::pixelNear(rd(), 200, 200, BLACK));
}

TEST_F(GameUIDrawing, TextIsDrawnWithTheFontInItsColour) {
    // The font is built with the program's data: a missing one is a failure.
    GFontRef font;
    try {
        font = GFont::fromFile(VELMARIN_INSTALL_DIR "/console-small.fnt");
    } catch (const std::exception& e) {
        FAIL() << "the built font does not load: " << e.what();
    }
    ASSERT_TRUE(font.notNull()) << "the built font does not load";
    GameUI ui(nullptr);
    ui.addBackground(solid("bg", 255, 255, 255));
    ui.addText(font, 25, Vector2(10, 100), "MMMMMMMM", Color3(1, 0, 0), Color4::clear());
    draw(ui);
    // Some pixel in the text's band is red, none of it is drawn above the
    // position; the background is white elsewhere.
    int red = 0;
    for (int y = 100; y < 125; ++y) {
        for (int x = 10; x < 150; ++x) {
            if (gltest::colorsNear(rd()->readPixel(x, y), Color4(RED, 1), 0.2f)) ++red;
        }
    }
    EXPECT_GT(red, 50);
    for (int x = 10; x < 150; x += 7) EXPECT_TRUE(gltest::pixelNear(rd(), x, 95, WHITE));
}
