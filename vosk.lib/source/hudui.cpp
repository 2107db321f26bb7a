/*
 * Draws a HUD panel showing how frame time splits among six timed sources. It is a pie chart with
 * the frame rate in the middle and a two-column legend. The HUD also manages floating windows
 * opened from the legend and owned by HUDUI. render draws the panel, then the windows in list
 * order, giving focus to the last one. onUserInput drags, focuses, closes and opens windows. The
 * windows list ends in a null entry exactly when no window has focus, and the focus code pops or
 * appends that entry to keep this true. init supplies the application and fonts; until then the
 * times read as zero.
 */
#include "vosk/hudui.h"

#include <cmath>

#include "G3D/Color3.h"
#include "G3D/GApp.h"
#include "G3D/GFont.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "G3D/stringutils.h"
#include "vosk/hudui_window.h"
#include "vosk/settings.h"
#include "vosk/vapp.h"

using namespace G3D;

namespace vosk {

using namespace HUDSettings;

namespace {

// The window type each legend slot opens, read by slotWindowType and onUserInput.
const int buttonMapping[HUDUI::NUM_LEGEND_SLOTS] = {0, 0, 1, 2, 0, 0};
// The source shown in each slot. Slots 0–2 form the left column and 3–5 the right.
const int slotSources[HUDUI::NUM_LEGEND_SLOTS] = {HUDUI::WAIT, HUDUI::UI, HUDUI::SIM,
                                                   HUDUI::GFX, HUDUI::AI, HUDUI::NET};
// Indexed by source id, so the order must follow the source constants.
const char* const labels[HUDUI::NUM_SOURCES] = {"Gfx", "AI", "Net", "Sim", "UI", "wait"};

// The angle is in radians. With the y axis pointing down in the 2D pass, growing angles turn
// clockwise on screen and -π/2 points straight up.
Vector2 onCircle(const Vector2& c, float r, double a) {
    return c + Vector2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))) * r;
}

// The rim colour at angle a: lighter towards the upper left, darker towards
// the lower right.
Color4 shaded(const Color4& c, double a) {
    // x runs from -rimShade to +rimShade. Example: a = -3π/4 (upper left) gives sin(-π/2) = -1,
    // the colour moved rimShade of the way to white. a = π/4 (lower right) moves it the same
    // amount to black.
    const float x = rimShade * static_cast<float>(std::sin(a + pi() / 4));
    if (x < 0) {
        return c.lerp(Color4(1, 1, 1, c.a), -x);
    }
    return c.lerp(Color4(0, 0, 0, c.a), x);
}

}  // namespace

// The list starts with a single null, meaning no window has focus.
HUDUI::HUDUI() : panel(Rect2D::xyxy(panelX0, panelY0, panelX1, panelY1)) {
    windows.append(nullptr);
}

// Deleting the null entries does nothing.
HUDUI::~HUDUI() {
    for (int i = 0; i < windows.size(); ++i) {
        delete windows[i];
    }
    windows.clear();
}

namespace {

// The icon in fileName, or null when the file is missing or cannot be read;
// either is reported once (the window buttons are then drawn without it).
TextureRef loadIcon(const std::string& fileName) {
    try {
        return Texture::fromFile(fileName, TextureFormat::RGBA8, Texture::DIM_2D,
                                 Texture::Settings(Texture::CLAMP, Texture::TRILINEAR_MIPMAP));
    } catch (const std::exception& e) {
        GApp::reportWarning(std::string(e.what()) + "; the HUD goes on without this icon");
        return TextureRef();
    }
}

}  // namespace

// largeFont stays the debug font when the file cannot be loaded. Icons that fail to load are null.
void HUDUI::init(VApp* application, const GFontRef& debugFont) {
    app = application;
    font = debugFont;
    largeFont = debugFont;
    try {
        largeFont = GFont::fromFile("dominant.fnt");
    } catch (const std::exception& e) {
        GApp::reportWarning(std::string(e.what()) + "; the HUD uses the debug font instead");
    }
    playIcon = loadIcon("play.ico");
    pauseIcon = loadIcon("pause.ico");
    stepIcon = loadIcon("step.ico");
}

