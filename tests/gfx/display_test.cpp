// Drawing tests of RenderDevice, Texture, GFont, Draw, GCamera and Sky:
// draw under Xvfb, read the pixels back.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "G3D/Box.h"
#include "G3D/Draw.h"
#include "G3D/GCamera.h"
#include "G3D/GFont.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/Shader.h"
#include "G3D/Texture.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/gltest.h"
#include "font_fixture.h"
#include "harness/scratch_folder.h"
#include "image_fixtures.h"

using namespace G3D;

namespace {

class Drawing : public gltest::GLTest {};

// Four slots, because some queries fill several values (GL_VIEWPORT, GL_POLYGON_MODE,
// GL_COLOR_WRITEMASK). Only the first value is returned.
GLint glInt(GLenum e) {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(e, v);
    return v[0];
}

// Sixteen slots, so a matrix query would not overrun the buffer. Only element 0 is returned.
float glFloat(GLenum e) {
    GLfloat v[16] = {0};
    glGetFloatv(e, v);
    return v[0];
}

bool glOn(GLenum e) { return glIsEnabled(e) == GL_TRUE; }

// Each channel is scaled to 0..255 with truncation. Clamp addressing with no interpolation means
// every sampled texel is exactly the fill colour.
TextureRef solidTexture(const Color3& c, int w = 4, int h = 4) {
    GImage im(w, h, 3);
    for (int i = 0; i < w * h; ++i) {
        im.byte()[3 * i + 0] = uint8(c.r * 255);
        im.byte()[3 * i + 1] = uint8(c.g * 255);
        im.byte()[3 * i + 2] = uint8(c.b * 255);
    }
    return Texture::fromGImage("solid", im, TextureFormat::RGB8, Texture::DIM_2D,
                               Texture::Settings(Texture::CLAMP, Texture::NO_INTERPOLATION));
}

// ---------------------------------------------------------------- push / pop

struct StateCase {
    const char* name;
    // Runs between the test's pushState and the pops, and may push more states of its own.
    std::function<void(RenderDevice*)> change;
    // True when GL shows the beginFrame default again.
    std::function<bool()> glIsDefault;
};

TEST_F(Drawing, PopStateRestoresEveryStateTheDrawingChanges) {
    TextureRef tex = solidTexture(Color3(1, 0, 0));
    // Each case pairs a change made through the device with a raw GL query of the same state. The
    // query therefore sees what the driver holds, not the device's cached copy.
    const std::vector<StateCase> cases = {
        {"depth write", [](RenderDevice* r) { r->setDepthWrite(false); },
         [] { return glInt(GL_DEPTH_WRITEMASK) == GL_TRUE; }},
        {"depth test", [](RenderDevice* r) { r->setDepthTest(RenderDevice::DEPTH_GREATER); },
         [] { return glOn(GL_DEPTH_TEST) && glInt(GL_DEPTH_FUNC) == GL_LEQUAL; }},
        {"colour write", [](RenderDevice* r) { r->setColorWrite(false); },
         [] { return glInt(GL_COLOR_WRITEMASK) == GL_TRUE; }},
        {"blending", [](RenderDevice* r) { r->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE); },
         [] { return !glOn(GL_BLEND); }},
        {"alpha test", [](RenderDevice* r) { r->setAlphaTest(RenderDevice::ALPHA_GREATER, 0.5); },
         [] { return !glOn(GL_ALPHA_TEST); }},
        {"cull face", [](RenderDevice* r) { r->setCullFace(RenderDevice::CULL_FRONT); },
         [] { return glOn(GL_CULL_FACE) && glInt(GL_CULL_FACE_MODE) == GL_BACK; }},
        {"render mode", [](RenderDevice* r) { r->setRenderMode(RenderDevice::RENDER_WIREFRAME); },
         [] { return glInt(GL_POLYGON_MODE) == GL_FILL; }},
        {"shade mode", [](RenderDevice* r) { r->setShadeMode(RenderDevice::SHADE_FLAT); },
         [] { return glInt(GL_SHADE_MODEL) == GL_SMOOTH; }},
        {"polygon offset", [](RenderDevice* r) { r->setPolygonOffset(-2); },
         [] { return !glOn(GL_POLYGON_OFFSET_FILL); }},
        {"lighting", [](RenderDevice* r) { r->enableLighting(); }, [] { return !glOn(GL_LIGHTING); }},
        {"light 3", [](RenderDevice* r) { r->setLight(3, GLight::directional(Vector3(0, 1, 0), Color3(1, 1, 1))); },
         [] { return !glOn(GL_LIGHT3); }},
        {"ambient", [](RenderDevice* r) { r->setAmbientLightColor(Color3(0.5f, 0.5f, 0.5f)); },
         [] {
             // Only red, green and blue are checked: the beginFrame ambient is black, so any
             // non-zero channel means the 0.5 grey survived the pop.
             float a[4];
             glGetFloatv(GL_LIGHT_MODEL_AMBIENT, a);
             return a[0] == 0 && a[1] == 0 && a[2] == 0;
         }},
        {"two-sided lighting", [](RenderDevice* r) { r->enableTwoSidedLighting(); },
         [] { return glInt(GL_LIGHT_MODEL_TWO_SIDE) == GL_FALSE && !glOn(GL_LIGHTING); }},
        {"colour", [](RenderDevice* r) { r->setColor(Color3(0.25f, 0.5f, 0.75f)); },
         [] {
             float c[4];
             glGetFloatv(GL_CURRENT_COLOR, c);
             return c[0] == 1 && c[1] == 1 && c[2] == 1 && c[3] == 1;
         }},
        {"specular and shininess", [](RenderDevice* r) { r->setSpecularCoefficient(0.5f); r->setShininess(500); },
         [] {
             // sh starts at -1, so a query that wrote nothing fails the check. Only the red
             // specular term is compared.
             float s[4], sh = -1;
             glGetMaterialfv(GL_FRONT, GL_SPECULAR, s);
             glGetMaterialfv(GL_FRONT, GL_SHININESS, &sh);
             return s[0] == 0 && sh == 0;
         }},
        {"texture unit 1", [&](RenderDevice* r) { r->setTexture(1, tex); },
         [] {
             // Unit 1 is selected only for the query and unit 0 is restored afterwards, because
             // the loop later expects unit 0 active at rest.
             glActiveTexture(GL_TEXTURE1);
             bool ok = !glOn(GL_TEXTURE_2D) && glInt(GL_TEXTURE_BINDING_2D) == 0;
             glActiveTexture(GL_TEXTURE0);
             return ok;
         }},
        {"raw sphere-map texgen on unit 1", [&](RenderDevice* r) {
             r->setTexture(1, tex);
             // Texture generation is switched on with plain GL calls, not through the device.
             // popState must still turn it off on unit 1.
             glActiveTexture(GL_TEXTURE1);
             glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
             glEnable(GL_TEXTURE_GEN_S);
             glEnable(GL_TEXTURE_GEN_T);
             // Unit 0 goes back before the device runs again, so its own idea of the active unit
             // holds.
             glActiveTexture(GL_TEXTURE0);
         },
         [] {
             glActiveTexture(GL_TEXTURE1);
             bool ok = !glOn(GL_TEXTURE_GEN_S) && !glOn(GL_TEXTURE_GEN_T);
             glActiveTexture(GL_TEXTURE0);
             return ok;
         }},
        {"texture matrix", [](RenderDevice* r) { r->setTextureMatrix(0, CoordinateFrame(Vector3(1, 2, 3))); },
         [] {
             float m[16];
             glActiveTexture(GL_TEXTURE0);
             glGetFloatv(GL_TEXTURE_MATRIX, m);
             // Elements 12..14 are the translation column of the column-major matrix, so all zero
             // means the (1, 2, 3) offset is gone.
             return m[12] == 0 && m[13] == 0 && m[14] == 0;
         }},
        {"combine mode", [](RenderDevice* r) { r->setTextureCombineMode(0, RenderDevice::TEX_REPLACE); },
         [] {
             GLint mode = 0;
             glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
             return mode == GL_MODULATE;
         }},
        {"line width and point size", [](RenderDevice* r) { r->setLineWidth(5); r->setPointSize(10); },
         [] { return glFloat(GL_LINE_WIDTH) == 1 && glFloat(GL_POINT_SIZE) == 1; }},
        {"viewport", [](RenderDevice* r) { r->setViewport(Rect2D::xywh(10, 10, 20, 20)); },
         [] {
             GLint v[4];
             glGetIntegerv(GL_VIEWPORT, v);
             return v[0] == 0 && v[1] == 0 && v[2] == gltest::WINDOW_WIDTH && v[3] == gltest::WINDOW_HEIGHT;
         }},
        {"object and camera matrices", [](RenderDevice* r) {
             r->setObjectToWorldMatrix(CoordinateFrame(Vector3(1, 2, 3)));
             r->setCameraToWorldMatrix(CoordinateFrame(Vector3(0, 0, 5)));
         },
         [] {
             float m[16];
             glGetFloatv(GL_MODELVIEW_MATRIX, m);
             // No translation and a unit x scale: neither the object nor the camera frame is left
             // in the modelview matrix.
             return m[12] == 0 && m[13] == 0 && m[14] == 0 && m[0] == 1;
         }},
        {"2-D mode", [](RenderDevice* r) { r->push2D(); },
         [] {
             float m[16];
             glGetFloatv(GL_PROJECTION_MATRIX, m);
             // An orthographic push2D projection would put a pixel-scale factor in m[0] and m[5];
             // after the pops both must be 1 again.
             return m[0] == 1 && m[5] == 1 && glOn(GL_DEPTH_TEST);
         }},
    };

    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh beginFrame, so a state that one case leaks cannot hide or
        // cause a failure in the next.
        rd()->beginFrame();
        // Stops at once if the default is not as described, since the check after the pop would
        // then prove nothing.
        ASSERT_TRUE(c.glIsDefault()) << "default before the push";
        rd()->pushState();
        c.change(rd());
        while (rd()->stateStackDepth() > 1) rd()->popState();
        rd()->popState();
        EXPECT_TRUE(c.glIsDefault()) << "not restored by popState";
        EXPECT_EQ(0, rd()->stateStackDepth());
        // At rest: unit 0 active, modelview matrix mode, no buffer bound.
        EXPECT_EQ(GL_TEXTURE0, glInt(GL_ACTIVE_TEXTURE));
        EXPECT_EQ(GL_MODELVIEW, glInt(GL_MATRIX_MODE));
        EXPECT_EQ(0, glInt(GL_ARRAY_BUFFER_BINDING));
    }
}

