// A window that asks for anti-aliasing samples gets them offscreen: each
// frame is drawn into a multisampled frame buffer and resolved into the
// single-sampled window, unless a full-screen pass takes over first.
#include <gtest/gtest.h>

#include "G3D/Draw.h"
#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "common/gltest.h"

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

TEST_F(Multisampling, EndingKeepsThePictureOrLeavesTheWindowToAFullScreenPass) {
    struct Case {
        const char* name;
        bool keepImage;
        // Colour of the window pixel the later drawing leaves alone.
        Color3 untouched;
    };
    const Case cases[] = {
        {"kept", true, Color3(1, 0, 0)},
        {"left to a full-screen pass", false, Color3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        rd()->beginFrame();
        ASSERT_TRUE(rd()->multisamplingOffscreen()) << c.name;
        rd()->push2D();
        Draw::fastRect2D(Rect2D::xywh(0, 0, 256, 256), rd(), Color3(1, 0, 0));
        rd()->endMultisampling(c.keepImage);
        EXPECT_FALSE(rd()->multisamplingOffscreen()) << c.name;
        // Drawing now goes to the window: without the kept picture, a pass
        // that replaces the window paints over whatever it held.
        if (!c.keepImage) Draw::fastRect2D(Rect2D::xywh(0, 0, 256, 256), rd(), Color3(0, 0, 1));
        Draw::fastRect2D(Rect2D::xywh(100, 100, 20, 20), rd(), Color3(0, 1, 0));
        rd()->pop2D();
        EXPECT_TRUE(gltest::pixelNear(rd(), 110, 110, Color3(0, 1, 0))) << c.name;
        EXPECT_TRUE(gltest::pixelNear(rd(), 10, 10, c.untouched)) << c.name;
        // Ending twice does nothing more.
        rd()->endMultisampling(false);
        EXPECT_TRUE(gltest::pixelNear(rd(), 10, 10, c.untouched)) << c.name;
    }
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
    rd()->endMultisampling(false);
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
