// The menu toolkit without a window: ids, hover and click hit tests, the
// texture chosen per state, moving and text replacement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3D/TextureFormat.h"
#include "common/assertionrecorder.h"
#include "common/textures.h"
#include "ui/gameui.h"

using namespace G3D;

namespace {

using testsupport::namedTexture;


// The game's first two character buttons: 100 x 50 at x 10, y 10 and y 70.
struct TwoButtons : ::testing::Test {
    // Members initialise in declaration order, so the menu and the three textures exist before a
    // and b are added. Reordering these lines would add buttons to an unbuilt menu.
    GameUI ui{nullptr};
    TextureRef normal = namedTexture("normal"), hover = namedTexture("hover"), toggled = namedTexture("toggled");
    int a = ui.addButton(Rect2D::xywh(10, 10, 100, 50), normal, hover, toggled);
    int b = ui.addButton(Rect2D::xywh(10, 70, 100, 50), normal, hover, toggled);
};

}  // namespace

// Ids count up across texts, buttons and sprites alike. A background is stored among the sprites,
// as the containsKey checks show.
TEST(GameUI, IdsAreInsertionIndicesAcrossKinds) {
    GameUI ui(nullptr);
    EXPECT_EQ(0, ui.addText(GFontRef(), 25, Vector2(10, 10), "prompt", Color3::black(), Color4::clear()));
    EXPECT_EQ(1, ui.addButton(Rect2D::xywh(0, 0, 5, 5), TextureRef(), TextureRef(), TextureRef()));
    EXPECT_EQ(2, ui.addSprite(TextureRef(), Rect2D::xywh(0, 0, 5, 5)));
    EXPECT_EQ(3, ui.addBackground(TextureRef()));
    EXPECT_EQ(4, ui.numItems());
    EXPECT_TRUE(ui.texts.containsKey(0));
    EXPECT_TRUE(ui.buttons.containsKey(1));
    EXPECT_TRUE(ui.sprites.containsKey(2));
    EXPECT_TRUE(ui.sprites.containsKey(3));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i, ui.getItem(i)->id);
}

// Button a spans x 10..110 and y 10..60, and b spans y 70..120. Both edges of each range count as
// hits.
TEST_F(TwoButtons, ClickHitTestIsInclusiveOnEveryEdge) {
    struct Case {
        Vector2 p;
        int expected;  // -1: no hit
    } cases[] = {
        {{10, 10}, a},   {{110, 10}, a},  {{10, 60}, a},  {{110, 60}, a},  // corners of a
        {{60, 35}, a},   {{60, 70}, b},   {{110, 120}, b},                 // inside, b's edges
        {{9.9f, 35}, -1}, {{110.1f, 35}, -1}, {{60, 65}, -1},              // outside, the 10-pixel gap
        {{60, 9}, -1},   {{60, 121}, -1}, {{500, 500}, -1},
    };
    for (const Case& c : cases) {
        // 42 is a sentinel: a miss must leave the out parameter untouched.
        int id = 42;
        bool hit = ui.click(c.p, id);
        EXPECT_EQ(c.expected >= 0, hit) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(c.expected >= 0 ? c.expected : 42, id) << c.p.x << ", " << c.p.y;
    }
}

// The toggled texture shows only while the button is both toggled and hovered. When toggled but
// not hovered, the button falls back to its normal texture.
TEST_F(TwoButtons, ToggleAndHoverChooseTheTexture) {
    GameUI::UIButton* button = ui.buttons[a];
    int id = -1;
    ui.update(Vector2(200, 200), 0);
    EXPECT_EQ(normal, button->currentTexture());
    ui.update(Vector2(20, 20), 0);
    EXPECT_TRUE(button->hover);
    EXPECT_FALSE(ui.buttons[b]->hover);
    EXPECT_EQ(hover, button->currentTexture());
    // Clicking a toggles only a; b keeps its state.
    ASSERT_TRUE(ui.click(Vector2(20, 20), id));
    EXPECT_TRUE(button->toggled);
    EXPECT_FALSE(ui.buttons[b]->toggled);
    EXPECT_EQ(toggled, button->currentTexture());
    ui.update(Vector2(200, 200), 0);
    EXPECT_EQ(normal, button->currentTexture());  // toggled, not hovered
    ui.update(Vector2(20, 20), 0);
    // A second click untoggles the button, so while still hovered it shows the hover texture
    // again.
    ASSERT_TRUE(ui.click(Vector2(20, 20), id));
    EXPECT_FALSE(button->toggled);
    EXPECT_EQ(hover, button->currentTexture());
}

// A sprite covering both buttons, a background and a text, all added later, still let the click at
// (50, 100) reach b.
TEST_F(TwoButtons, LaterItemsDoNotHideButtons) {
    ui.addSprite(namedTexture("cover"), Rect2D::xywh(0, 0, 300, 300));
    ui.addBackground(namedTexture("bg"));
    ui.addText(GFontRef(), 25, Vector2(10, 10), "over", Color3::black(), Color4::clear());
    int id = -1;
    EXPECT_TRUE(ui.click(Vector2(50, 100), id));
    EXPECT_EQ(b, id);
}

TEST(GameUI, EmptyMenuAnswersNoToEveryClick) {
    GameUI ui(nullptr);
    int id = 7;
    // With no items every click fails and id keeps 7.
    EXPECT_FALSE(ui.click(Vector2(0, 0), id));
    EXPECT_FALSE(ui.click(Vector2(60, 35), id));
    EXPECT_EQ(7, id);
}

TEST_F(TwoButtons, MoveKeepsSizeAndSetTextReplaces) {
    int text = ui.addText(GFontRef(), 25, Vector2(10, 700), "Select Player1's character type.", Color3::black(),
                          Color4::clear());
    int sprite = ui.addSprite(TextureRef(), Rect2D::xyxy(0, 0, 30, 40));
    // moveItem sets the top-left corner and keeps width and height, so a's 100 x 50 rect now spans
    // x 300..400 and y 400..450.
    ui.moveItem(a, Vector2(300, 400));
    ui.moveItem(sprite, Vector2(5, 6));
    ui.moveItem(text, Vector2(1, 2));
    EXPECT_EQ(Rect2D::xywh(300, 400, 100, 50), ui.buttons[a]->rect);
    EXPECT_EQ(Rect2D::xywh(5, 6, 30, 40), ui.sprites[sprite]->rect);
    EXPECT_EQ(Vector2(1, 2), ui.texts[text]->position);
    ui.setText(text, "Select Player2's character type.");
    EXPECT_EQ("Select Player2's character type.", ui.texts[text]->text);
    int id = -1;
    // The old spot (20, 20) now misses, and (400, 450), the new bottom-right corner, hits a.
    EXPECT_FALSE(ui.click(Vector2(20, 20), id));
    EXPECT_TRUE(ui.click(Vector2(400, 450), id));
    EXPECT_EQ(a, id);
}

TEST(GameUI, UnknownIdIsAnAssertion) {
    GameUI ui(nullptr);
    // The recorder captures the engine's assertion messages instead of letting them stop the test.
    testsupport::AssertionRecorder rec;
    // Id 3 does not exist in an empty menu, so getItem returns null and records one out-of-bounds
    // message.
    EXPECT_EQ(nullptr, ui.getItem(3));
    EXPECT_EQ(std::vector<std::string>{"Array index out of bounds"}, rec.messages());
    // Clearing here lets the next check see only the message recorded by moveItem.
    rec.clear();
    ui.moveItem(-1, Vector2(0, 0));
    EXPECT_EQ(std::vector<std::string>{"Array index out of bounds"}, rec.messages());
}