TEST_F(Drawing, PushesNestAndBeginFrameSetsTheDefaults) {
    // Shininess is clamped to 128, the largest specular exponent fixed-function GL accepts, so
    // 1000 reads back as 128.
    rd()->setShininess(1000);
    EXPECT_EQ(128.0f, rd()->shininess());
    rd()->pushState();
    rd()->setColor(Color3(1, 0, 0));
    rd()->pushState();
    rd()->setColor(Color3(0, 1, 0));
    // The inner pop brings back the red set between the two pushes, not the white from before the
    // first push.
    rd()->popState();
    EXPECT_EQ(Color4(1, 0, 0, 1), rd()->color());
    rd()->popState();
    // beginFrame resets every state listed below, including the shininess of 1000 set outside any
    // push, which drops to 0.
    rd()->beginFrame();
    EXPECT_EQ(RenderDevice::DEPTH_LEQUAL, rd()->depthTest());
    EXPECT_TRUE(rd()->depthWrite());
    EXPECT_EQ(RenderDevice::CULL_BACK, rd()->cullFace());
    EXPECT_FALSE(rd()->lighting());
    EXPECT_EQ(0.0f, rd()->shininess());
    EXPECT_EQ(Color4(1, 1, 1, 1), rd()->color());
    EXPECT_EQ(RenderDevice::ALPHA_ALWAYS_PASS, rd()->alphaTest());
    EXPECT_TRUE(rd()->getTexture(0).isNull());
}

