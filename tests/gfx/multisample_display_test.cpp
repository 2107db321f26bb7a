// A window that asks for anti-aliasing samples gets them offscreen: each
// frame is drawn into a multisampled frame buffer and resolved into the
// single-sampled window when it ends (or when its colour is read).
#include <gtest/gtest.h>

#include "G3D/Draw.h"
#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/System.h"
#include "G3D/Texture.h"
#include "common/gltest.h"

// Last: Xlib defines short macros (None, Bool) that would clash above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace G3D;

namespace {

const int SAMPLES = 4;

// A white triangle on black whose long edge crosses the window at a slant.
void drawSlantedTriangle(RenderDevice* rd) {
    rd->push2D();
    rd->setColor(Color3::white());
    rd->beginPrimitive(RenderDevice::TRIANGLES);
    rd->sendVertex(Vector2(0, 0));
    rd->sendVertex(Vector2(256, 0));
    rd->sendVertex(Vector2(0, 200));
    rd->endPrimitive();
    rd->pop2D();
}

// Pixels whose red lies strictly between black and white: only
// multisampling makes them out of one white triangle.
int blendedPixels(const GImage& im) {
    int n = 0;
    for (int i = 0; i < im.width() * im.height(); ++i) {
        const int r = im.byte()[3 * i];
        if (r > 20 && r < 235) ++n;
    }
    return n;
}

// The window's picture as the X server shows it (RGB, row 0 at the top),
// which is what a swap presented; empty when the window is not on X.
GImage shownPicture(GWindow* window) {
    GImage im;
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window->sdlWindow(), &wm) || wm.subsystem != SDL_SYSWM_X11) return im;
    XImage* shot = XGetImage(wm.info.x11.display, wm.info.x11.window, 0, 0, unsigned(window->width()),
                             unsigned(window->height()), AllPlanes, ZPixmap);
    if (!shot) return im;
    const unsigned long masks[3] = {shot->red_mask, shot->green_mask, shot->blue_mask};
    im.resize(shot->width, shot->height, 3);
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            for (int c = 0; c < 3; ++c) {
                im.byte()[3 * (y * shot->width + x) + c] = uint8((pixel & masks[c]) >> __builtin_ctzl(masks[c]));
            }
        }
    }
    XDestroyImage(shot);
    return im;
}

class Multisampling : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_window = new gltest::Window(256, 256, SAMPLES); }
    static void TearDownTestSuite() {
        delete s_window;
        s_window = nullptr;
    }
    void SetUp() override {
        if (!s_window->ok()) FAIL() << "No OpenGL window: " << s_window->error();
        rd()->beginFrame();
        rd()->setColorClearValue(Color4(0, 0, 0, 1));
        rd()->clear();
    }
    RenderDevice* rd() const { return s_window->rd(); }
    GWindow* window() const { return s_window->window(); }

    static inline gltest::Window* s_window = nullptr;
};

TEST_F(Multisampling, TheSamplesAreHadOffscreenAndSmoothEdges) {
    EXPECT_EQ(SAMPLES, window()->settings().fsaaSamples);
    EXPECT_EQ(SAMPLES, window()->offscreenSamples());
    EXPECT_TRUE(rd()->multisamplingOffscreen());
    drawSlantedTriangle(rd());
    const GImage im = gltest::screenshot(rd());
    // Reading the colour resolved the frame into the window.
    EXPECT_FALSE(rd()->multisamplingOffscreen());
    // The edge runs about 256 pixels; most of them are partly covered.
    EXPECT_GT(blendedPixels(im), 150);
    EXPECT_TRUE(gltest::pixelNear(rd(), 20, 20, Color3::white()));
    EXPECT_TRUE(gltest::pixelNear(rd(), 240, 240, Color3::black()));
}

TEST_F(Multisampling, EndingTheFrameShowsItsSmoothedPictureInTheWindow) {
    EXPECT_TRUE(rd()->multisamplingOffscreen());
    drawSlantedTriangle(rd());
    rd()->endFrame();
    EXPECT_FALSE(rd()->multisamplingOffscreen());
    // The window shows the resolved picture once the swap reaches the X
    // server.
    GImage shown;
    const double deadline = System::time() + 10;
    do {
        shown = shownPicture(window());
    } while (blendedPixels(shown) <= 150 && System::time() < deadline);
    ASSERT_EQ(256, shown.width()) << "the window's picture could not be read from X";
    EXPECT_GT(blendedPixels(shown), 150);
    auto red = [&](int x, int y) { return int(shown.byte()[3 * (y * shown.width() + x)]); };
    EXPECT_GT(red(20, 20), 235);
    EXPECT_LT(red(240, 240), 20);
    // The next frame is multisampled again.
    rd()->beginFrame();
    EXPECT_TRUE(rd()->multisamplingOffscreen());
}

TEST_F(Multisampling, ScreenCopiesAndDepthComeFromTheMultisampledFrame) {
    // A quad half-way into the view in front of the camera, drawn in 3-D.
    GCamera camera;
    rd()->setProjectionAndCameraMatrix(camera);
    rd()->setColor(Color3(0, 1, 0));
    rd()->setCullFace(RenderDevice::CULL_NONE);
    rd()->beginPrimitive(RenderDevice::QUADS);
    rd()->sendVertex(Vector3(-100, -100, -5));
    rd()->sendVertex(Vector3(100, -100, -5));
    rd()->sendVertex(Vector3(100, 100, -5));
    rd()->sendVertex(Vector3(-100, 100, -5));
    rd()->endPrimitive();
    const float depth = rd()->readDepth(128, 128);
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 1.0f);
    EXPECT_EQ(1.0f, rd()->readDepth(-1, 128));
    EXPECT_EQ(1.0f, rd()->readDepth(128, 256));

    // Top half red, bottom half blue, copied while still multisampled.
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(0, 0, 64, 32), rd(), Color3(1, 0, 0));
    Draw::fastRect2D(Rect2D::xywh(0, 32, 64, 32), rd(), Color3(0, 0, 1));
    TextureRef copy = Texture::createEmpty("copy", 64, 64, TextureFormat::RGB8, Texture::DIM_2D_NPOT,
                                           Texture::CLAMP, Texture::NO_INTERPOLATION);
    copy->copyFromScreen(Rect2D::xywh(0, 0, 64, 64));
    EXPECT_TRUE(rd()->multisamplingOffscreen());
    rd()->setTexture(0, copy);
    Draw::rect2D(Rect2D::xywh(100, 100, 64, 64), rd());
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 130, 110, Color3(1, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 130, 155, Color3(0, 0, 1)));
    // The scene's depth is still read from the multisampled frame.
    EXPECT_FLOAT_EQ(depth, rd()->readDepth(128, 128));
}

TEST(SingleSampledWindow, DrawsTheSameTriangleWithHardEdges) {
    gltest::Window plain(256, 256, 1);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(0, plain.window()->offscreenSamples());
    EXPECT_FALSE(plain.rd()->multisamplingOffscreen());
    plain.rd()->setColorClearValue(Color4(0, 0, 0, 1));
    plain.rd()->clear();
    drawSlantedTriangle(plain.rd());
    EXPECT_EQ(0, blendedPixels(gltest::screenshot(plain.rd())));
}

}  // namespace
