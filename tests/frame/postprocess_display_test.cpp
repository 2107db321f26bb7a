// The post-processing pass on known frames (a window of the drawing-test
// harness, no application): black stays black, white stays white, a grey is
// brightened through the tone curve; the combiner path gives the curve
// without the brightening; the textures follow the viewport size.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "G3D/Draw.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "common/assertionrecorder.h"
#include "common/gltest.h"
#include "tonecurve.h"
#include "common/logcapture.h"
#include "vosk/postprocess.h"

using namespace G3D;
using namespace vosk;

namespace {

class PostProcessDrawing : public gltest::GLTest {
protected:
    // Left half white, right half grey g, a black band at the bottom.
    void drawFrame(float g) {
        rd()->push2D();
        Draw::fastRect2D(Rect2D::xywh(0, 0, 128, 192), rd(), Color3::white());
        Draw::fastRect2D(Rect2D::xywh(128, 0, 128, 192), rd(), Color3(g, g, g));
        Draw::fastRect2D(Rect2D::xywh(0, 192, 256, 64), rd(), Color3::black());
        rd()->pop2D();
    }
};

}  // namespace

TEST_F(PostProcessDrawing, GlslPathBrightensThroughTheCurveAndBlooms) {
    PostProcess::resetProgramState();
    PostProcess pp;
    if (PostProcess::mode() != PostProcess::MODE_GLSL) {
        GTEST_SKIP() << "No GLSL post-processing on this context";
    }
    EXPECT_EQ(0.75f, pp.dimFactor());
    drawFrame(0.4f);
    pp.render(rd());
    EXPECT_TRUE(gltest::pixelNear(rd(), 40, 60, Color3::white()));
    const float g = toneCurve(0.4f * 1.34f);
    EXPECT_TRUE(gltest::pixelNear(rd(), 230, 60, Color3(g, g, g), 0.03f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 230, 240, Color3::black()));
    // Beside the white half the bloom brightens the grey.
    const Color4 nearWhite = rd()->readPixel(132, 60);
    EXPECT_GT(nearWhite.r, g + 0.05f) << gltest::describe(nearWhite);
    EXPECT_EQ(0, rd()->stateStackDepth());

    // Off: nothing drawn, no dimming.
    pp.setEnabled(false);
    EXPECT_EQ(1.0f, pp.dimFactor());
    drawFrame(0.4f);
    pp.render(rd());
    EXPECT_TRUE(gltest::pixelNear(rd(), 230, 60, Color3(0.4f, 0.4f, 0.4f), 0.01f));
}

TEST_F(PostProcessDrawing, GlslPathFollowsTheToneCurveAtEveryLevel) {
    // One column per input level, each channel a different level, all below
    // the bloom threshold so that only the curve acts.
    const int levels = 222;
    auto input = [](int x) { return Color3(x / 255.0f, (levels - 1 - x) / 255.0f, (x / 2) / 255.0f); };
    PostProcess::resetProgramState();
    PostProcess pp;
    ASSERT_EQ(PostProcess::MODE_GLSL, PostProcess::mode());
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(0, 0, 256, 256), rd(), Color3::black());
    for (int x = 0; x < levels; ++x) Draw::fastRect2D(Rect2D::xywh(float(x), 0, 1, 128), rd(), input(x));
    rd()->pop2D();
    pp.render(rd());
    for (int x = 0; x < levels; ++x) {
        const Color3 c = input(x) * 1.34f;
        const Color3 expected(toneCurve(c.r), toneCurve(c.g), toneCurve(c.b));
        EXPECT_TRUE(gltest::pixelNear(rd(), x, 64, expected, 1.6f / 255.0f)) << "column " << x;
    }
}

TEST_F(PostProcessDrawing, TexturesFollowTheViewport) {
    PostProcess::resetProgramState();
    PostProcess pp;
    if (PostProcess::mode() != PostProcess::MODE_GLSL) {
        GTEST_SKIP() << "No GLSL post-processing on this context";
    }
    pp.render(rd());
    ASSERT_TRUE(pp.screenTexture().notNull());
    EXPECT_EQ(256, pp.screenTexture()->width());
    EXPECT_EQ(32, pp.bloomTexture(0)->width());
    const TextureRef first = pp.screenTexture();
    pp.render(rd());
    EXPECT_EQ(first.pointer(), pp.screenTexture().pointer());
    rd()->setViewport(Rect2D::xywh(0, 0, 100, 60));
    pp.render(rd());
    EXPECT_EQ(100, pp.screenTexture()->width());
    EXPECT_EQ(60, pp.screenTexture()->height());
    EXPECT_EQ(12, pp.bloomTexture(0)->width());
    EXPECT_EQ(7, pp.bloomTexture(0)->height());
    EXPECT_TRUE(pp.bloomTexture(1).isNull());
}