TEST_F(Drawing, TwoSidedLightingNeverSwitchesLightingOn) {
    // Only the light-model two-side flag changes; lighting stays off both in the device and in GL.
    rd()->enableTwoSidedLighting();
    EXPECT_FALSE(rd()->lighting());
    EXPECT_FALSE(glOn(GL_LIGHTING));
}

// ---------------------------------------------------------------- 2-D mode

TEST_F(Drawing, Push2DPutsARectangleAtTheRightPixels) {
    // push2D puts the origin at the top left in pixels, so xywh(10, 20, 30, 40) fills x 10..39 and
    // y 20..59. pixelNear reads with the same origin.
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(10, 20, 30, 40), rd(), Color3(1, 0, 0));
    rd()->pop2D();
    // Inside, at the corners.
    EXPECT_TRUE(gltest::pixelNear(rd(), 10, 20, Color3(1, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 39, 59, Color3(1, 0, 0)));
    // Just outside each edge.
    EXPECT_TRUE(gltest::pixelNear(rd(), 9, 30, Color3(0, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 40, 30, Color3(0, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 20, 19, Color3(0, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 20, 60, Color3(0, 0, 0)));
}

TEST_F(Drawing, Push2DWithAViewportUsesItsTopLeftAsOrigin) {
    // Coordinates are relative to the viewport's top left: the 10 x 10 rectangle lands on x
    // 100..109 and y 50..59, and the window origin stays black.
    rd()->push2D(Rect2D::xywh(100, 50, 100, 100));
    Draw::fastRect2D(Rect2D::xywh(0, 0, 10, 10), rd(), Color3(0, 1, 0));
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 105, 55, Color3(0, 1, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 5, 5, Color3(0, 0, 0)));
}

TEST_F(Drawing, Rect2DMapsTheTextureUprightOnEveryUnit) {
    // Top half red, bottom half blue.
    GImage im(2, 2, 3);
    // Row 0 of the 2 x 2 image is red and row 1 is blue, three bytes per pixel.
    uint8 px[12] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    for (int i = 0; i < 12; ++i) im.byte()[i] = px[i];
    TextureRef t = Texture::fromGImage("halves", im, TextureFormat::RGB8, Texture::DIM_2D,
                                       Texture::Settings(Texture::CLAMP, Texture::NO_INTERPOLATION));
    rd()->push2D();
    // The texture is bound on unit 1, not unit 0, so rect2D must send texture coordinates to that
    // unit too. Red must show at the top (y 10) and blue at the bottom (y 90).
    rd()->setTexture(1, t);
    Draw::rect2D(Rect2D::xywh(0, 0, 100, 100), rd(), Color3(1, 1, 1));
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 50, 10, Color3(1, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 50, 90, Color3(0, 0, 1)));
}

// ---------------------------------------------------------------- lighting and textures

TEST_F(Drawing, ALitTexturedTriangleHasTheExpectedColours) {
    GCamera cam;
    // The default camera looks down -z, so from z = 5 it faces the triangle in the z = 0 plane.
    cam.setCoordinateFrame(CoordinateFrame(Vector3(0, 0, 5)));
    rd()->setProjectionAndCameraMatrix(cam);
    rd()->setTexture(0, solidTexture(Color3(1, 1, 0)));
    rd()->enableLighting();
    rd()->setAmbientLightColor(Color3(0.2f, 0.2f, 0.2f));
    // Light along +z: straight onto the triangle, which faces +z.
    rd()->setLight(0, GLight::directional(Vector3(0, 0, 1), Color3(0.5f, 0.5f, 0.5f), false));
    // An object-to-world matrix must not move the light.
    rd()->setObjectToWorldMatrix(CoordinateFrame(Matrix3::fromAxisAngle(Vector3(0, 1, 0), 0.0f), Vector3(0, 0, 0)));
    rd()->setColor(Color3(1, 1, 1));
    rd()->setNormal(Vector3(0, 0, 1));
    rd()->beginPrimitive(RenderDevice::TRIANGLES);
    // The corners (-2,-2), (2,-2) and (-2,2) cover the lower-left half of the square; the
    // upper-right region stays empty.
    rd()->setTexCoord(0, Vector2(0, 0));
    rd()->sendVertex(Vector3(-2, -2, 0));
    rd()->setTexCoord(0, Vector2(1, 0));
    rd()->sendVertex(Vector3(2, -2, 0));
    rd()->setTexCoord(0, Vector2(0, 1));
    rd()->sendVertex(Vector3(-2, 2, 0));
    rd()->endPrimitive();
    // (ambient 0.2 + diffuse 0.5) * texture yellow.
    EXPECT_TRUE(gltest::pixelNear(rd(), 110, 140, Color3(0.7f, 0.7f, 0)));
    // The triangle's far corner region is empty.
    EXPECT_TRUE(gltest::pixelNear(rd(), 200, 40, Color3(0, 0, 0)));
}

TEST_F(Drawing, LightsStayInWorldSpaceWhenTheCameraTurns) {
    // Camera looking down -x from +x; the light comes from +x (towards the camera).
    GCamera cam;
    CoordinateFrame f(Vector3(5, 0, 0));
    f.lookAt(Vector3(0, 0, 0));
    cam.setCoordinateFrame(f);
    // The light is set before the camera matrix. It must keep its world direction (+x, facing the
    // quad's normal) and not be carried along by the camera's turn.
    rd()->setLight(0, GLight::directional(Vector3(1, 0, 0), Color3(1, 1, 1), false));
    rd()->setProjectionAndCameraMatrix(cam);
    rd()->enableLighting();
    // Culling is off, so the quad's winding as seen from +x does not matter.
    rd()->setCullFace(RenderDevice::CULL_NONE);
    rd()->setColor(Color3(1, 1, 1));
    rd()->setNormal(Vector3(1, 0, 0));
    rd()->beginPrimitive(RenderDevice::QUADS);
    rd()->sendVertex(Vector3(0, -1, -1));
    rd()->sendVertex(Vector3(0, -1, 1));
    rd()->sendVertex(Vector3(0, 1, 1));
    rd()->sendVertex(Vector3(0, 1, -1));
    rd()->endPrimitive();
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 128, Color3(1, 1, 1)));
}