// ---- Chart data -----------------------------------------------------------------------

const char* HUDUI::sourceLabel(int source) {
    // Out-of-range sources get an empty label.
    return (source >= 0 && source < NUM_SOURCES) ? labels[source] : "";
}

Color4 HUDUI::sourceColor(int source) {
    static const Color4 colors[NUM_SOURCES] = {
        Color4::fromARGB(0xFFFDCC05), Color4::fromARGB(0xFFF7921E), Color4::fromARGB(0xFFEF1C25),
        Color4::fromARGB(0xFFB554A3), Color4::fromARGB(0xFF0072BB), Color4::fromARGB(0xFF000000)};
    // Out-of-range sources get opaque black.
    return (source >= 0 && source < NUM_SOURCES) ? colors[source] : Color4(0, 0, 0, 1);
}

int HUDUI::slotSource(int slot) {
    return (slot >= 0 && slot < NUM_LEGEND_SLOTS) ? slotSources[slot] : -1;
}

int HUDUI::slotWindowType(int slot) {
    return (slot >= 0 && slot < NUM_LEGEND_SLOTS) ? buttonMapping[slot] : NO_WINDOW;
}

// Every time stays 0 when no application is set, which gives an empty chart.
void HUDUI::sourceTimes(double times[NUM_SOURCES]) const {
    for (int i = 0; i < NUM_SOURCES; ++i) {
        times[i] = 0;
    }
    if (app == nullptr) {
        return;
    }
    times[GFX] = app->graphicsWatch.smoothElapsedTime();
    times[AI] = app->logicWatch.smoothElapsedTime();
    times[NET] = app->networkWatch.smoothElapsedTime();
    times[SIM] = app->simulationWatch.smoothElapsedTime();
    times[UI] = app->userInputWatch.smoothElapsedTime();
    times[WAIT] = app->waitWatch.smoothElapsedTime();
}

// Each share is a source's fraction of the summed time. Example: times 0.01 and 0.03 with the rest
// 0 give shares of 0.25 and 0.75.
void HUDUI::shares(const double times[NUM_SOURCES], double out[NUM_SOURCES]) {
    double sum = 0;
    for (int i = 0; i < NUM_SOURCES; ++i) {
        sum += times[i];
    }
    for (int i = 0; i < NUM_SOURCES; ++i) {
        // Before the first timed frame every time is 0: an empty chart.
        out[i] = (sum > 0) ? times[i] / sum : 0.0;
    }
}

int HUDUI::displayedFrameRate() const {
    if (app == nullptr) {
        return 0;
    }
    double fps = app->graphicsWatch.smoothFPS();
    // A smoothed rate within fpsSnap of the desired rate shows as the desired rate. Otherwise the
    // cast truncates, so 59.9 without snapping shows as 59.
    if (app->applet != nullptr && std::fabs(app->applet->desiredFrameRate() - fps) <= fpsSnap) {
        fps = app->applet->desiredFrameRate();
    }
    return static_cast<int>(fps);
}

namespace {

// The height of the text of a legend slot's row, for a chart at c with radius s.
float legendRowY(int slot, const Vector2& c, float s) {
    // Three rows spread evenly from c.y - s + h to c.y + s - h. slot % 3 puts slots 0 and 3 on the
    // same row. Example: s = 40 and h = 8 give rows at c.y - 32, c.y and c.y + 32.
    const float h = labelSize * s;
    const float spacing = (2 * s - 2 * h) / 2;
    return c.y - s + h + spacing * (slot % 3);
}

}  // namespace

// The same rectangle is used for drawing the hover button and for hit testing in legendMouse, so
// the two always agree.
Rect2D HUDUI::legendButtonRect(int slot, const Vector2& c, float s) {
    const float y = legendRowY(slot, c, s);
    const float hh = hoverHalfHeight * labelSize * s;
    if (slot < 3) {
        const Vector2 p(c.x - s - legendGap, y);
        return Rect2D::xyxy(p.x + leftHoverX0, p.y - hh, p.x + leftHoverX1, p.y + hh);
    }
    const Vector2 p(c.x + s + legendGap, y);
    return Rect2D::xyxy(p.x + rightHoverX0, p.y - hh, p.x + rightHoverX1, p.y + hh);
}

