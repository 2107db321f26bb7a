// GWindow: the program's one window with its OpenGL context, on SDL2.
//
// The context is an OpenGL compatibility profile (never core), version 2.0 or
// later, with a 24-bit depth buffer, an 8-bit stencil buffer and double
// buffering. Choices:
//  - anti-aliasing samples are had offscreen where the context can: the
//    window itself is single-sampled and the render device draws each frame
//    into a multisampled frame buffer of the window's size, which it
//    resolves into the window when the frame ends (see
//    RenderDevice::endFrame).
//    Otherwise a visual with the requested samples is used, falling back to
//    2 samples and then to none;
//  - the swap interval is 0, because the applet's wait phase paces the
//    frames;
//  - on glibc, creating a window keeps large freed blocks in the process's
//    heap (mmap threshold 32 MB, trim threshold 64 MB). The GL driver frees
//    and reallocates buffers of several megabytes every frame; with glibc's
//    adaptive thresholds those pages went back to the system and were
//    faulted in again frame after frame, which at times halved the frame
//    rate of the same scene from one run to the next.
#pragma once

#include <string>

#include "G3D/GEvent.h"
#include "G3D/Rect2D.h"

struct SDL_Window;

namespace G3D {

// How the window is opened.
struct GWindowSettings {
    int width = 800;
    int height = 600;
    // Anti-aliasing samples requested (1 means none).
    int fsaaSamples = 1;
    std::string caption = "G3D";
    bool resizable = false;
    // Choice: tests may ask for a window that is never shown.
    bool visible = true;
    int depthBits = 24;
    int stencilBits = 8;
};

class GWindow {
public:
    typedef GWindowSettings Settings;


    // Starts SDL's video subsystem unless it runs; true when this call
    // started it. Without WAYLAND_DISPLAY (and without SDL_VIDEODRIVER) SDL
    // never tries Wayland. Throws std::runtime_error with SDL's message when
    // the subsystem cannot start.
    static bool startVideo();

    // Starts SDL's video subsystem when needed, opens the window and makes
    // its context current. Throws std::runtime_error with SDL's message when
    // no window or context can be had (for example without a display).
    static GWindow* create(const Settings& settings = Settings());

    // Destroys the context (so GL-backed objects released later skip their
    // GL calls) and the window. Does not shut SDL down.
    ~GWindow();

    GWindow(const GWindow&) = delete;
    GWindow& operator=(const GWindow&) = delete;

    void setCaption(const std::string& caption);
    std::string caption() const;

    // Drawable size in pixels.
    int width() const;
    int height() const;
    // Screen position and size of the window, pixels.
    Rect2D dimensions() const;

    // Shows the back buffer.
    void swapGLBuffers();

    // Takes the next pending window-system event; false when none is left.
    bool pollEvent(GEvent& event);

    // Makes this window's context current again.
    void makeCurrent();

    // The settings as granted (fsaaSamples is the count actually obtained).
    const Settings& settings() const { return m_settings; }

    ::SDL_Window* sdlWindow() const { return m_window; }

    // Samples of the offscreen frame buffer the render device draws into; 0
    // when the window's own visual carries the samples (or there are none).
    int offscreenSamples() const { return m_offscreenSamples; }

private:
    GWindow() {}

    Settings m_settings;
    int m_offscreenSamples = 0;
    ::SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
};

}  // namespace G3D
