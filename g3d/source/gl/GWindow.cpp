#include "G3D/GWindow.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <vector>

#include "G3D/GApp.h"
#include "G3D/GLCaps.h"
#include "G3D/fileutils.h"
// Last: Xlib's macros (None, Bool, Status, ...) must not reach the headers above.
#include <X11/Xlib.h>

namespace G3D {

namespace {

GWindow* lastWindow = nullptr;

// The layer's message box: SDL's, parented to the window when there is one.
// Choice: when G3D_ASSERT is set (tests, CI) nobody is there to dismiss a
// box, so the text goes to stderr instead.
void sdlMessageBox(const std::string& text, const std::string& title) {
    bool interactive = std::getenv("G3D_ASSERT") == nullptr;
    if (interactive) {
        SDL_Window* parent = lastWindow ? lastWindow->sdlWindow() : nullptr;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), parent) == 0) {
            return;
        }
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void setAttributes(const GWindow::Settings& s, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, s.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, s.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
}

// SDL falls back to its offscreen or dummy driver when no window system can
// be reached: a window there is never seen and takes no input, so that
// counts as no display unless SDL_VIDEODRIVER asked for that driver.
void requireWindowSystem() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        throw std::runtime_error("Cannot open the display: the video system has no driver");
    }
    const std::string d = driver;
    if (d != "offscreen" && d != "dummy") return;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && d == asked) return;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        throw std::runtime_error("Cannot open the display: DISPLAY is not set and no window system is reachable");
    }
    throw std::runtime_error(std::string("Cannot open the display \"") + display + "\"");
}

// Whether the current context can draw into a multisampled framebuffer
// object of this many samples and resolve it with a blit.
bool offscreenMultisampling(int samples) {
    if (!GLCaps::supports("GL_ARB_framebuffer_object")) return false;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return maxSamples >= samples;
}

// Without a Wayland display set, SDL would still try its Wayland driver,
// whose library prints its own complaint (about XDG_RUNTIME_DIR) before our
// message when there is no display at all. So SDL is given its own driver
// list without Wayland, unless SDL_VIDEODRIVER chooses.
void leaveOutWaylandWithoutDisplay() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((wayland != nullptr && *wayland != '\0') || std::getenv("SDL_VIDEODRIVER") != nullptr) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "wayland") continue;
        drivers += (drivers.empty() ? "" : ",") + driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// See the header: the driver's per-frame buffers stay in the heap.
void keepLargeBlocksInTheHeap() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

// Xlib calls this when the connection to the X server breaks (the server
// went away). The program cannot go on without its window: one error naming
// the display, as when it cannot be opened, then status 1 at once. Xlib's own
// handler would only print its line; exit handlers would talk to the lost
// server again.
int displayLost(Display* display) {
    GApp::reportError(std::string("Lost the connection to the display \"") + XDisplayString(display) + "\"");
    std::fflush(stdout);
    std::_Exit(1);
}

// SDL's X11 driver keeps Xlib's handler (which SDL loads at run time: the
// same library as ours), so ours replaces it once a window is there.
void reportLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(&displayLost);
}

}  // namespace

bool GWindow::startVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return false;
    leaveOutWaylandWithoutDisplay();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("Cannot start the video system: ") + SDL_GetError());
    }
    return true;
}

GWindow* GWindow::create(const Settings& settings) {
    startVideo();
    requireWindowSystem();
    keepLargeBlocksInTheHeap();

    // Where the samples are had, best first: offscreen behind a single-sampled
    // window; then visuals with the requested count, with 2, with none.
    struct Try {
        int visualSamples;
        bool offscreen;
    };
    std::vector<Try> tries;
    if (settings.fsaaSamples > 1) tries.push_back({0, true});
    for (int s : {settings.fsaaSamples, 2, 0}) {
        const bool firstVisual = tries.empty() || tries.back().offscreen;
        if (!firstVisual && (s >= settings.fsaaSamples || s == tries.back().visualSamples)) continue;
        tries.push_back({s, false});
    }
    std::string lastError;
    for (const Try& t : tries) {
        const bool offscreen = t.offscreen;
        const int samples = t.visualSamples;
        setAttributes(settings, samples);
        Uint32 flags = SDL_WINDOW_OPENGL;
        flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
        SDL_Window* w = SDL_CreateWindow(settings.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
        if (!w) {
            lastError = SDL_GetError();
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(w);
        if (!ctx) {
            lastError = SDL_GetError();
            SDL_DestroyWindow(w);
            continue;
        }
        SDL_GL_MakeCurrent(w, ctx);
        SDL_GL_SetSwapInterval(0);
        GLCaps::newContextCreated();
        if (offscreen && !offscreenMultisampling(settings.fsaaSamples)) {
            SDL_GL_DeleteContext(ctx);
            SDL_DestroyWindow(w);
            continue;
        }

        GWindow* gw = new GWindow();
        gw->m_settings = settings;
        gw->m_settings.fsaaSamples = offscreen ? settings.fsaaSamples : (samples > 1 ? samples : 1);
        gw->m_offscreenSamples = offscreen ? settings.fsaaSamples : 0;
        gw->m_window = w;
        gw->m_context = ctx;
        lastWindow = gw;
        setMessageBoxHandler(&sdlMessageBox);
        reportLostDisplay();
        return gw;
    }
    throw std::runtime_error("Cannot open an OpenGL window: " + lastError);
}

GWindow::~GWindow() {
    if (lastWindow == this) lastWindow = nullptr;
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(m_window);
}

void GWindow::setCaption(const std::string& caption) {
    m_settings.caption = caption;
    SDL_SetWindowTitle(m_window, caption.c_str());
}

std::string GWindow::caption() const { return m_settings.caption; }

int GWindow::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return w;
}

int GWindow::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return h;
}

Rect2D GWindow::dimensions() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &w, &h);
    return Rect2D::xywh(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                        static_cast<float>(h));
}

void GWindow::swapGLBuffers() { SDL_GL_SwapWindow(m_window); }

bool GWindow::pollEvent(GEvent& event) { return SDL_PollEvent(&event) != 0; }

void GWindow::makeCurrent() { SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)); }

}  // namespace G3D
