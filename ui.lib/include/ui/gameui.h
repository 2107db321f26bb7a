// GameUI: a flat 2-D menu of buttons, texts, sprites and backgrounds drawn
// over the 3-D scene in window pixels (origin top left, y down).
//
// Every item gets an id equal to its insertion index (0, 1, 2, ... across all
// kinds); ids are never reused and no single item is removed. The menu does no
// layout: each item carries its own rectangle or position, and items are drawn
// in id order, so a later item covers an earlier one.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Color3.h"
#include "G3D/Color4.h"
#include "G3D/GFont.h"
#include "G3D/Rect2D.h"
#include "G3D/Table.h"
#include "G3D/Texture.h"
#include "G3D/Vector2.h"

namespace G3D {
class GApp;
class RenderDevice;
}  // namespace G3D

class GameUI {
public:
    // Base of all menu items. The menu sets id right after appending it.
    class UIItem {
    public:
        virtual ~UIItem() {}
        // Draws the item (2-D mode is set by the caller).
        virtual void render(G3D::RenderDevice* rd) = 0;
        // Follows the mouse (window pixels); time is not read by any item.
        virtual void update(const G3D::Vector2& mouse, double time) {
            (void)mouse;
            (void)time;
        }
        // Moves the item's top-left corner to position (window pixels).
        virtual void move(const G3D::Vector2& position) { (void)position; }

        int id = -1;
    };

    // A clickable rectangle drawn with one of three textures by its state.
    class UIButton : public UIItem {
    public:
        UIButton(const G3D::Rect2D& rect, const G3D::TextureRef& normal, const G3D::TextureRef& hover,
                 const G3D::TextureRef& toggledHover);
        void render(G3D::RenderDevice* rd) override;
        // hover := the rectangle contains the mouse (edges included).
        void update(const G3D::Vector2& mouse, double time) override;
        void move(const G3D::Vector2& position) override;
        // True when the rectangle contains point (all four edges included).
        bool click(const G3D::Vector2& point) const;
        void setRect(const G3D::Rect2D& r) { rect = r; }
        // The texture drawn for the current toggled and hover state.
        const G3D::TextureRef& currentTexture() const;

        G3D::TextureRef normalTexture;
        G3D::TextureRef hoverTexture;
        G3D::TextureRef toggledHoverTexture;
        G3D::Rect2D rect;
        bool toggled = false;
        bool hover = false;
    };

    // One line of text, left and top aligned at its position.
    class UIText : public UIItem {
    public:
        UIText(const G3D::GFontRef& font, double size, const G3D::Vector2& position, const std::string& text,
               const G3D::Color3& color, const G3D::Color4& outline);
        void render(G3D::RenderDevice* rd) override;
        void move(const G3D::Vector2& p) override { position = p; }
        void setText(const std::string& t) { text = t; }

        std::string text;
        G3D::Vector2 position;
        G3D::GFontRef font;
        double size;
        G3D::Color4 outline;
        G3D::Color3 color;
        G3D::GFont::XAlign xAlign = G3D::GFont::XALIGN_LEFT;
        G3D::GFont::YAlign yAlign = G3D::GFont::YALIGN_TOP;
    };

    // A texture drawn over a rectangle; takes no clicks.
    class UISprite : public UIItem {
    public:
        UISprite(const G3D::TextureRef& texture, const G3D::Rect2D& rect) : texture(texture), rect(rect) {}
        void render(G3D::RenderDevice* rd) override;
        void move(const G3D::Vector2& position) override;
        void setRect(const G3D::Rect2D& r) { rect = r; }

        G3D::TextureRef texture;
        G3D::Rect2D rect;
    };

    // A sprite that always covers the window's dimensions (its own rectangle
    // stays empty).
    class UIBackground : public UISprite {
    public:
        explicit UIBackground(const G3D::TextureRef& texture) : UISprite(texture, G3D::Rect2D()) {}
        void render(G3D::RenderDevice* rd) override;
    };

    // An empty menu for app (not owned; may be null in tests).
    explicit GameUI(G3D::GApp* app);
    // A menu filled by running the Lua script file (see runScript).
    GameUI(G3D::GApp* app, const std::string& scriptFile);
    // Deletes every item.
    virtual ~GameUI();
    GameUI(const GameUI&) = delete;
    GameUI& operator=(const GameUI&) = delete;

    // Each add operation returns the new item's id (its insertion index).
    int addButton(G3D::Rect2D rect, const G3D::TextureRef& normal, const G3D::TextureRef& hover,
                  const G3D::TextureRef& toggledHover);
    int addText(const G3D::GFontRef& font, double size, const G3D::Vector2& position, const std::string& text,
                const G3D::Color3& color, const G3D::Color4& outline);
    int addSprite(const G3D::TextureRef& texture, const G3D::Rect2D& rect);
    int addBackground(const G3D::TextureRef& texture);

    // Every item's update with the mouse position (window pixels), in id order.
    virtual void update(const G3D::Vector2& mouse, double time);
    // Hit-tests the buttons in ascending id order; the first whose rectangle
    // contains point (edges included) flips its toggled flag, id := its id,
    // and the answer is true. No hit: false, id unchanged.
    virtual bool click(const G3D::Vector2& point, int& id);
    // Draws every item in id order; the caller brackets it with push2D/pop2D.
    void render(G3D::RenderDevice* rd);

    // Replaces the text of the text item with that id (asserts otherwise).
    void setText(int id, const std::string& text);
    // Moves the item with that id (see UIItem::move).
    void moveItem(int id, const G3D::Vector2& position);
    // The item with that id (asserts on an id that is no item's).
    UIItem* getItem(int id);
    int numItems() const { return items.size(); }

    // Runs the Lua script file against this menu (globals AddText, AddButton,
    // AddSprite, AddBackground, G_UI). Defined with the script binding.
    void runScript(const std::string& scriptFile);
    // Runs the script, then appends the ids of all items (0 .. count-1) to ids.
    void runScript(const std::string& scriptFile, G3D::Array<int>& ids);
    G3D::GApp* application() const { return app; }

    G3D::Array<UIItem*> items;
    G3D::Table<int, UIButton*> buttons;
    G3D::Table<int, UIText*> texts;
    G3D::Table<int, UISprite*> sprites;

private:
    int append(UIItem* item);

    G3D::GApp* app;
};
