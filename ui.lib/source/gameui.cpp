/*
 * Implements the menu items and the GameUI container that owns them. Each add function creates an
 * item, appends it to items, which gives it its index as id, and also files the same pointer in
 * the table for its kind under that id. update, render and the destructor walk items in id order,
 * while click searches only the buttons table and setText, moveItem and getItem look items up by
 * id. Only the destructor deletes items, so the tables hold borrowed pointers. Backgrounds are
 * filed in the sprites table with the sprites.
 */
#include "ui/gameui.h"

#include "G3D/Draw.h"
#include "G3D/GWindow.h"
#include "G3D/RenderDevice.h"
#include "G3D/debugAssert.h"

using namespace G3D;

namespace {

// Binds texture to unit 0 and draws rect as one white quad whose texture
// coordinates run from 0 to 1 across it.
void drawTextured(RenderDevice* rd, const TextureRef& texture, const Rect2D& rect) {
    rd->setTexture(0, texture);
    Draw::rect2D(rect, rd, Color4(1, 1, 1, 1), Vector2(1, 1));
}

// Only the top-left corner changes and the size is kept: a 100x40 rectangle at (10,10) moved to
// (200,50) becomes xywh(200, 50, 100, 40).
Rect2D movedTo(const Rect2D& rect, const Vector2& position) {
    return Rect2D::xywh(position.x, position.y, rect.width(), rect.height());
}

}  // namespace

// ---- Items ---------------------------------------------------------------------

GameUI::UIButton::UIButton(const Rect2D& rect, const TextureRef& normal, const TextureRef& hover,
                           const TextureRef& toggledHover)
    : normalTexture(normal), hoverTexture(hover), toggledHoverTexture(toggledHover), rect(rect) {}

const TextureRef& GameUI::UIButton::currentTexture() const {
    // When the mouse is not over the button, the toggled flag is ignored, so a toggled button away
    // from the mouse looks the same as an untoggled one.
    if (!hover) {
        return normalTexture;
    }
    return toggled ? toggledHoverTexture : hoverTexture;
}

void GameUI::UIButton::render(RenderDevice* rd) { drawTextured(rd, currentTexture(), rect); }

// hover is refreshed only here, so the texture drawn follows the mouse as of the last update call,
// not as of render.
void GameUI::UIButton::update(const Vector2& mouse, double) { hover = rect.contains(mouse); }

void GameUI::UIButton::move(const Vector2& position) { rect = movedTo(rect, position); }

bool GameUI::UIButton::click(const Vector2& point) const { return rect.contains(point); }

GameUI::UIText::UIText(const GFontRef& font, double size, const Vector2& position, const std::string& text,
                       const Color3& color, const Color4& outline)
    : text(text), position(position), font(font), size(size), outline(outline), color(color) {}

void GameUI::UIText::render(RenderDevice* rd) {
    if (font.isNull()) {
        return;
    }
    font->draw2D(rd, text, position, size, Color4(color, 1.0f), outline, xAlign, yAlign,
                 GFont::PROPORTIONAL_SPACING);
}

void GameUI::UISprite::render(RenderDevice* rd) { drawTextured(rd, texture, rect); }

void GameUI::UISprite::move(const Vector2& position) { rect = movedTo(rect, position); }

void GameUI::UIBackground::render(RenderDevice* rd) {
    // The window's size at the 2-D origin: its screen position would shift
    // the picture off the window.
    const Rect2D d = rd->window()->dimensions();
    drawTextured(rd, texture, Rect2D::xywh(0, 0, d.width(), d.height()));
}

// ---- Menu ------------------------------------------------------------------------

GameUI::GameUI(GApp* app) : app(app) {}

GameUI::~GameUI() {
    for (int i = 0; i < items.size(); ++i) {
        delete items[i];
    }
}

int GameUI::append(UIItem* item) {
    items.append(item);
    // The item is appended first, so it is the last element and size - 1 is its index: the third
    // item added gets id 2.
    item->id = items.size() - 1;
    return item->id;
}

int GameUI::addButton(Rect2D rect, const TextureRef& normal, const TextureRef& hover,
                      const TextureRef& toggledHover) {
    UIButton* b = new UIButton(rect, normal, hover, toggledHover);
    int id = append(b);
    // This table and items share the pointer; the destructor deletes it through items only, so it
    // must not also be deleted through this table.
    buttons.set(id, b);
    return id;
}

int GameUI::addText(const GFontRef& font, double size, const Vector2& position, const std::string& text,
                    const Color3& color, const Color4& outline) {
    UIText* t = new UIText(font, size, position, text, color, outline);
    int id = append(t);
    texts.set(id, t);
    return id;
}

int GameUI::addSprite(const TextureRef& texture, const Rect2D& rect) {
    UISprite* s = new UISprite(texture, rect);
    int id = append(s);
    sprites.set(id, s);
    return id;
}

int GameUI::addBackground(const TextureRef& texture) {
    UIBackground* s = new UIBackground(texture);
    int id = append(s);
    // Filed as a sprite so moveItem and the sprites table treat it like one, though its render
    // ignores the rectangle that move changes.
    sprites.set(id, s);
    return id;
}

void GameUI::update(const Vector2& mouse, double time) {
    for (int i = 0; i < items.size(); ++i) {
        items[i]->update(mouse, time);
    }
}

bool GameUI::click(const Vector2& point, int& id) {
    for (auto it = buttons.begin(); it != buttons.end(); ++it) {
        UIButton* b = it->value;
        if (b->click(point)) {
            // Each hit flips the flag, so a second click on the same button returns it to
            // untoggled.
            b->toggled = !b->toggled;
            id = b->id;
            return true;
        }
    }
    return false;
}

void GameUI::render(RenderDevice* rd) {
    for (int i = 0; i < items.size(); ++i) {
        items[i]->render(rd);
    }
}

GameUI::UIItem* GameUI::getItem(int id) {
    // Choice: after an ignored assertion the bad id yields null instead of
    // reading past the array.
    debugAssertM(id >= 0 && id < items.size(), "Array index out of bounds");
    // This repeats the assertion's test so that a release build, where the assertion does nothing,
    // also returns null.
    if (id < 0 || id >= items.size()) {
        return nullptr;
    }
    return items[id];
}

void GameUI::setText(int id, const std::string& text) {
    // This is null for any id that is not a text item, including the ids of buttons and sprites.
    UIText** t = texts.getPointer(id);
    debugAssertM(t != nullptr, "GameUI::setText needs the id of a text item.");
    if (t) {
        (*t)->setText(text);
    }
}

void GameUI::moveItem(int id, const Vector2& position) {
    UIItem* item = getItem(id);
    if (item) {
        item->move(position);
    }
}