// With no device the size is infinite, so the drag clamp in onUserInput never limits the upper
// bound.
Vector2 HUDUI::screenSize() const {
    if (app != nullptr && app->renderDevice != nullptr) {
        return Vector2(static_cast<float>(app->renderDevice->width()),
                       static_cast<float>(app->renderDevice->height()));
    }
    return Vector2(static_cast<float>(inf()), static_cast<float>(inf()));
}

// Returns the first window of the given type and skips the null entry. Returns -1 when there is
// none.
int HUDUI::findWindow(int typeId) const {
    for (int i = 0; i < windows.size(); ++i) {
        if (windows[i] != nullptr && windows[i]->typeId() == typeId) {
            return i;
        }
    }
    return -1;
}

// ---- Drawing ------------------------------------------------------------------------------

void HUDUI::render(RenderDevice* rd) {
    if (rd == nullptr) {
        return;
    }
    // The panel and the windows share one 2D pass. The windows are drawn after the panel, so they
    // cover it.
    rd->push2D();
    drawPanel(panel.center(), PANEL_SIZE);
    rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
    const int n = windows.size();
    for (int i = 0; i < n; ++i) {
        if (windows[i] != nullptr) {
            // When the list ends in null, no window is drawn with focus.
            windows[i]->draw(i == n - 1);
        }
    }
    rd->pop2D();
}

void HUDUI::drawPanel(const Vector2& c, float s) {
    if (app == nullptr || app->renderDevice == nullptr) {
        return;
    }
    double times[NUM_SOURCES];
    double share[NUM_SOURCES];
    sourceTimes(times);
    shares(times, share);
    // The mouse state is read before drawing so that the chart, frame rate and legend use the same
    // frame's input. The legend is drawn last, over the chart.
    const LegendMouse mouse = legendMouse(app->userInput, c, s);
    RenderDevice* rd = app->renderDevice;
    drawChart(rd, c, s, share);
    drawFrameRate(rd, c, s);
    drawLegend(rd, c, s, share, mouse);
}

HUDUI::LegendMouse HUDUI::legendMouse(const UserInput* ui, const Vector2& c, float s) {
    LegendMouse result;
    const Vector2 mouse = ui ? ui->mouseXY() : Vector2(-1, -1);
    result.pressed = ui && ui->keyPressed(UserInput::GKEY_LEFT_MOUSE);
    for (int slot = 0; slot < NUM_LEGEND_SLOTS; ++slot) {
        result.hover[slot] = legendButtonRect(slot, c, s).contains(mouse);
    }
    return result;
}