TEST_F(Drawing, AlphaTestCutsAndBlendingMixes) {
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(0, 0, 200, 100), rd(), Color3(0, 0, 1));
    // Alpha 0.4 fails the greater-than-0.5 test and the blue stays; alpha 0.6 passes. Blending is
    // still off, so the passing red replaces the blue outright.
    rd()->setAlphaTest(RenderDevice::ALPHA_GREATER, 0.5);
    Draw::fastRect2D(Rect2D::xywh(0, 0, 50, 50), rd(), Color4(1, 0, 0, 0.4f));
    Draw::fastRect2D(Rect2D::xywh(50, 0, 50, 50), rd(), Color4(1, 0, 0, 0.6f));
    // The alpha test is reset first, otherwise the 0.25-alpha rectangle below would be cut rather
    // than blended.
    rd()->setAlphaTest(RenderDevice::ALPHA_ALWAYS_PASS, 0);
    rd()->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
    // 0.25 * red + 0.75 * blue gives (0.25, 0, 0.75).
    Draw::fastRect2D(Rect2D::xywh(100, 0, 50, 50), rd(), Color4(1, 0, 0, 0.25f));
    // One-plus-one adds green to the blue background, giving cyan.
    rd()->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ONE);
    Draw::fastRect2D(Rect2D::xywh(150, 0, 50, 50), rd(), Color4(0, 1, 0, 1));
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 25, 25, Color3(0, 0, 1)));        // cut
    EXPECT_TRUE(gltest::pixelNear(rd(), 75, 25, Color3(1, 0, 0)));        // passes, no blend
    EXPECT_TRUE(gltest::pixelNear(rd(), 125, 25, Color3(0.25f, 0, 0.75f)));  // blended
    EXPECT_TRUE(gltest::pixelNear(rd(), 175, 25, Color3(0, 1, 1)));       // added
}

