/*
 * Draws a heads-up window layer for a G3D app: style colours, hit-test geometry, flat-rectangle
 * primitives for framed windows, close boxes, bevelled buttons and sliders, and two concrete
 * windows. Every primitive works in screen pixels and paints with Draw::fastRect2D fills in
 * back-to-front order, so later fills cover earlier ones. A Window keeps a back pointer to its
 * HUDUI, through which draw reaches the app's render device and the shared font and icons.
 * Subclass draw methods call Window::draw first for the frame and close box, then lay out content
 * from the top-left of clientRect of the window rect; createWindow maps a type id to a new window.
 */
#include "vosk/hudui_window.h"

#include <cmath>

#include "G3D/Draw.h"
#include "G3D/GFont.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/VARArea.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/vapp.h"
#include "vosk/world.h"

using namespace G3D;

namespace vosk {

namespace {

// ---- Tuning: window and widget geometry (pixels) ----
const float outlineWidth = 1.0f;
// The bar is painted 13 pixels tall, while inTitleBar hit-tests against HUDStyle::titleBarHeight
// instead of this value.
const float drawnTitleBarHeight = 13.0f;
const float titleTextSize = 8.0f;
const Vector2 titleTextOffset(4, 1);
const float clientInsetX = 2.0f;
// 16 clears the 1-pixel outline, the 13-pixel drawn bar and its 1-pixel separator (15 pixels) with
// one pixel to spare.
const float clientInsetTop = 16.0f;
const float clientInsetBottom = 2.0f;
// The close box's left edge sits 14 pixels in from the window's right edge.
const float closeBoxInsetRight = 14.0f;
const float closeBoxInsetTop = 2.0f;
const float closeCrossWidth = 1.5f;
const float iconInset = 3.0f;
const float thumbWidth = 8.0f;
const float thumbHeight = 16.0f;
const float contentTextSize = 10.0f;
const float buttonSize = 24.0f;
const float buttonSpacing = 30.0f;
const float contentMargin = 6.0f;
// Measured from the client origin, so the slider sits below the button row, which ends 30 pixels
// down (margin 6 plus button 24).
const float sliderTop = 40.0f;
const float sliderWidth = 100.0f;
const float sliderHeight = 20.0f;
// The slider shows sliderValue / sliderRange = 1/3 of its travel, and the label beside it reads
// "1.0x".
const float sliderValue = 1.0f;
const float sliderRange = 3.0f;
const Vector2 textOrigin(4, 4);

// Maps 0-255 channels to the 0-1 floats Color4 takes; for example 208 becomes about 0.816.
Color4 rgba(int r, int g, int b, int a) {
    return Color4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void fill(RenderDevice* rd, const Rect2D& r, const Color4& c) {
    Draw::fastRect2D(r, rd, c);
}

// One decimal of millions: count / 100000 rounded, times 0.1.
double millions(double count) {
    // For 12,345,678: 123.45678 plus 0.5 floors to 123, and times 0.1 gives 12.3. Byte counts go
    // through this too, so "MB" here means millions of bytes.
    return std::floor(count / 100000.0 + 0.5) * 0.1;
}

}  // namespace

// ---- Style ------------------------------------------------------------------------------

Color4 HUDStyle::bodyColor(bool focused) {
    // Focus changes only the body's alpha, 208 against 160.
    return focused ? rgba(185, 199, 215, 208) : rgba(185, 199, 215, 160);
}
Color4 HUDStyle::outlineColor(bool focused) {
    return focused ? rgba(0, 0, 0, 255) : rgba(204, 204, 204, 208);
}
Color4 HUDStyle::titleBarColor(bool focused) {
    // Unfocused, the bar takes exactly the body colour, so it merges into the body when the window
    // loses focus.
    return focused ? rgba(194, 157, 105, 255) : rgba(185, 199, 215, 160);
}
Color4 HUDStyle::titleTextColor() {
    return rgba(0, 0, 0, 255);
}
Color4 HUDStyle::faceColor() {
    return rgba(224, 224, 224, 255);
}
Color4 HUDStyle::shadowColor() {
    return rgba(112, 112, 112, 255);
}

// ---- Geometry ----------------------------------------------------------------------------

Rect2D HUDUI::clientRect(const Rect2D& r) {
    // For a window at xywh(400, 500, 300, 100) this gives xyxy(402, 516, 698, 598).
    return Rect2D::xyxy(r.x0() + clientInsetX, r.y0() + clientInsetTop, r.x1() - clientInsetX,
                        r.y1() - clientInsetBottom);
}

bool HUDUI::inTitleBar(const Vector2& p, const Rect2D& r) {
    // The point must be inside the window and above y0 + titleBarHeight; a point on the close box
    // also passes.
    return r.contains(p) && p.y < r.y0() + HUDStyle::titleBarHeight;
}

Rect2D HUDUI::closeBoxRect(const Rect2D& r) {
    // Anchored to the top-right corner, so the box moves with the window and keeps its size as the
    // window resizes.
    return Rect2D::xywh(r.x1() - closeBoxInsetRight, r.y0() + closeBoxInsetTop, HUDStyle::closeBoxSize,
                        HUDStyle::closeBoxSize);
}

bool HUDUI::inCloseBox(const Vector2& p, const Rect2D& r) {
    return closeBoxRect(r).contains(p);
}

// ---- Primitives ----------------------------------------------------------------------------

void HUDUI::drawWindowFrame(RenderDevice* rd, const GFontRef& font, const std::string& title,
                            const Rect2D& rect, bool focused) {
    const float t = outlineWidth;
    const Color4 body = HUDStyle::bodyColor(focused);
    const Color4 outline = HUDStyle::outlineColor(focused);
    const Color4 bar = HUDStyle::titleBarColor(focused);
    // Each layer below is skipped when its colour's alpha is zero, so a style can switch off the
    // body, outline or bar.
    const bool drawOutline = outline.a > 0;

    // The bar sits inside the outline, spanning the width less both outline columns.
    const Rect2D titleBar = Rect2D::xywh(rect.x0() + t, rect.y0() + t, rect.width() - 2 * t, drawnTitleBarHeight);
    // With an outline the body starts one row below the bar, leaving the titleBar.y1() row for the
    // separator line drawn last.
    const Rect2D inside = Rect2D::xyxy(rect.x0() + t, titleBar.y1() + (drawOutline ? 1.0f : 0.0f), titleBar.x1(),
                                       rect.y1() - t);
    if (body.a > 0) {
        fill(rd, inside, body);
    }
    if (drawOutline) {
        // Left, right, top and bottom edges, each outlineWidth thick.
        fill(rd, Rect2D::xywh(rect.x0(), rect.y0(), t, rect.height()), outline);
        fill(rd, Rect2D::xywh(rect.x1() - t, rect.y0(), t, rect.height()), outline);
        fill(rd, Rect2D::xywh(rect.x0(), rect.y0(), rect.width(), t), outline);
        fill(rd, Rect2D::xywh(rect.x0(), rect.y1() - t, rect.width(), t), outline);
    }
    if (bar.a > 0) {
        fill(rd, titleBar, bar);
    }
    // Without a font the title is skipped; the text starts (4, 1) from the bar's top-left corner.
    if (font.notNull()) {
        font->draw2D(rd, title, titleBar.x0y0() + titleTextOffset, titleTextSize, HUDStyle::titleTextColor(),
                     Color4::clear(), GFont::XALIGN_LEFT, GFont::YALIGN_TOP);
    }
    if (outline.a > 0) {
        // Drawn after the bar and title so the separator stays on top; its test matches
        // drawOutline.
        fill(rd, Rect2D::xywh(titleBar.x0(), titleBar.y1(), titleBar.width(), 1), outline);
    }
}

void HUDUI::drawCloseBox(RenderDevice* rd, const Rect2D& windowRect, bool pressed) {
    const Rect2D r = closeBoxRect(windowRect);
    // The button face goes down first and the cross is drawn over it; push and pop keep the line
    // width and colour from leaking into later drawing.
    drawButton(rd, r, TextureRef(), pressed);
    rd->pushState();
    rd->setLineWidth(closeCrossWidth);
    rd->setColor(Color3::black());
    // Two separate segments, one per diagonal, make the cross.
    rd->beginPrimitive(RenderDevice::LINES);
    rd->sendVertex(Vector2(r.x0() + 2, r.y0() + 2));
    rd->sendVertex(Vector2(r.x1() - 3, r.y1() - 3.5f));
    rd->sendVertex(Vector2(r.x1() - 3, r.y0() + 2));
    rd->sendVertex(Vector2(r.x0() + 3, r.y1() - 3.5f));
    rd->endPrimitive();
    rd->popState();
}

void HUDUI::drawButton(RenderDevice* rd, const Rect2D& r, const TextureRef& icon, bool pressed) {
    const float x0 = r.x0(), y0 = r.y0(), x1 = r.x1(), y1 = r.y1();
    const float w = r.width(), h = r.height();
    const Color4 white(1, 1, 1, 1);
    const Color4 black(0, 0, 0, 1);
    // Pressing swaps the bevel: light top-left and dark bottom-right become dark top-left and
    // light bottom-right, so the button reads as sunken.
    const Color4 light = pressed ? black : white;
    const Color4 dark = pressed ? white : black;
    const Color4 face = HUDStyle::faceColor();
    const Color4 shadow = HUDStyle::shadowColor();

    if (face.a > 0) {
        // The face is inset one pixel at top-left and two at bottom-right, leaving room for the
        // edge and shadow lines.
        fill(rd, Rect2D::xyxy(x0 + 1, y0 + 1, x1 - 2, y1 - 2), face);
    }
    fill(rd, Rect2D::xywh(x0, y0, w - 1, 1), light);
    fill(rd, Rect2D::xywh(x0, y0 + 1, 1, h - 2), light);
    // The inner shadow line runs along the top-left when pressed and along the bottom-right
    // otherwise.
    if (pressed) {
        fill(rd, Rect2D::xywh(x0 + 1, y0 + 1, w - 2, 1), shadow);
        fill(rd, Rect2D::xywh(x0 + 1, y0 + 2, 1, h - 3), shadow);
    } else {
        fill(rd, Rect2D::xywh(x0 + 1, y1 - 2, w - 2, 1), shadow);
        fill(rd, Rect2D::xywh(x1 - 2, y0 + 1, 1, h - 3), shadow);
    }
    fill(rd, Rect2D::xywh(x0, y1 - 1, w - 1, 1), dark);
    fill(rd, Rect2D::xywh(x1 - 1, y0, 1, h), dark);

    if (icon.notNull()) {
        // A pressed icon shifts one pixel down and right, following the sunken bevel.
        const float d = pressed ? 1.0f : 0.0f;
        rd->pushState();
        // The icon is alpha-blended over the face; the texture unit is cleared and state popped so
        // later fills stay untextured.
        rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
        rd->setTexture(0, icon);
        Draw::rect2D(Rect2D::xyxy(x0 + iconInset + d, y0 + iconInset + d, x1 - iconInset + d, y1 - iconInset + d),
                     rd, white);
        rd->setTexture(0, nullptr);
        rd->popState();
    }
}

void HUDUI::drawSlider(RenderDevice* rd, const Rect2D& r, float f, bool pressed) {
    const float x0 = r.x0(), x1 = r.x1(), w = r.width();
    // Flooring the centre to a whole pixel keeps the one-pixel groove lines on exact rows.
    const float cy = std::floor(r.center().y);
    const Color4 white(1, 1, 1, 1);
    const Color4 black(0, 0, 0, 1);
    const Color4 shadow = HUDStyle::shadowColor();
    // The groove rows run cy-1 shadow, cy black, cy+1 face, cy+2 white, with a white right cap,
    // giving a recessed look.
    fill(rd, Rect2D::xywh(x0, cy - 1, w, 1), shadow);
    fill(rd, Rect2D::xywh(x0, cy, 1, 2), shadow);
    fill(rd, Rect2D::xywh(x0 + 1, cy, w - 2, 1), black);
    fill(rd, Rect2D::xywh(x0 + 1, cy + 1, w - 2, 1), HUDStyle::faceColor());
    fill(rd, Rect2D::xywh(x1 - 1, cy - 1, 1, 3), white);
    fill(rd, Rect2D::xywh(x0, cy + 2, w, 1), white);
    // With width 100 and thumb 8, f = 1/3 puts the thumb at x0 + 92/3, about x0 + 30.7; f = 0 is
    // flush left and f = 1 puts its right edge on x1. Top cy-7 and height 16 set it across the
    // groove.
    drawButton(rd, Rect2D::xywh(x0 + (x1 - thumbWidth - x0) * f, cy - 7, thumbWidth, thumbHeight), TextureRef(),
               pressed);
}

// ---- Windows -------------------------------------------------------------------------------

HUDUI::Window::Window(HUDUI* h) : hud(h) {}

HUDUI::Window::~Window() {}

int HUDUI::Window::typeId() const {
    // The base window reports NO_WINDOW; concrete windows report their own id.
    return NO_WINDOW;
}

void HUDUI::Window::draw(bool focused) {
    // Each draw reads the render device through hud->app, so the HUDUI and its app must outlive
    // the window.
    RenderDevice* rd = hud->app->renderDevice;
    drawWindowFrame(rd, hud->font, title, rect, focused);
    drawCloseBox(rd, rect, false);
}

// Returns a newly allocated window for a known id; an unknown id asserts in debug builds and
// yields nullptr.
HUDUI::Window* HUDUI::createWindow(int typeId, HUDUI* hud) {
    switch (typeId) {
    case PHYSICS_WINDOW:
        return new PhysicsDebugger(hud);
    case GRAPHICS_WINDOW:
        return new GraphicsDebugger(hud);
    default:
        debugAssertM(false, "Fell through switch");
        return nullptr;
    }
}

HUDUI::PhysicsDebugger::PhysicsDebugger(HUDUI* h) : Window(h) {
    title = "Simulation";
    // Fixed starting place, directly right of the graphics window's 0-400 span at the same height.
    rect = Rect2D::xywh(400, 500, 300, 100);
}

Rect2D HUDUI::PhysicsDebugger::buttonRect(int i) const {
    const Vector2 c = clientRect(rect).x0y0();
    // For the default rect the client origin is (402, 516), so button 0 lands at (408, 522),
    // button 1 at x 438 and button 2 at x 468, each 24 square.
    return Rect2D::xywh(c.x + contentMargin + buttonSpacing * i, c.y + contentMargin, buttonSize, buttonSize);
}

Rect2D HUDUI::PhysicsDebugger::sliderRect() const {
    const Vector2 c = clientRect(rect).x0y0();
    // For the default rect this is xywh(408, 556, 100, 20).
    return Rect2D::xywh(c.x + contentMargin, c.y + sliderTop, sliderWidth, sliderHeight);
}

void HUDUI::PhysicsDebugger::draw(bool focused) {
    Window::draw(focused);
    RenderDevice* rd = hud->app->renderDevice;
    VApp* app = hud->app;
    // Each button is drawn pressed when its state holds: play while running, pause while paused,
    // step while single-stepping.
    drawButton(rd, buttonRect(0), hud->playIcon, ! app->paused());
    drawButton(rd, buttonRect(1), hud->pauseIcon, app->paused());
    drawButton(rd, buttonRect(2), hud->stepIcon, app->singleStep());
    const Rect2D slider = sliderRect();
    drawSlider(rd, slider, sliderValue / sliderRange, false);
    if (hud->font.notNull()) {
        // The label starts two pixels right of the slider and is centred on its middle row.
        hud->font->draw2D(rd, format("%3.1fx", sliderValue), Vector2(slider.x1() + 2, slider.center().y),
                          contentTextSize, Color4(0, 0, 0, 1), Color4::clear(), GFont::XALIGN_LEFT,
                          GFont::YALIGN_CENTER);
    }
}

HUDUI::GraphicsDebugger::GraphicsDebugger(HUDUI* h) : Window(h) {
    title = "Graphics";
    rect = Rect2D::xywh(0, 500, 400, 100);
}

HUDUI::GraphicsDebugger::Stats HUDUI::GraphicsDebugger::stats(RenderDevice* rd) {
    // With a null device the device fields keep Stats' defaults; texture, VAR and world counts are
    // still read.
    Stats s;
    if (rd != nullptr) {
        s.card = rd->getCardDescription();
        s.minorGL = rd->getNumMinorOpenGLStateChanges();
        s.minor = rd->getNumMinorStateChanges();
        s.majorGL = rd->getNumMajorOpenGLStateChanges();
        s.major = rd->getNumMajorStateChanges();
        s.pushes = rd->getNumPushStateCalls();
        s.trianglesPerFrame = rd->getTrianglesPerFrame();
        s.trianglesPerSecond = rd->getTriangleRate();
    }
    s.textureBytes = static_cast<double>(Texture::sizeOfAllTexturesInMemory());
    s.varBytes = static_cast<double>(VARArea::sizeOfAllVARAreasInMemory());
    World* world = World::instance();
    // Reads World::instance() on every call, so counts reflect the latest world state at draw
    // time.
    s.opaque = world->opaqueCount;
    s.transparent = world->transparentCount;
    return s;
}

Array<std::string> HUDUI::GraphicsDebugger::lines(const Stats& s) {
    // Builds five lines: card name, state-change counts, triangle rates, memory totals and the
    // opaque/transparent object counts.
    Array<std::string> out;
    out.append(s.card);
    out.append(format("Minor: %d/%d;  Major: %d/%d;  Push: %d", s.minorGL, s.minor, s.majorGL, s.major, s.pushes));
    // Choice: fixed notation with one decimal ("%4.1f") rather than the
    // shortest form with one significant digit ("% 4.1g"), which prints 12.3
    // million as "1e+01": the figures stay readable at every size.
    out.append(format("%4.1fM tris %4.1fM tris/s", millions(s.trianglesPerFrame), millions(s.trianglesPerSecond)));
    out.append(format("%4.1fMB Texture, %4.1fMB VAR", millions(s.textureBytes), millions(s.varBytes)));
    out.append(format("%d opaque, %d transparent", s.opaque, s.transparent));
    return out;
}

void HUDUI::GraphicsDebugger::draw(bool focused) {
    Window::draw(focused);
    RenderDevice* rd = hud->app->renderDevice;
    // Without a font only the frame and close box show.
    if (hud->font.isNull()) {
        return;
    }
    Vector2 p = clientRect(rect).x0y0() + textOrigin;
    const Array<std::string> text = lines(stats(rd));
    for (int i = 0; i < text.size(); ++i) {
        const Vector2 extent = hud->font->draw2D(rd, text[i], p, contentTextSize, Color4(0, 0, 0, 1),
                                                 Color4::clear(), GFont::XALIGN_LEFT, GFont::YALIGN_TOP);
        // Each line starts where the previous one's drawn height ended, so rows stack without a
        // fixed line spacing.
        p.y += extent.y;
    }
}

}  // namespace vosk
