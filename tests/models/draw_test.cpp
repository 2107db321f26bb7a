// Drawing posed articulated models with the fixed-function passes, under
// Xvfb: each test draws a quad that fills the middle of the window and reads
// the pixel at the centre back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "../common/gltest.h"
#include "common/quadmodel.h"
#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Matrix3.h"
#include "G3D/g3dmath.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/articulatedmodel_pose.h"

using namespace G3D;

namespace {

const int CX = gltest::WINDOW_WIDTH / 2;
const int CY = gltest::WINDOW_HEIGHT / 2;

using testsupport::blackMaterial;
using testsupport::frontLight;
using testsupport::quadModel;

// One two-sided list of two quads one behind the other: the near one
// (z = 0.5) faces the camera on +z, the far one (z = -0.5) faces away, so
// the camera sees a front face over a back face.
ArticulatedModelRef nearAndFarQuads(const SuperShader::Material& material) {
    return testsupport::quadsModel(material, true, {{0.5f, false}, {-0.5f, true}});
}

class ModelDrawing : public gltest::GLTest {
protected:
    void SetUp() override {
        gltest::GLTest::SetUp();
        if (HasFatalFailure()) return;
        GCamera camera;
        camera.setCoordinateFrame(CoordinateFrame(Vector3(0, 0, 4)));
        rd()->setProjectionAndCameraMatrix(camera);
    }

    // Poses model at the origin and draws every posed model non-shadowed.
    void draw(const ArticulatedModelRef& model, const LightingRef& lighting) {
        Array<PosedModelRef> posed;
        model->pose(posed);
        ASSERT_EQ(posed.size(), 1);
        posed[0]->renderNonShadowed(rd(), lighting);
    }

    void clearTo(const Color3& c) {
        rd()->setColorClearValue(Color4(c, 1));
        rd()->clear();
    }
};

}  // namespace

TEST_F(ModelDrawing, EmissionAloneIsDrawnUnlit) {
    SuperShader::Material m = blackMaterial();
    m.emit = Color3(0, 0.5f, 0);
    draw(quadModel(m), frontLight());
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0.5f, 0)));
    // Outside the quad nothing is drawn.
    EXPECT_TRUE(gltest::pixelNear(rd(), 2, 2, Color3(0, 0, 0)));
}

TEST_F(ModelDrawing, DiffuseIsLitByTheLightsAndTheAmbient) {
    SuperShader::Material m = blackMaterial();
    m.diffuse = Color3(1, 1, 1);
    LightingRef lighting = frontLight(Color3(0.5f, 0, 0));
    lighting->ambientTop = Color3(0, 0.25f, 0);
    lighting->ambientBottom = Color3(0, 0.25f, 0);
    draw(quadModel(m), lighting);
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.5f, 0.25f, 0)));
}

TEST_F(ModelDrawing, EmissionAndDiffusePassesAdd) {
    SuperShader::Material m = blackMaterial();
    m.emit = Color3(0, 0, 0.5f);
    m.diffuse = Color3(0.5f, 0, 0);
    draw(quadModel(m), frontLight());
    // The lit pass over the same triangles passes the depth test and adds.
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.5f, 0, 0.5f)));
}

TEST_F(ModelDrawing, SpecularAddsAHighlight) {
    SuperShader::Material m = blackMaterial();
    m.specular = Color3(1, 1, 1);
    m.specularExponent = Color3(10, 10, 10);
    draw(quadModel(m), frontLight(Color3(0.6f, 0.6f, 0.6f)));
    // Light and viewer both along +z: the half vector is the normal.
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.6f, 0.6f, 0.6f), 0.05f));
}

TEST_F(ModelDrawing, EmitDiffuseAndSpecularTogether) {
    SuperShader::Material m;
    m.emit = Color3(0.25f, 0, 0);
    m.diffuse = Color3(0, 0.5f, 0);
    m.specular = Color3(0, 0, 0.25f);
    m.specularExponent = Color3(10, 10, 10);
    draw(quadModel(m), frontLight());
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.25f, 0.5f, 0.25f), 0.05f));
}

TEST_F(ModelDrawing, TransparentListFiltersWhatIsBehind) {
    clearTo(Color3(1, 0.5f, 1));
    SuperShader::Material m = blackMaterial();
    m.transmit = Color3(0.5f, 0.5f, 0.5f);
    draw(quadModel(m), frontLight());
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.5f, 0.25f, 0.5f)));
}

TEST_F(ModelDrawing, TransparentListAddsItsLitTerms) {
    clearTo(Color3(0.5f, 0.5f, 0.5f));
    SuperShader::Material m = blackMaterial();
    m.transmit = Color3(0.5f, 0.5f, 0.5f);
    m.emit = Color3(0.25f, 0, 0);
    draw(quadModel(m, true), frontLight());
    // Two-sided: the first pass draws back faces only, which this quad does
    // not show; the second filters (0.5 x 0.5) and adds the emission.
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.5f, 0.25f, 0.25f)));
}

TEST_F(ModelDrawing, TwoSidedTransparentListDrawsBackFacesBeforeFrontFaces) {
    clearTo(Color3(0.5f, 0.5f, 0.5f));
    SuperShader::Material m = blackMaterial();
    m.transmit = Color3(0.5f, 0.5f, 0.5f);
    m.emit = Color3(0.25f, 0, 0);
    draw(nearAndFarQuads(m), frontLight());
    // Back faces first: the far quad filters the background and adds its
    // emission, then the near quad does the same over it:
    // (0.5 x 0.5 + 0.25) x 0.5 + 0.25 = 0.5 in red, 0.125 in green and blue.
    // Front faces first, the near quad's depth would hide the far one,
    // giving (0.5, 0.25, 0.25).
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.5f, 0.125f, 0.125f)));
}