TEST_F(Drawing, ATextureFromEachImageFormatDrawsItsColours) {
    // Each image: left column red, right column green, 2 x 1 pixels.
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
    };
    coretest::Bytes rgb = {255, 0, 0, 0, 255, 0};
    coretest::PNGParams png;
    png.width = 2;
    png.height = 1;
    png.colorType = 2;
    png.rows = rgb;
    coretest::TGAParams tga;
    tga.width = 2;
    tga.height = 1;
    // TGA stores pixels as blue, green, red, so these bytes are still red then green.
    tga.payload = {0, 0, 255, 0, 255, 0};  // BGR
    coretest::ICOEntry ico;
    ico.width = 2;
    ico.height = 1;
    // The ICO entry holds the same PNG, so each format decodes to the same two pixels.
    ico.payload = coretest::makePNG(png);
    std::vector<Case> cases = {
        {"fmt.png", coretest::makePNG(png)},
        {"fmt.jpg", coretest::makeJPEG(2, 1, 3, rgb, 100)},
        {"fmt.tga", coretest::makeTGA(tga)},
        {"fmt.ico", coretest::makeICO({ico})},
    };
    const std::string folder = harness::makeScratchFolder("gfx_formats");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = folder + "/" + c.file;
        testsupport::writeFile(file, c.bytes);
        TextureRef t = Texture::fromFile(file, TextureFormat::AUTO, Texture::CLAMP, Texture::NO_INTERPOLATION);
        ASSERT_TRUE(t.notNull());
        EXPECT_EQ(2, t->width());
        EXPECT_NE(0u, t->openGLID());
        // Cleared for each format, so pixels left by an earlier file cannot pass the check.
        rd()->clear();
        rd()->push2D();
        rd()->setTexture(0, t);
        // The two texels each cover half of the 100-pixel width. Sampling at x 10 and x 90 stays
        // clear of the seam.
        Draw::rect2D(Rect2D::xywh(0, 0, 100, 50), rd());
        rd()->pop2D();
        // JPEG blurs colours a little.
        EXPECT_TRUE(gltest::pixelNear(rd(), 10, 25, Color3(1, 0, 0), 0.15f));
        EXPECT_TRUE(gltest::pixelNear(rd(), 90, 25, Color3(0, 1, 0), 0.15f));
    }
}

TEST_F(Drawing, BrightenedTextureIsClampedAt255) {
    GImage im(1, 1, 3);
    im.byte()[0] = 100;
    im.byte()[1] = 200;
    im.byte()[2] = 0;
    const std::string file = harness::makeScratchFolder("gfx_bright") + "/bright.png";
    im.save(file);
    TextureRef t = Texture::fromFile(file, TextureFormat::AUTO, Texture::CLAMP,
                                     Texture::NO_INTERPOLATION, Texture::DIM_2D, 2.0);
    rd()->push2D();
    rd()->setTexture(0, t);
    Draw::rect2D(Rect2D::xywh(0, 0, 10, 10), rd());
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 5, 5, Color3(200 / 255.0f, 1, 0), 0.01f));
}

TEST_F(Drawing, AScreenCopyDrawsBackUpright) {
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(0, 0, 64, 32), rd(), Color3(1, 0, 0));
    Draw::fastRect2D(Rect2D::xywh(0, 32, 64, 32), rd(), Color3(0, 0, 1));
    TextureRef copy = Texture::createEmpty("Copied Screen Image", 64, 64, TextureFormat::RGB8,
                                           Texture::DIM_2D_NPOT, Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP);
    // GL reads the screen bottom row first, so the copy is flagged invertY. rect2D must flip it
    // back, which puts the red top half at y 110 of the copy drawn at (100, 100).
    copy->copyFromScreen(Rect2D::xywh(0, 0, 64, 64));
    EXPECT_TRUE(copy->invertY());
    rd()->setTexture(0, copy);
    Draw::rect2D(Rect2D::xywh(100, 100, 64, 64), rd());
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 130, 110, Color3(1, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 130, 155, Color3(0, 0, 1)));
}

