// The debug HUD's movable windows and the drawing primitives they share: the
// window frame with its title bar and close box, a bevelled button and a
// slider. Everything is drawn in 2-D mode in window pixels.
#pragma once

#include <string>

#include "G3D/Color4.h"
#include "G3D/Rect2D.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector2.h"
#include "vosk/hudui.h"

namespace vosk {

// A window of the HUD; owned by the HUD's window list.
class HUDUI::Window {
public:
    explicit Window(HUDUI* hud);
    virtual ~Window();

    // The frame, title and close box; subclasses draw their content after it
    // in the client rectangle.
    virtual void draw(bool focused);
    // 0 for the base.
    virtual int typeId() const;

    HUDUI* hud;
    std::string title;
    G3D::Rect2D rect;
};

// "Simulation": the play, pause and single-step state of the application.
class HUDUI::PhysicsDebugger : public HUDUI::Window {
public:
    explicit PhysicsDebugger(HUDUI* hud);
    void draw(bool focused) override;
    int typeId() const override { return PHYSICS_WINDOW; }
    // Rectangles of the play, pause and step buttons and of the rate slider.
    G3D::Rect2D buttonRect(int i) const;
    G3D::Rect2D sliderRect() const;
};

// "Graphics": the render device's statistics.
class HUDUI::GraphicsDebugger : public HUDUI::Window {
public:
    explicit GraphicsDebugger(HUDUI* hud);
    void draw(bool focused) override;
    int typeId() const override { return GRAPHICS_WINDOW; }
    // What the window shows.
    struct Stats {
        std::string card;
        int minorGL = 0, minor = 0, majorGL = 0, major = 0, pushes = 0;
        double trianglesPerFrame = 0, trianglesPerSecond = 0;
        double textureBytes = 0, varBytes = 0;
        int opaque = 0, transparent = 0;
    };
    // The statistics of rd (null: zero counts, empty card), the texture and
    // vertex memory and the World's counts of the last frame.
    static Stats stats(G3D::RenderDevice* rd);
    // The text lines, millions and megabytes with one decimal.
    static G3D::Array<std::string> lines(const Stats& s);
};

namespace HUDStyle {
// Window colours by focus.
G3D::Color4 bodyColor(bool focused);
G3D::Color4 outlineColor(bool focused);
G3D::Color4 titleBarColor(bool focused);
G3D::Color4 titleTextColor();
// Widget colours.
G3D::Color4 faceColor();
G3D::Color4 shadowColor();
// Title bar height (the drawn bar is 13 high inside the 1-pixel outline).
constexpr float titleBarHeight = 14.0f;
constexpr float closeBoxSize = 11.0f;
}  // namespace HUDStyle

}  // namespace vosk