TEST_F(PostProcessDrawing, AnUnfilteredScreenCopyGivesTheFilteredPicture) {
    // Bright one-pixel stripes on a dark ground, not so many that the bloom
    // saturates: any lookup off a texel centre would mix them.
    auto drawStripes = [&] {
        rd()->push2D();
        Draw::fastRect2D(Rect2D::xywh(0, 0, 256, 256), rd(), Color3(0.1f, 0.05f, 0.0f));
        for (int x = 0; x < 256; x += 7) Draw::fastRect2D(Rect2D::xywh(float(x), 0, 1, 256), rd(), Color3(1, 0.95f, 0.9f));
        for (int y = 0; y < 256; y += 11) Draw::fastRect2D(Rect2D::xywh(0, float(y), 256, 1), rd(), Color3(0.5f, 0.3f, 0.6f));
        rd()->pop2D();
    };
    // Each pass's second frame, the first one's bloom carried over; with the
    // copy as made, and with it forced to bilinear filtering after the first
    // frame.
    auto secondFrame = [&](bool bilinear) {
        PostProcess::resetProgramState();
        PostProcess pp;
        drawStripes();
        pp.render(rd());
        EXPECT_EQ(Texture::NO_INTERPOLATION, pp.screenTexture()->settings().interpolateMode);
        if (bilinear) {
            glBindTexture(GL_TEXTURE_2D, pp.screenTexture()->openGLID());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        drawStripes();
        pp.render(rd());
        return gltest::screenshot(rd());
    };
    const GImage unfiltered = secondFrame(false);
    const GImage filtered = secondFrame(true);
    ASSERT_EQ(filtered.width(), unfiltered.width());
    EXPECT_EQ(0, std::memcmp(filtered.byte(), unfiltered.byte(), size_t(filtered.width()) * filtered.height() * 3));

    // Where the bloom map does not divide the screen, its lookups fall
    // between texels: the copy is filtered.
    PostProcess pp;
    rd()->setViewport(Rect2D::xywh(0, 0, 100, 60));
    pp.render(rd());
    EXPECT_EQ(Texture::BILINEAR_NO_MIPMAP, pp.screenTexture()->settings().interpolateMode);
}

TEST_F(PostProcessDrawing, CombinerPathAppliesTheCurveOnly) {
    if (!GLCaps::supports("GL_ATI_fragment_shader") || GLCaps::numTextureUnits() < 4) {
        GTEST_SKIP() << "No GL_ATI_fragment_shader with 4 texture units";
    }
    PostProcess::selectMode(PostProcess::MODE_COMBINERS);
    {
        PostProcess pp;
        EXPECT_EQ(PostProcess::MODE_COMBINERS, PostProcess::mode());
        EXPECT_EQ(0.75f, pp.dimFactor());
        drawFrame(0.4f);
        pp.render(rd());
        EXPECT_TRUE(gltest::pixelNear(rd(), 40, 60, Color3::white()));
        const float g = toneCurve(0.4f);
        EXPECT_TRUE(gltest::pixelNear(rd(), 230, 60, Color3(g, g, g), 0.03f));
        EXPECT_TRUE(gltest::pixelNear(rd(), 230, 240, Color3::black()));
        // No bloom on this path.
        EXPECT_TRUE(gltest::pixelNear(rd(), 132, 60, Color3(g, g, g), 0.03f));
    }
    PostProcess::resetProgramState();
}

TEST_F(PostProcessDrawing, ModeIsDetectedOnceAndKept) {
    // This context has GLSL and non-power-of-two textures: detection picks
    // the GLSL path.
    PostProcess::resetProgramState();
    { PostProcess first; }
    EXPECT_EQ(PostProcess::MODE_GLSL, PostProcess::mode());
    // Once a path is taken it is the program's: a later PostProcess keeps it,
    // even where a new detection would pick another path.
    PostProcess::resetProgramState();
    PostProcess::selectMode(PostProcess::MODE_OFF);
    { PostProcess chosen; }
    PostProcess later;
    EXPECT_EQ(PostProcess::MODE_OFF, PostProcess::mode());
    EXPECT_EQ(1.0f, later.dimFactor());
    PostProcess::resetProgramState();
}

TEST_F(PostProcessDrawing, ShaderThatDoesNotBuildSwitchesThePassOffForTheRun) {
    const std::string broken = "void main(void) { gl_FragColor = undeclared; }";
    const std::string working = "void main(void) { gl_FragColor = vec4(1.0); }";
    struct Case {
        const char* what;
        std::string bloom, composite;
        const char* logged;
    } cases[] = {
        {"bloom", broken, working, "Post-processing off: its bloom shader does not compile or link.\n"},
        {"composite", working, broken, "Post-processing off: its composite shader does not compile or link.\n"},
    };
    for (const Case& c : cases) {
        PostProcess::selectMode(PostProcess::MODE_GLSL);
        testsupport::LogCapture log;
        testsupport::AssertionRecorder compileErrors;
        EXPECT_FALSE(PostProcess::makeShaders(c.bloom, c.composite)) << c.what;
        // The platform layer logs the compiler's messages before it; the pass
        // adds one line.
        const std::string text = log.text();
        EXPECT_EQ(text.size() - std::strlen(c.logged), text.find(c.logged)) << text;
        EXPECT_EQ(text.find("Post-processing"), text.rfind("Post-processing")) << text;
        EXPECT_EQ(PostProcess::MODE_OFF, PostProcess::mode()) << c.what;

        // The run goes on without the pass: no dimming, the frame untouched.
        PostProcess pp;
        EXPECT_EQ(1.0f, pp.dimFactor()) << c.what;
        drawFrame(0.4f);
        pp.render(rd());
        EXPECT_TRUE(gltest::pixelNear(rd(), 230, 60, Color3(0.4f, 0.4f, 0.4f), 0.01f)) << c.what;
        EXPECT_EQ(PostProcess::MODE_OFF, PostProcess::mode()) << c.what;
    }
    PostProcess::resetProgramState();
}