TEST_F(Drawing, MipMapsAreTheOnesTheDriverMakes) {
    struct Case {
        int width, height, channels;
    };
    // Power-of-two sizes get their levels from the layer; the others from
    // the driver; either way they equal the driver's own.
    const Case cases[] = {{64, 64, 3}, {32, 8, 4}, {4, 64, 3}, {16, 16, 1}, {12, 10, 3}};
    // A fixed seed makes every run fill the images with the same bytes. The upper bits of each
    // step are the ones used.
    unsigned seed = 7;
    for (const Case& c : cases) {
        GImage im(c.width, c.height, c.channels);
        for (int i = 0; i < c.width * c.height * c.channels; ++i) {
            seed = seed * 1103515245u + 12345u;
            im.byte()[i] = uint8(seed >> 16);
        }
        const TextureRef t = Texture::fromGImage("mips", im, TextureFormat::AUTO, Texture::DIM_2D,
                                                 Texture::Settings(Texture::TILE, Texture::TRILINEAR_MIPMAP));
        const GLenum format = c.channels == 1 ? GL_LUMINANCE : (c.channels == 3 ? GL_RGB : GL_RGBA);
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        // GImage rows are tightly packed, so an alignment of 1 reads and writes them as stored.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The reference is built by plain GL with the same internal format as the tested texture
        // and gets its levels from glGenerateMipmap.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(t->format()->openGLFormat), c.width, c.height, 0, format,
                     GL_UNSIGNED_BYTE, im.byte());
        glGenerateMipmap(GL_TEXTURE_2D);
        int levels = 0;
        // Each step halves both sides with integer division and never goes below 1. For example 12
        // x 10 goes 12x10, 6x5, 3x2, 1x1: four levels, matching 1 + floor(log2 12) = 4.
        for (int w = c.width, h = c.height, level = 0;; ++level, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
            // Read back as RGBA whatever the channel count, so both buffers are always w * h * 4
            // bytes.
            std::vector<uint8> mine(size_t(w) * h * 4), theirs(size_t(w) * h * 4);
            glBindTexture(GL_TEXTURE_2D, t->openGLID());
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, mine.data());
            glBindTexture(GL_TEXTURE_2D, reference);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
            EXPECT_TRUE(mine == theirs) << c.width << " x " << c.height << " x " << c.channels << ", level " << level;
            ++levels;
            if (w == 1 && h == 1) break;
        }
        // For 32 x 8 the width reaches 1 after five halvings while the height stays at 1, giving
        // six levels = 1 + log2 32.
        EXPECT_EQ(levels, 1 + int(std::log2(std::max(c.width, c.height))));
        glDeleteTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(Drawing, CubeMapTextureBindsAsACube) {
    GImage im(4, 4, 3);
    // A single 4 x 4 image is given for a cube map; the test only checks the target and binding.
    TextureRef cube = Texture::fromGImage("cube", im, TextureFormat::AUTO, Texture::DIM_CUBE_MAP);
    EXPECT_EQ(Texture::DIM_CUBE_MAP, cube->dimension());
    EXPECT_EQ(unsigned(GL_TEXTURE_CUBE_MAP), cube->openGLTextureTarget());
    rd()->setTexture(2, cube);
    glActiveTexture(GL_TEXTURE2);
    // Binding a cube map on unit 2 enables the cube-map target there and leaves the 2-D target
    // off.
    EXPECT_TRUE(glOn(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(glOn(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    // A null texture unbinds the unit, and getTexture then reports null.
    rd()->setTexture(2, nullptr);
    EXPECT_TRUE(rd()->getTexture(2).isNull());
}

// ---------------------------------------------------------------- shaders

TEST_F(Drawing, ShaderWithFixedVertexStageAndIgnoredArguments) {
    if (!GLCaps::supports("GL_ARB_shader_objects")) GTEST_SKIP() << "no GLSL";
    // An empty vertex source leaves the vertex stage to fixed function. The fragment colour is
    // (tint, 0.5, 1).
    ShaderRef s = Shader::fromStrings("", "uniform vec2 tint; void main(void) { gl_FragColor = vec4(tint, 0.5, 1.0); }");
    ASSERT_TRUE(s->ok()) << s->messages();
    s->args.set("tint", Vector2(1, 0));
    // Arguments the program does not declare are accepted without an error.
    s->args.set("notDeclared", 3.0f);
    rd()->push2D();
    rd()->setShader(s);
    Draw::fastRect2D(Rect2D::xywh(0, 0, 20, 20), rd());
    // After the shader is removed, the next rectangle draws with its own colour through fixed
    // function.
    rd()->setShader(nullptr);
    Draw::fastRect2D(Rect2D::xywh(20, 0, 20, 20), rd(), Color3(0, 1, 0));
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 10, 10, Color3(1, 0, 0.5f)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 30, 10, Color3(0, 1, 0)));
}

TEST_F(Drawing, ShaderSamplersReadScreenCopiesUpright) {
    if (!GLCaps::supports("GL_ARB_shader_objects")) GTEST_SKIP() << "no GLSL";
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(0, 0, 64, 32), rd(), Color3(1, 0, 0));
    Draw::fastRect2D(Rect2D::xywh(0, 32, 64, 32), rd(), Color3(0, 0, 1));
    TextureRef copy = Texture::createEmpty("copy", 64, 64, TextureFormat::RGB8, Texture::DIM_2D_NPOT,
                                           Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP);
    copy->copyFromScreen(Rect2D::xywh(0, 0, 64, 64));
    ShaderRef s = Shader::fromStrings(
        "", "uniform sampler2D screenImage; void main(void) { gl_FragColor = texture2D(screenImage, gl_TexCoord[0].xy); }");
    ASSERT_TRUE(s->ok()) << s->messages();
    s->args.set("screenImage", copy);
    rd()->setShader(s);
    Draw::rect2D(Rect2D::xywh(100, 100, 64, 64), rd());
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 130, 110, Color3(1, 0, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 130, 155, Color3(0, 0, 1)));
}

