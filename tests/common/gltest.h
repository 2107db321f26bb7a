// Drawing-test harness: opens an OpenGL window (with or without a GApp),
// draws, reads pixels back and compares colours with a tolerance.
//
// For tests marked DISPLAY, which CTest runs each on an Xvfb server of its
// own. A test that cannot open its window fails: a drawing test never passes
// without drawing. Link g3d. Tests marked DISPLAY run without leak detection
// in the sanitizer build (Mesa leaks from a driver it unloads).
//
//   class MyDrawing : public gltest::GLTest {};
//   TEST_F(MyDrawing, RedSquare) {
//       rd()->beginFrame();
//       rd()->push2D();
//       G3D::Draw::fastRect2D(G3D::Rect2D::xywh(10, 10, 20, 20), rd(), G3D::Color3(1, 0, 0));
//       rd()->pop2D();
//       EXPECT_TRUE(gltest::pixelNear(rd(), 15, 15, G3D::Color3(1, 0, 0)));
//   }
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "G3D/Color3.h"
#include "G3D/Color4.h"
#include "G3D/GImage.h"
#include "G3D/GWindow.h"
#include "G3D/Log.h"
#include "G3D/RenderDevice.h"
#include "harness/scratch_folder.h"

namespace gltest {

// Default size of test windows, pixels.
const int WINDOW_WIDTH = 256;
const int WINDOW_HEIGHT = 256;
// Default tolerance per channel (0..1): Mesa's rasteriser rounds and lights
// slightly differently from exact arithmetic.
const float DEFAULT_TOLERANCE = 0.03f;

// One window with its context and a RenderDevice, no GApp. With no GApp to
// name the application log, it goes to a scratch folder, not to "log.txt"
// in the folder the test runs in.
class Window {
public:
    explicit Window(int width = WINDOW_WIDTH, int height = WINDOW_HEIGHT, int fsaaSamples = 1) {
        G3D::Log::setCommonFile(harness::makeScratchFolder("gltest") + "/log.txt");
        G3D::GWindow::Settings s;
        s.width = width;
        s.height = height;
        s.fsaaSamples = fsaaSamples;
        s.caption = "gltest";
        try {
            m_window.reset(G3D::GWindow::create(s));
        } catch (const std::exception& e) {
            m_error = e.what();
            return;
        }
        m_rd.reset(new G3D::RenderDevice(m_window.get()));
    }
    ~Window() {
        m_rd.reset();
        m_window.reset();
    }
    bool ok() const { return m_rd != nullptr; }
    const std::string& error() const { return m_error; }
    G3D::RenderDevice* rd() const { return m_rd.get(); }
    G3D::GWindow* window() const { return m_window.get(); }

private:
    std::unique_ptr<G3D::GWindow> m_window;
    std::unique_ptr<G3D::RenderDevice> m_rd;
    std::string m_error;
};

// Fixture sharing one window per test suite; each test starts with a frame
// begun (default state) and the colour, depth and stencil buffers cleared
// to black.
class GLTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { s_window = new Window(); }
    static void TearDownTestSuite() {
        delete s_window;
        s_window = nullptr;
    }

protected:
    void SetUp() override {
        if (!s_window || !s_window->ok()) {
            FAIL() << "No OpenGL window: " << (s_window ? s_window->error() : std::string());
        }
        rd()->beginFrame();
        rd()->setColorClearValue(G3D::Color4(0, 0, 0, 1));
        rd()->clear();
    }
    void TearDown() override {
        if (s_window && s_window->ok()) {
            while (rd()->stateStackDepth() > 0) rd()->popState();
        }
    }
    G3D::RenderDevice* rd() const { return s_window->rd(); }
    G3D::GWindow* window() const { return s_window->window(); }

private:
    static inline Window* s_window = nullptr;
};

// True when every channel of a and b (alpha only if checkAlpha) differs by
// at most tolerance.
inline bool colorsNear(const G3D::Color4& a, const G3D::Color4& b, float tolerance = DEFAULT_TOLERANCE,
                       bool checkAlpha = false) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance && (!checkAlpha || std::fabs(a.a - b.a) <= tolerance);
}

inline std::string describe(const G3D::Color4& c) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}

// Compares the back-buffer pixel (x, y) (origin top left) with expected
// (RGB only).
inline ::testing::AssertionResult pixelNear(G3D::RenderDevice* rd, int x, int y, const G3D::Color4& expected,
                                            float tolerance = DEFAULT_TOLERANCE) {
    G3D::Color4 got = rd->readPixel(x, y);
    if (colorsNear(got, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(got)
                                         << ", expected " << describe(expected) << " +- " << tolerance;
}
inline ::testing::AssertionResult pixelNear(G3D::RenderDevice* rd, int x, int y, const G3D::Color3& expected,
                                            float tolerance = DEFAULT_TOLERANCE) {
    return pixelNear(rd, x, y, G3D::Color4(expected, 1.0f), tolerance);
}

// The whole back buffer as an RGB image (row 0 at the top), for saving a
// picture of a failing test or comparing with a reference image.
inline G3D::GImage screenshot(G3D::RenderDevice* rd) {
    G3D::GImage im;
    rd->screenshotPic(im);
    return im;
}

// Fraction of pixels of a and b (same size) whose channels differ by more
// than tolerance (0..255); 1 when the sizes differ.
inline double imageDifference(const G3D::GImage& a, const G3D::GImage& b, int tolerance = 8) {
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels()) return 1.0;
    size_t n = size_t(a.width()) * a.height();
    if (n == 0) return 0.0;
    size_t bad = 0;
    int ch = a.channels();
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < ch; ++c) {
            if (std::abs(int(a.byte()[i * ch + c]) - int(b.byte()[i * ch + c])) > tolerance) {
                ++bad;
                break;
            }
        }
    }
    return double(bad) / double(n);
}

}  // namespace gltest