TEST_F(ModelDrawing, DepthOnlyPassWritesDepthAndLeavesTheColour) {
    SuperShader::Material opaque = blackMaterial();
    opaque.emit = Color3(1, 0, 0);
    SuperShader::Material transparent = opaque;
    transparent.transmit = Color3(0.5f, 0.5f, 0.5f);
    const struct {
        const char* what;
        ArticulatedModelRef model;
    } cases[] = {
        {"opaque", quadModel(opaque)},
        {"two-sided transparent", nearAndFarQuads(transparent)},
    };
    for (const auto& c : cases) {
        clearTo(Color3(0, 0, 1));
        rd()->setColorWrite(false);
        draw(c.model, frontLight());
        rd()->setColorWrite(true);
        EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 1))) << c.what << ": colour untouched";
        float depth = 1;
        glReadPixels(CX, CY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_LT(depth, 0.99f) << c.what << ": depth written";
    }
}

TEST_F(ModelDrawing, AllBlackMaterialStillCoversTheBackground) {
    clearTo(Color3(1, 1, 1));
    draw(quadModel(blackMaterial()), frontLight());
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 0)));
}

TEST_F(ModelDrawing, ReflectionUsesTheEnvironmentMap) {
    GImage white(4, 4, 3);
    for (int i = 0; i < white.sizeInBytes(); ++i) white.byte()[i] = 255;
    LightingRef lighting = frontLight();
    lighting->environmentMap = Texture::fromGImage("white cube", white, TextureFormat::AUTO,
                                                   Texture::DIM_CUBE_MAP);
    lighting->environmentMapColor = Color3(0, 0, 0.5f);
    SuperShader::Material m = blackMaterial();
    m.reflect = Color3(1, 1, 1);
    draw(quadModel(m), lighting);
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 0.5f)));
}

TEST_F(ModelDrawing, DrawingLeavesTheDeviceStateAsItFoundIt) {
    SuperShader::Material m;
    m.emit = Color3(0.1f, 0.1f, 0.1f);
    m.transmit = Color3(0.2f, 0.2f, 0.2f);
    const int depth = rd()->stateStackDepth();
    draw(quadModel(m, true), frontLight());
    draw(quadModel(SuperShader::Material()), frontLight());
    EXPECT_EQ(rd()->stateStackDepth(), depth);
    RenderDevice::BlendFunc src, dst;
    RenderDevice::BlendEq eq;
    rd()->getBlendFunc(src, dst, eq);
    EXPECT_EQ(src, RenderDevice::BLEND_ONE);
    EXPECT_EQ(dst, RenderDevice::BLEND_ZERO);
    EXPECT_TRUE(rd()->depthWrite());
    EXPECT_FALSE(rd()->lighting());
    EXPECT_EQ(rd()->cullFace(), RenderDevice::CULL_BACK);
    EXPECT_TRUE(rd()->getTexture(0).isNull());
    EXPECT_EQ(rd()->getObjectToWorldMatrix(), CoordinateFrame());
}

TEST_F(ModelDrawing, PlainRenderAndWireframeUseTheDiffuse) {
    SuperShader::Material m = blackMaterial();
    m.diffuse = Color3(0, 0.5f, 0.5f);
    Array<PosedModelRef> posed;
    quadModel(m)->pose(posed);
    posed[0]->render(rd());  // lighting off: the colour as is
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0.5f, 0.5f)));

    clearTo(Color3(0, 0, 0));
    rd()->setRenderMode(RenderDevice::RENDER_WIREFRAME);
    posed[0]->render(rd());
    rd()->setRenderMode(RenderDevice::RENDER_SOLID);
    // The diagonal edge passes through the centre; the inside stays empty.
    int lit = 0;
    for (int y = CY - 2; y <= CY + 2; ++y) {
        for (int x = CX - 2; x <= CX + 2; ++x) {
            if (rd()->readPixel(x, y).g > 0.25f) ++lit;
        }
    }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, 10);
    EXPECT_TRUE(gltest::pixelNear(rd(), CX + 20, CY - 5, Color3(0, 0, 0)));
}

TEST_F(ModelDrawing, OnlyTheFirstSevenLightsAreUsed) {
    SuperShader::Material m = blackMaterial();
    m.diffuse = Color3(1, 1, 1);
    LightingRef lighting = frontLight(Color3(0, 0.25f, 0));
    for (int i = 1; i < 7; ++i) lighting->lightArray.append(GLight::directional(Vector3(0, 0, 1), Color3::black()));
    // The eighth light would turn the quad red.
    lighting->lightArray.append(GLight::directional(Vector3(0, 0, 1), Color3(1, 0, 0)));
    draw(quadModel(m), lighting);
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0.25f, 0)));
}

TEST_F(ModelDrawing, AmbientFromBelowLightsDownwardFaces) {
    // A quad facing down (-y), seen from below.
    GCamera camera;
    camera.setCoordinateFrame(CoordinateFrame(Vector3(0, -4, 0)));
    camera.lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1));
    rd()->setProjectionAndCameraMatrix(camera);
    SuperShader::Material m = blackMaterial();
    m.diffuse = Color3(1, 1, 1);
    ArticulatedModelRef model = quadModel(m);
    model->partArray[0].cframe = CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitX(), float(G3D::pi() / 2)),
                                                 Vector3::zero());
    LightingRef lighting = Lighting::create();
    lighting->ambientTop = Color3(0.25f, 0, 0);
    lighting->ambientBottom = Color3(0.25f, 0.5f, 0);
    lighting->environmentMapColor = Color3::black();
    draw(model, lighting);
    // Top ambient everywhere plus the difference as a light from below.
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0.25f, 0.5f, 0)));
}