TEST_F(Drawing, BrokenShaderReportsNotOkAndBindsAsFixedFunction) {
    // The recorder captures assertion failures, so the compile error is counted instead of
    // stopping the test.
    testsupport::AssertionRecorder rec;
    ShaderRef s = Shader::fromStrings("vs", "", "broken", "void main(void) { this is not glsl }");
    EXPECT_FALSE(s->ok());
    ASSERT_EQ(1u, rec.failures.size());
    // The message names the shader by the third argument, "broken".
    EXPECT_NE(std::string::npos, rec.failures[0].message.find("broken"));
    rd()->setShader(s);
    // A shader that failed to build binds as program 0, leaving drawing to fixed function.
    EXPECT_EQ(0, glInt(GL_CURRENT_PROGRAM));
}

// ---------------------------------------------------------------- vertex arrays

TEST_F(Drawing, IndexedTrianglesFromVARs) {
    VARAreaRef area = VARArea::create(1024, VARArea::WRITE_ONCE);
    Array<Vector3> v;
    // In top-left 2-D coordinates the triangle fills the part of the square above the line x + y =
    // 70. That puts (20, 20) inside and (55, 55) outside.
    v.append(Vector3(10, 10, 0), Vector3(60, 10, 0), Vector3(10, 60, 0));
    VAR vertices(v, area);
    Array<int> idx;
    idx.append(0, 2, 1);
    rd()->push2D();
    rd()->setColor(Color3(1, 1, 0));
    rd()->beginIndexedPrimitives();
    rd()->setVertexArray(vertices);
    rd()->sendIndices(RenderDevice::TRIANGLES, idx);
    rd()->endIndexedPrimitives();
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 20, 20, Color3(1, 1, 0)));
    EXPECT_TRUE(gltest::pixelNear(rd(), 55, 55, Color3(0, 0, 0)));
    // Ending indexed primitives unbinds the buffer and turns the vertex-array client state off
    // again.
    EXPECT_EQ(0, glInt(GL_ARRAY_BUFFER_BINDING));
    EXPECT_FALSE(glOn(GL_VERTEX_ARRAY));

    // An index past the vertex array is an assertion and draws nothing.
    testsupport::AssertionRecorder rec;
    Array<int> bad;
    // Index 3 equals the vertex count of 3, one past the last vertex.
    bad.append(0, 2, 3);
    rd()->clear();
    rd()->push2D();
    rd()->beginIndexedPrimitives();
    rd()->setVertexArray(vertices);
    rd()->sendIndices(RenderDevice::TRIANGLES, bad);
    rd()->endIndexedPrimitives();
    rd()->pop2D();
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("Index outside the vertex array", rec.failures[0].message);
    // The screen was cleared before the bad draw, so black here shows that no part of the triangle
    // was drawn.
    EXPECT_TRUE(gltest::pixelNear(rd(), 20, 20, Color3(0, 0, 0)));
}

// ---------------------------------------------------------------- fonts

TEST_F(Drawing, FontDrawsTextWhereExpectedAndReturnsItsExtent) {
    std::vector<uint8_t> bytes = gfxtest::makeTestFont();
    GFontRef font = GFont::fromMemory("test.fnt", bytes.data(), bytes.size());
    rd()->push2D();
    // size 16 = twice the cell: "HiW" is (6 + 4 + 8) * 2 = 36 pixels wide.
    Vector2 extent = font->draw2D(rd(), "HiW", Vector2(20, 30), 16, Color3(1, 1, 1));
    Vector2 right = font->draw2D(rd(), "H", Vector2(200, 100), 16, Color3(0, 1, 0), Color4::clear(),
                                 GFont::XALIGN_RIGHT, GFont::YALIGN_BOTTOM);
    rd()->pop2D();
    EXPECT_FLOAT_EQ(36, extent.x);
    EXPECT_FLOAT_EQ(16, extent.y);
    EXPECT_FLOAT_EQ(12, right.x);
    // 'H' covers x 20..31, 'i' 32..39, 'W' 40..55; rows 30..45.
    EXPECT_TRUE(gltest::pixelNear(rd(), 21, 31, Color3(1, 1, 1), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 35, 40, Color3(1, 1, 1), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 54, 44, Color3(1, 1, 1), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 20, 50, Color3(0, 0, 0), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 60, 35, Color3(0, 0, 0), 0.1f));
    // Right/bottom aligned: the glyph ends at (200, 100).
    EXPECT_TRUE(gltest::pixelNear(rd(), 195, 95, Color3(0, 1, 0), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 195, 102, Color3(0, 0, 0), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 186, 95, Color3(0, 0, 0), 0.1f));
}