void HUDUI::drawChart(RenderDevice* rd, const Vector2& c, float s, const double share[NUM_SOURCES]) {
    // Angles of each slice's steps.
    double start[NUM_SOURCES];
    int steps[NUM_SOURCES];
    double cumulative = 0;
    for (int i = 0; i < NUM_SOURCES; ++i) {
        start[i] = (2 * pi()) * cumulative - halfPi();
        cumulative += share[i];
        steps[i] = std::max(1, static_cast<int>(share[i] * stepsPerTurn));
    }
    auto angle = [&](int i, int k) {
        return start[i] + ((2 * pi()) * share[i]) * k / steps[i];
    };

    // A slice is a fan of triangles out to the inner radius, plus a ring of quads from there to
    // the outer radius.
    const float inner = rimInner * s;
    rd->pushState();
    rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
    rd->setShadeMode(RenderDevice::SHADE_SMOOTH);
    rd->setTexture(0, nullptr);

    // Slices and rim; a slice without share draws nothing.
    for (int i = 0; i < NUM_SOURCES; ++i) {
        if (share[i] <= 0) {
            continue;
        }
        const Color4 color = sourceColor(i);
        rd->beginPrimitive(RenderDevice::TRIANGLES);
        rd->setColor(color);
        for (int k = 0; k < steps[i]; ++k) {
            rd->sendVertex(c);
            rd->sendVertex(onCircle(c, inner, angle(i, k)));
            rd->sendVertex(onCircle(c, inner, angle(i, k + 1)));
        }
        rd->endPrimitive();
        rd->beginPrimitive(RenderDevice::QUADS);
        for (int k = 0; k < steps[i]; ++k) {
            const double a0 = angle(i, k);
            const double a1 = angle(i, k + 1);
            rd->setColor(color);
            rd->sendVertex(onCircle(c, inner, a0));
            // The outer rim vertices take the shaded colour for their angle while the inner ones
            // keep the plain colour, which gives a gradient across the rim.
            rd->setColor(shaded(color, a0));
            rd->sendVertex(onCircle(c, s, a0));
            rd->setColor(shaded(color, a1));
            rd->sendVertex(onCircle(c, s, a1));
            rd->setColor(color);
            rd->sendVertex(onCircle(c, inner, a1));
        }
        rd->endPrimitive();
    }

    // Outline: the slice borders and the outer circle.
    rd->setColor(Color3::black());
    rd->beginPrimitive(RenderDevice::LINES);
    bool anyShare = false;
    for (int i = 0; i < NUM_SOURCES; ++i) {
        if (share[i] <= 0) {
            continue;
        }
        anyShare = true;
        // Each slice gets a border line from its starting angle to the centre, followed by its
        // arc.
        rd->sendVertex(onCircle(c, s, start[i]));
        rd->sendVertex(c);
        for (int k = 0; k < steps[i]; ++k) {
            rd->sendVertex(onCircle(c, s, angle(i, k)));
            rd->sendVertex(onCircle(c, s, angle(i, k + 1)));
        }
    }
    // With every share at zero, no slice drew an arc, so a full circle is drawn to keep the
    // outline visible.
    if (! anyShare) {
        for (int k = 0; k < stepsPerTurn; ++k) {
            rd->sendVertex(onCircle(c, s, (2 * pi()) * k / stepsPerTurn));
            rd->sendVertex(onCircle(c, s, (2 * pi()) * (k + 1) / stepsPerTurn));
        }
    }
    rd->endPrimitive();
    rd->popState();
}

void HUDUI::drawFrameRate(RenderDevice* rd, const Vector2& c, float s) const {
    const Color4 white(1, 1, 1, 1);
    const Color4 black(0, 0, 0, 1);
    // Text is drawn only with the fonts that loaded. The number sits above the centre and "fps"
    // sits below it.
    if (largeFont.notNull()) {
        largeFont->draw2D(rd, format("%d", displayedFrameRate()), c - Vector2(0, fpsTextRaise * s + 4),
                          fpsTextSize * s, white, black, GFont::XALIGN_CENTER, GFont::YALIGN_CENTER);
    }
    if (font.notNull()) {
        font->draw2D(rd, "fps", c + Vector2(0, fpsLabelDrop * s + 3), labelSize * s, white, black,
                     GFont::XALIGN_CENTER, GFont::YALIGN_CENTER);
    }
}

void HUDUI::drawLegend(RenderDevice* rd, const Vector2& c, float s, const double share[NUM_SOURCES],
                       const LegendMouse& mouse) const {
    const float h = labelSize * s;
    for (int slot = 0; slot < NUM_LEGEND_SLOTS; ++slot) {
        const int source = slotSource(slot);
        const bool hover = mouse.hover[slot];
        if (hover) {
            // The hover button is drawn even when no font is loaded.
            drawButton(rd, legendButtonRect(slot, c, s), TextureRef(), mouse.pressed);
        }
        if (font.isNull()) {
            continue;
        }
        // The percentage is truncated. Example: a share of 0.999 shows as 99%.
        const int percent = static_cast<int>(share[source] * 100);
        const float y = legendRowY(slot, c, s);
        // The left column is right-aligned as "label NN%". The right column is left-aligned as
        // "NN% label", and its text is drawn at half brightness under the mouse.
        if (slot < 3) {
            font->draw2D(rd, format("%s% 3d%%", labels[source], percent), Vector2(c.x - s - legendGap, y), h,
                         sourceColor(source), Color4::clear(), GFont::XALIGN_RIGHT, GFont::YALIGN_CENTER);
        } else {
            Color4 color = sourceColor(source);
            if (hover) {
                color = Color4(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a);
            }
            font->draw2D(rd, format("% 3d%% %s", percent, labels[source]), Vector2(c.x + s + legendGap, y), h,
                         color, Color4::clear(), GFont::XALIGN_LEFT, GFont::YALIGN_CENTER);
        }
    }
}

