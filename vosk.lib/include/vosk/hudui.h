// HUDUI: the engine's debug HUD, drawn in 2-D over every frame.
//
// A small pie chart of where the frame time goes (one slice per frame phase,
// the frame rate in its middle, a legend of three entries on each side) and
// a list of movable debug windows that the legend opens: "Sim" opens the
// "Simulation" window, "Gfx" the "Graphics" window (hudui_window.h). All
// coordinates are window pixels with the origin at the top left, y down;
// hit tests include all four edges of a rectangle.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Color4.h"
#include "G3D/Rect2D.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector2.h"

namespace G3D {
class GFont;
typedef ReferenceCountedPointer<GFont> GFontRef;
class RenderDevice;
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;
class UserInput;
}  // namespace G3D

namespace vosk {

class VApp;

class HUDUI {
public:
    class Window;
    class PhysicsDebugger;
    class GraphicsDebugger;

    // The frame phases in chart order.
    enum Source { GFX = 0, AI = 1, NET = 2, SIM = 3, UI = 4, WAIT = 5, NUM_SOURCES = 6 };
    // Window type ids (0: none).
    enum WindowType { NO_WINDOW = 0, PHYSICS_WINDOW = 1, GRAPHICS_WINDOW = 2 };
    // Legend slots: 0 to 2 the left column from the top, 3 to 5 the right.
    static const int NUM_LEGEND_SLOTS = 6;

    // Empty: no icons, no fonts, the window list holding one null entry.
    HUDUI();
    // Deletes the open windows.
    ~HUDUI();

    HUDUI(const HUDUI&) = delete;
    HUDUI& operator=(const HUDUI&) = delete;

    // Keeps the application and its debug font; loads "dominant.fnt" (the
    // debug font when the file is missing) and the three icons (each left
    // null when its file is missing). A file that is missing or cannot be
    // read is reported once as a warning.
    void init(VApp* app, const G3D::GFontRef& debugFont);

    // Draws the chart and the windows (enters and leaves 2-D mode itself).
    void render(G3D::RenderDevice* rd);
    // Window focus, dragging, close boxes and legend clicks.
    void onUserInput(G3D::UserInput* ui);

    // Index in windows of the first window of the type, or -1.
    int findWindow(int typeId) const;
    // The chart centred on center with radius size (2-D mode), the legend
    // button under the mouse lit (drawChart, drawFrameRate, drawLegend).
    void drawPanel(const G3D::Vector2& center, float size);

    // A new window of the type for hud (1 "Simulation", 2 "Graphics"); any
    // other id is a debug assertion and gives null.
    static Window* createWindow(int typeId, HUDUI* hud);

    // ---- Chart geometry (what drawPanel draws and onUserInput hits) ----------

    // Seconds of each phase (smoothed stopwatch times), by Source.
    void sourceTimes(double times[NUM_SOURCES]) const;
    // Each time's share of their sum; all 0 when the sum is not positive.
    static void shares(const double times[NUM_SOURCES], double out[NUM_SOURCES]);
    // The frame rate shown: the smoothed rate, snapped to the applet's
    // desired rate when within 1 of it.
    int displayedFrameRate() const;
    // Source shown in a legend slot.
    static int slotSource(int slot);
    // Window type a legend slot opens.
    static int slotWindowType(int slot);
    // The rectangle of a legend slot's button for a chart at center with
    // radius size: both where its button is drawn and where a click hits it.
    static G3D::Rect2D legendButtonRect(int slot, const G3D::Vector2& center, float size);
    // Label and colour of a source.
    static const char* sourceLabel(int source);
    static G3D::Color4 sourceColor(int source);

    // Where the mouse is over the legend: which slots' buttons it is over,
    // and whether the left button is down.
    struct LegendMouse {
        bool hover[NUM_LEGEND_SLOTS] = {};
        bool pressed = false;
    };
    // The mouse of ui (none when null) against the legend of a chart at
    // center with radius size.
    static LegendMouse legendMouse(const G3D::UserInput* ui, const G3D::Vector2& center, float size);

    // ---- The chart's parts, drawn in 2-D mode by drawPanel -----------------

    // The slices, their shaded rim and the outline; share by Source.
    static void drawChart(G3D::RenderDevice* rd, const G3D::Vector2& center, float size,
                          const double share[NUM_SOURCES]);
    // The frame rate and "fps" in the middle.
    void drawFrameRate(G3D::RenderDevice* rd, const G3D::Vector2& center, float size) const;
    // The six legend entries with their percentages, a lit button under the
    // mouse.
    void drawLegend(G3D::RenderDevice* rd, const G3D::Vector2& center, float size, const double share[NUM_SOURCES],
                    const LegendMouse& mouse) const;

    // ---- Drawing primitives and window geometry (hudui_window.cpp) ---------

    // Window frame: body, outline, title bar and title in font (2-D mode).
    static void drawWindowFrame(G3D::RenderDevice* rd, const G3D::GFontRef& font,
                                const std::string& title, const G3D::Rect2D& rect, bool focused);
    static void drawCloseBox(G3D::RenderDevice* rd, const G3D::Rect2D& windowRect, bool pressed);
    // A bevelled button; a null icon draws no picture.
    static void drawButton(G3D::RenderDevice* rd, const G3D::Rect2D& rect, const G3D::TextureRef& icon,
                           bool pressed);
    // A groove with a thumb at fraction (0..1) of the width.
    static void drawSlider(G3D::RenderDevice* rd, const G3D::Rect2D& rect, float fraction, bool pressed);
    // From (x0 + 2, y0 + 16) to (x1 - 2, y1 - 2).
    static G3D::Rect2D clientRect(const G3D::Rect2D& windowRect);
    // Inside the window and above y0 + 14.
    static bool inTitleBar(const G3D::Vector2& p, const G3D::Rect2D& windowRect);
    // The 11 x 11 square at (x1 - 14, y0 + 2).
    static G3D::Rect2D closeBoxRect(const G3D::Rect2D& windowRect);
    static bool inCloseBox(const G3D::Vector2& p, const G3D::Rect2D& windowRect);

    // The window size drags are clamped to (the render device's size; no
    // limit without one).
    G3D::Vector2 screenSize() const;

    G3D::TextureRef playIcon;
    G3D::TextureRef pauseIcon;
    G3D::TextureRef stepIcon;
    G3D::GFontRef font;
    G3D::GFontRef largeFont;
    VApp* app = nullptr;
    // The last entry is the focused window (drawn on top); a null last
    // entry means no window has the focus. Windows are owned.
    G3D::Array<Window*> windows;
    // The chart's rectangle, fixed whatever the window size.
    G3D::Rect2D panel;
    bool dragging = false;
    // Window corner minus mouse position when the drag began.
    G3D::Vector2 dragOffset;
    // False during a drag: presses are ignored.
    bool clicksEnabled = true;

    // Radius the chart is drawn with.
    static constexpr float PANEL_SIZE = 30.0f;
};

}  // namespace vosk