TEST_F(Drawing, FontOutlineIsDrawnOnlyWhenItsAlphaIsAboveZero) {
    std::vector<uint8_t> bytes = gfxtest::makeTestFont();
    GFontRef font = GFont::fromMemory("test.fnt", bytes.data(), bytes.size());
    rd()->push2D();
    // With outline alpha 1, a red border is drawn one pixel outside the glyph, at x 19.
    font->draw2D(rd(), "H", Vector2(20, 20), 16, Color3(1, 1, 1), Color4(1, 0, 0, 1));
    // With outline alpha 0, no outline is drawn, so x 79 stays black.
    font->draw2D(rd(), "H", Vector2(80, 20), 16, Color3(1, 1, 1), Color4(1, 0, 0, 0));
    rd()->pop2D();
    EXPECT_TRUE(gltest::pixelNear(rd(), 19, 25, Color3(1, 0, 0), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 25, 25, Color3(1, 1, 1), 0.1f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 79, 25, Color3(0, 0, 0), 0.1f));
}

// ---------------------------------------------------------------- cameras

TEST_F(Drawing, ClipPlanesCullABoxOutsideTheViewAndKeepOneInside) {
    GCamera cam;
    // From z = 10 looking down -z, the unit box at the origin is in view.
    cam.setCoordinateFrame(CoordinateFrame(Vector3(0, 0, 10)));
    Array<Plane> planes;
    Rect2D vp = rd()->getViewport();
    // Six planes in all: left, right, top, bottom, near and far.
    cam.getClipPlanes(vp, planes);
    ASSERT_EQ(6, planes.size());
    EXPECT_FALSE(Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)).culledBy(planes));
    // z 11..12 lies behind the camera.
    EXPECT_TRUE(Box(Vector3(-1, -1, 11), Vector3(1, 1, 12)).culledBy(planes));    // behind
    EXPECT_TRUE(Box(Vector3(50, -1, -1), Vector3(52, 1, 1)).culledBy(planes));    // right
    EXPECT_TRUE(Box(Vector3(-1, 30, -1), Vector3(1, 32, 1)).culledBy(planes));    // above
    // z -600..-700 is more than 600 units ahead, past the camera's far plane.
    EXPECT_TRUE(Box(Vector3(-1, -1, -700), Vector3(1, 1, -600)).culledBy(planes));  // past far

    // What is kept is what GL draws: a box drawn at the kept place is visible.
    rd()->setProjectionAndCameraMatrix(cam);
    Draw::box(Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), rd(), Color3(1, 0, 0), Color4::clear());
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 128, Color3(1, 0, 0)));
}

TEST_F(Drawing, StatisticsCountRequestsAndRealChanges) {
    rd()->setColor(Color3(1, 0, 0));
    // The repeated setColor is requested but changes nothing in GL. The requested-change count
    // therefore grows faster than the count of real GL changes.
    rd()->setColor(Color3(1, 0, 0));
    rd()->pushState();
    rd()->popState();
    rd()->push2D();
    Draw::fastRect2D(Rect2D::xywh(0, 0, 5, 5), rd());
    rd()->pop2D();
    // The counters are read after endFrame, which closes the frame they describe.
    rd()->endFrame();
    EXPECT_GE(rd()->getNumMinorStateChanges(), 3);
    EXPECT_LT(rd()->getNumMinorOpenGLStateChanges(), rd()->getNumMinorStateChanges());
    // Two pushes: the explicit pushState and the one push2D makes.
    EXPECT_EQ(2, rd()->getNumPushStateCalls());
    // The single rectangle is sent as two triangles.
    EXPECT_EQ(2, rd()->getTrianglesPerFrame());
}

}  // namespace

namespace {

TEST(Contexts, ObjectsOfAClosedContextAreReleasedWithoutTouchingTheNextOne) {
    TextureRef old;
    {
        gltest::Window first(64, 64);
        if (!first.ok()) FAIL() << first.error();
        // The texture reference outlives the first window's context, which ends with the scope.
        old = solidTexture(Color3(1, 0, 0));
        ASSERT_NE(0u, old->openGLID());
    }
    EXPECT_FALSE(GLCaps::hasContext());
    gltest::Window second(64, 64);
    ASSERT_TRUE(second.ok());
    TextureRef fresh = solidTexture(Color3(0, 1, 0));
    // GL names restart in the new context, so the old name may be in use.
    unsigned int id = fresh->openGLID();
    old = nullptr;
    EXPECT_EQ(GL_TRUE, glIsTexture(id));
}

}  // namespace