// ---- Mouse ----------------------------------------------------------------------------------

void HUDUI::onUserInput(UserInput* ui) {
    // During a drag the focused window, which is the last entry, follows the mouse at the grab
    // offset, clamped to the screen. Releasing the button ends the drag and turns clicks back on.
    // No other handling happens while dragging.
    const Vector2 mouse = ui->mouseXY();
    if (dragging) {
        Window* w = windows.size() > 0 ? windows.last() : nullptr;
        debugAssert(w != 0);
        if (w != nullptr) {
            const Vector2 size = w->rect.wh();
            const Vector2 screen = screenSize();
            Vector2 corner = mouse + dragOffset;
            corner.x = std::max(0.0f, std::min(corner.x, screen.x - size.x));
            corner.y = std::max(0.0f, std::min(corner.y, screen.y - size.y));
            w->rect = Rect2D::xywh(corner, size);
        }
        if (ui->keyReleased(UserInput::GKEY_LEFT_MOUSE)) {
            dragging = false;
            clicksEnabled = true;
        }
        return;
    }
    if (! clicksEnabled || ! ui->keyPressed(UserInput::GKEY_LEFT_MOUSE)) {
        return;
    }

    // Focus: the topmost window under the mouse goes to the end of the list.
    bool hit = false;
    // The search runs from the top of the stack down, so the topmost window under the mouse wins.
    // Any trailing null is removed before that window moves to the end.
    for (int i = windows.size() - 1; i >= 0; --i) {
        Window* w = windows[i];
        if (w != nullptr && w->rect.contains(mouse)) {
            if (windows.last() == nullptr) {
                windows.pop();
            }
            const int j = windows.findIndex(w);
            if (j != windows.size() - 1) {
                windows.remove(j);
                windows.append(w);
            }
            hit = true;
            break;
        }
    }
    // A click that misses every window takes focus away.
    if (! hit && windows.size() > 0 && windows.last() != nullptr) {
        windows.append(nullptr);
    }

    // A click on the focused window either closes it, leaving no focus, or starts a drag from its
    // title bar. In either case the click does not reach the legend.
    if (windows.size() > 0 && windows.last() != nullptr) {
        Window* w = windows.last();
        if (inCloseBox(mouse, w->rect)) {
            windows.pop();
            delete w;
            windows.append(nullptr);
        } else if (inTitleBar(mouse, w->rect)) {
            dragging = true;
            clicksEnabled = false;
            dragOffset = w->rect.x0y0() - mouse;
        }
        return;
    }

    // The legend: a click on an entry's button (the rectangle drawn for it)
    // opens its window, or brings an open one to the top. The clickable
    // rectangles are the drawn ones, not a fixed 75 x 12 grid from the
    // panel's corner: such a grid sits up to 16 pixels beside the buttons the
    // player sees (2 pixels higher, the right column 16 pixels further left),
    // and the right column's buttons reach 11 pixels past the panel's edge,
    // so a click on a lit button would miss it. For the same reason a click
    // need not fall inside the panel.
    const LegendMouse legend = legendMouse(ui, panel.center(), PANEL_SIZE);
    // The first hovered slot takes the click. A closed window of that type is created at the top;
    // an open one is swapped to the top. The swap moves the former top window into its old place.
    for (int slot = 0; slot < NUM_LEGEND_SLOTS; ++slot) {
        if (! legend.hover[slot]) {
            continue;
        }
        const int t = buttonMapping[slot];
        if (t != NO_WINDOW) {
            if (windows.size() > 0 && windows.last() == nullptr) {
                windows.pop();
            }
            const int i = findWindow(t);
            if (i < 0) {
                Window* w = createWindow(t, this);
                if (w != nullptr) {
                    windows.append(w);
                }
            } else if (windows.size() > 0) {
                std::swap(windows[i], windows[windows.size() - 1]);
            }
        }
        // Only one slot is handled per click, including slots that open no window.
        break;
    }
}

}  // namespace vosk
