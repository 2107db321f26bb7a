// The texture-combiner (PS14) and GLSL (PS20) paths of the articulated-model
// renderer and the shadow-mapped light pass, drawn under Xvfb with the
// profile forced (the program itself always draws fixed function). Each
// test draws a quad that fills the middle of the window and reads pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "../common/gltest.h"
#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Matrix4.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "common/assertionrecorder.h"
#include "common/quadmodel.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/articulatedmodel_pose.h"

using namespace G3D;
// Shortens the material type for the cases below.
typedef SuperShader::Material Material;

namespace {

// The window's centre pixel, which lies on the quad every test draws.
const int CX = gltest::WINDOW_WIDTH / 2;
const int CY = gltest::WINDOW_HEIGHT / 2;

using testsupport::AssertionRecorder;

using testsupport::blackMaterial;
using testsupport::frontLight;
using testsupport::quadModel;

// A 4 x 4 texture of one colour.
TextureRef solidTexture(const Color3& c, Texture::Dimension dim = Texture::DIM_2D) {
    // Makes 4 × 4 texels of three bytes each. Each channel is rounded to a byte, so 0.5 becomes
    // 128 and 1 becomes 255.
    GImage im(4, 4, 3);
    for (int i = 0; i < 16; ++i) {
        im.byte()[i * 3 + 0] = uint8(c.r * 255 + 0.5f);
        im.byte()[i * 3 + 1] = uint8(c.g * 255 + 0.5f);
        im.byte()[i * 3 + 2] = uint8(c.b * 255 + 0.5f);
    }
    // The texture is clamped and filtered with no mipmaps. It is a 2D texture by default, or a
    // cube map when used as an environment map.
    return Texture::fromGImage("solid", im, TextureFormat::RGB8, dim,
                               Texture::Settings(Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP));
}

// PS14 needs the texture-combine and crossbar extensions. PS20 needs all three GLSL extensions
// below.
bool hasCombiners() {
    return GLCaps::supports("GL_ARB_texture_env_combine") && GLCaps::supports("GL_ARB_texture_env_crossbar");
}

bool hasGLSL() {
    return GLCaps::supports("GL_ARB_shader_objects") && GLCaps::supports("GL_ARB_fragment_shader") &&
           GLCaps::supports("GL_ARB_shading_language_100");
}

// These names label failure messages. UNKNOWN and any other profile fall to "other".
const char* profileName(ArticulatedModel::GraphicsProfile p) {
    switch (p) {
    case ArticulatedModel::FIXED_FUNCTION: return "fixed function";
    case ArticulatedModel::PS14: return "PS14";
    case ArticulatedModel::PS20: return "PS20";
    default: return "other";
    }
}

// The light: orthographic, at z = 5 looking down -z, seeing x and y in
// [-4, 4] and depths 1 to 10 in front of it.
CoordinateFrame lightFrame() { return CoordinateFrame(Vector3(0, 0, 5)); }

// Builds the standard orthographic matrix for these bounds, taking x and y from [−4, 4] to [−1,
// 1]. As a worked example, the occluder at world z = 2 is 3 in front of the light, giving NDC z
// −5/9 and depth 2/9 ≈ 0.22. The receiver at z = 0 is 5 in front, giving NDC z −1/9 and depth 4/9
// ≈ 0.44, so the occluder is nearer.
Matrix4 lightProjection() {
    const float l = -4, r = 4, b = -4, t = 4, n = 1, f = 10;
    return Matrix4(2 / (r - l), 0, 0, -(r + l) / (r - l),
                   0, 2 / (t - b), 0, -(t + b) / (t - b),
                   0, 0, -2 / (f - n), -(f + n) / (f - n),
                   0, 0, 0, 1);
}

// World space to the light's clip space.
Matrix4 lightMatrix() {
    // Inverting the light's frame gives world to light space. The projection is then applied after
    // it.
    const CoordinateFrame toLight = lightFrame().inverse();
    return lightProjection() * Matrix4(toLight.rotation, toLight.translation);
}

// Every drawing test is in this one suite, so they share one window: the
// shader cache and the default textures live for the whole run, as in the
// game, and belong to one OpenGL context.
class ShaderDrawing : public gltest::GLTest {
protected:
    void SetUp() override {
        gltest::GLTest::SetUp();
        // If the base class could not set up the window, the test stops here and draws nothing.
        if (HasFatalFailure()) return;
        lookFrom(Vector3(0, 0, 4));
    }
    void TearDown() override {
        // The profile is reset to fixed function, the program's own path, before the next test
        // runs in the shared window. The skip comes after the base teardown, so failures already
        // recorded are still reported.
        ArticulatedModel::forceProfile(ArticulatedModel::FIXED_FUNCTION);
        gltest::GLTest::TearDown();
        // The other profiles' checks ran; the test still reads as skipped so
        // that a left-out profile is seen.
        if (!leftOut.empty()) GTEST_SKIP() << "left out for missing extensions:" << leftOut;
    }

    // Places the camera at position, looking at the origin, where the quad lies.
    void lookFrom(const Vector3& position) {
        GCamera camera;
        camera.setPosition(position);
        camera.lookAt(Vector3::zero());
        rd()->setProjectionAndCameraMatrix(camera);
    }

    // Forces profile p; returns false, noting p as left out, when the device
    // lacks what p needs.
    bool useProfile(ArticulatedModel::GraphicsProfile p) {
        // Fixed function has no requirement, so it is never left out.
        if ((p == ArticulatedModel::PS14 && !hasCombiners()) || (p == ArticulatedModel::PS20 && !hasGLSL())) {
            leftOut += std::string(" ") + profileName(p);
            return false;
        }
        ArticulatedModel::forceProfile(p);
        return true;
    }

    // Poses model at frame and draws its one posed model non-shadowed.
    void draw(const ArticulatedModelRef& model, const LightingRef& lighting,
              const CoordinateFrame& frame = CoordinateFrame()) {
        Array<PosedModelRef> posed;
        model->pose(posed, frame);
        // An ASSERT here returns from draw only. The caller goes on to check the pixels.
        ASSERT_EQ(posed.size(), 1);
        posed[0]->renderNonShadowed(rd(), lighting);
    }

    // The light's depth map of an occluder over world x < 0 at z = 2.
    TextureRef makeShadowMap() {
        // The light's projection and camera are pushed and popped, so they do not leak into the
        // main view.
        rd()->pushState();
        rd()->setProjectionMatrix(lightProjection());
        rd()->setCameraToWorldMatrix(lightFrame());
        rd()->clear();
        // Draws an occluder over x from −4 to 0 at z = 2, covering the left half of what the light
        // sees. Its depth is captured from the depth buffer into a DEPTH24 texture the size of the
        // window.
        rd()->beginPrimitive(RenderDevice::QUADS);
        rd()->sendVertex(Vector3(-4, -4, 2));
        rd()->sendVertex(Vector3(0, -4, 2));
        rd()->sendVertex(Vector3(0, 4, 2));
        rd()->sendVertex(Vector3(-4, 4, 2));
        rd()->endPrimitive();
        TextureRef map = Texture::createEmpty("shadow map", gltest::WINDOW_WIDTH, gltest::WINDOW_HEIGHT,
                                              TextureFormat::DEPTH24, Texture::DIM_2D, Texture::CLAMP,
                                              Texture::BILINEAR_NO_MIPMAP);
        map->copyFromScreen(Rect2D::xywh(0, 0, gltest::WINDOW_WIDTH, gltest::WINDOW_HEIGHT));
        rd()->popState();
        // The window is cleared afterwards, so the light pass starts from a blank window.
        clearTo(Color3::black());
        return map;
    }

    // Adds the light pass of a 4 x 4 receiver at z = 0 moved one unit along
    // +x (so object and world space differ).
    void lightPass(const Material& m, const GLight& light, const TextureRef& shadowMap) {
        Array<PosedModelRef> posed;
        // The receiver is posed at x + 1, so it spans world x from −1 to 3. The part at x < 0 lies
        // under the occluder, and the rest is lit.
        quadModel(m, false, 2)->pose(posed, CoordinateFrame(Vector3(1, 0, 0)));
        ASSERT_EQ(posed.size(), 1);
        // lightMatrix() maps world points into the light's clip space, where the pass compares
        // their depth with the map.
        posed[0]->renderShadowMappedLightPass(rd(), light, lightMatrix(), shadowMap);
    }

    void clearTo(const Color3& c) {
        // Clears with alpha 1.
        rd()->setColorClearValue(Color4(c, 1));
        rd()->clear();
    }

    // The profiles this test left out, each after a blank.
    std::string leftOut;
};

// The profiles are tried in this order, with fixed function first.
const ArticulatedModel::GraphicsProfile ALL_PROFILES[] = {
    ArticulatedModel::FIXED_FUNCTION, ArticulatedModel::PS14, ArticulatedModel::PS20};

}  // namespace

// ---------------------------------------------------------------- every path draws the same

TEST_F(ShaderDrawing, EveryPathDrawsTheMaterialTerms) {
    struct Case {
        const char* what;
        Material material;
        LightingRef lighting;
        Color3 expected;
    };
    std::vector<Case> cases;
    // The texture holds the bytes 128, 255, 255.
    const TextureRef cyan = solidTexture(Color3(0.5f, 1, 1));
    const TextureRef whiteCube = solidTexture(Color3(1, 1, 1), Texture::DIM_CUBE_MAP);

    Material emission = blackMaterial();
    emission.emit = Color3(0, 0.5f, 0);
    // Emission alone must show at its own value, 0.5, and not be added twice.
    cases.push_back({"emission alone, once", emission, frontLight(), Color3(0, 0.5f, 0)});

    Material diffuse = blackMaterial();
    diffuse.diffuse = Color3(1, 1, 1);
    LightingRef redWithAmbient = frontLight(Color3(0.5f, 0, 0));
    redWithAmbient->ambientTop = Color3(0, 0.25f, 0);
    redWithAmbient->ambientBottom = Color3(0, 0.25f, 0);
    // The white diffuse surface under the 0.5 red light gives red 0.5, and the 0.25 green ambient
    // gives green 0.25.
    cases.push_back({"untextured diffuse, lit once", diffuse, redWithAmbient, Color3(0.5f, 0.25f, 0)});

    Material glowing = blackMaterial();
    glowing.diffuse = Color3(0.5f, 0, 0);
    glowing.emit = Color3(0, 0, 0.5f);
    // Diffuse and emission land in different channels, red and blue, so each can be read
    // separately.
    cases.push_back({"emission plus diffuse", glowing, frontLight(), Color3(0.5f, 0, 0.5f)});

    Material textured = blackMaterial();
    textured.diffuse = cyan;
    textured.diffuse.constant = Color3(1, 0.5f, 1);
    // The texture times the constant: (0.5, 1, 1) × (1, 0.5, 1) = (0.5, 0.5, 1).
    cases.push_back({"textured diffuse, lit", textured, frontLight(), Color3(0.5f, 0.5f, 1)});

    Material shiny = blackMaterial();
    shiny.specular = Color3(1, 1, 1);
    shiny.specularExponent = Color3(10, 10, 10);
    // Expects the full light colour at the centre pixel.
    cases.push_back({"specular alone", shiny, frontLight(Color3(0.6f, 0.6f, 0.6f)), Color3(0.6f, 0.6f, 0.6f)});

    LightingRef blueSky = frontLight();
    blueSky->environmentMap = whiteCube;
    blueSky->environmentMapColor = Color3(0, 0, 0.5f);
    Material mirror = blackMaterial();
    mirror.reflect = Color3(1, 1, 1);
    // A white reflection of a white cube map is tinted by environmentMapColor, leaving blue 0.5.
    cases.push_back({"reflection alone", mirror, blueSky, Color3(0, 0, 0.5f)});

    Material lacquer = blackMaterial();
    lacquer.diffuse = Color3(0.25f, 0, 0);
    lacquer.reflect = Color3(0.5f, 0.5f, 0.5f);
    LightingRef brightSky = frontLight();
    brightSky->environmentMap = whiteCube;
    brightSky->environmentMapColor = Color3(0, 0, 1);
    // The 0.25 red diffuse plus half of the blue 1 reflection gives (0.25, 0, 0.5).
    cases.push_back({"diffuse plus reflection", lacquer, brightSky, Color3(0.25f, 0, 0.5f)});

    Material varnished = blackMaterial();
    varnished.diffuse = cyan;
    varnished.diffuse.constant = Color3(1, 0, 0);
    varnished.reflect = Color3(0.5f, 0.5f, 0.5f);
    // The cyan texture times the red constant gives (0.5, 0, 0). The 0.5 reflection of blue 1 adds
    // (0, 0, 0.5).
    cases.push_back({"textured diffuse plus reflection", varnished, brightSky, Color3(0.5f, 0, 0.5f)});

    Material tintedMirror = blackMaterial();
    tintedMirror.reflect = cyan;
    LightingRef noMap = frontLight();
    noMap->environmentMapColor = Color3(1, 1, 1);
    // No cube map is set. The reflect map's cyan times the white environmentMapColor is what must
    // show.
    cases.push_back({"mapped reflection without an environment map", tintedMirror, noMap, Color3(0.5f, 1, 1)});

    // For each profile the device supports, every case draws on black. The corner pixel (2, 2)
    // must stay black, which shows the quad covers only the middle. The recorder catches
    // debug-assertion failures raised while drawing.
    for (ArticulatedModel::GraphicsProfile p : ALL_PROFILES) {
        if (!useProfile(p)) continue;
        for (const Case& c : cases) {
            clearTo(Color3::black());
            AssertionRecorder recorder;
            draw(quadModel(c.material), c.lighting);
            EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, c.expected, 0.05f)) << profileName(p) << ": " << c.what;
            EXPECT_TRUE(gltest::pixelNear(rd(), 2, 2, Color3::black())) << profileName(p) << ": " << c.what;
            // Only the first recorded failure message is printed.
            EXPECT_TRUE(recorder.failures.empty()) << profileName(p) << ": " << c.what << ": "
                                                   << (recorder.failures.empty() ? "" : recorder.failures[0].message);
        }
    }
}

TEST_F(ShaderDrawing, AllBlackMaterialCoversTheBackgroundOnEveryPath) {
    for (ArticulatedModel::GraphicsProfile p : ALL_PROFILES) {
        if (!useProfile(p)) continue;
        // A white background shows whether the black quad is really drawn on top of it, not
        // skipped.
        clearTo(Color3(1, 1, 1));
        draw(quadModel(blackMaterial()), frontLight());
        EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 0))) << profileName(p);
    }
}

TEST_F(ShaderDrawing, BackFacesOfTwoSidedListsAreLitFromBehind) {
    // The camera is behind the quad, facing its back, and the green light shines on that side.
    lookFrom(Vector3(0, 0, -4));
    LightingRef behind = frontLight();
    behind->lightArray[0] = GLight::directional(Vector3(0, 0, -1), Color3(0, 0.5f, 0));
    Material m = blackMaterial();
    m.diffuse = Color3(1, 1, 1);
    for (ArticulatedModel::GraphicsProfile p : {ArticulatedModel::FIXED_FUNCTION, ArticulatedModel::PS20}) {
        if (!useProfile(p)) continue;
        clearTo(Color3(0, 0, 1));
        const ArticulatedModelRef twoSided = quadModel(m, true);
        draw(twoSided, behind);
        EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0.5f, 0))) << profileName(p);
        // If the profile used a shader, its backside argument must have been put back to 1 after
        // the draw.
        const ShaderRef& shader = twoSided->partArray[0].triListArray[0].nonShadowedShader;
        if (shader.notNull()) {
            EXPECT_EQ(shader->args.args().at("backside").v[0], 1.0f) << "backside is set back";
        }

        clearTo(Color3(0, 0, 1));
        // The same quad drawn one-sided is culled from behind, so the blue background stays.
        draw(quadModel(m, false), behind);
        EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 1))) << profileName(p) << ": one-sided is culled";
    }
}

TEST_F(ShaderDrawing, DefaultNormalMapIsTheFlatNormal) {
    Material m;
    ShaderRef a, b;
    SuperShader::createShaders(m, a, b);
    const TextureRef normal = SuperShader::normalMapTexture();
    ASSERT_TRUE(normal.notNull());
    EXPECT_EQ("Normal Map", normal->name());
    EXPECT_FALSE(normal->opaque());
    ASSERT_NE(0u, normal->openGLID());
    // Every texel as the device holds it: the normal (0, 0, 1) packed as
    // (128, 128, 255), height 0.
    const int count = normal->width() * normal->height();
    ASSERT_GT(count, 0);
    std::vector<uint8> texels(size_t(count) * 4, 7);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // With pack alignment 1 the RGBA rows are packed with no padding. The client attributes are
    // pushed and popped so the setting does not stay.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, normal->openGLID());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopClientAttrib();
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(128, texels[i * 4 + 0]) << "texel " << i;
        EXPECT_EQ(128, texels[i * 4 + 1]) << "texel " << i;
        EXPECT_EQ(255, texels[i * 4 + 2]) << "texel " << i;
        EXPECT_EQ(0, texels[i * 4 + 3]) << "texel " << i;
    }
    EXPECT_EQ(SuperShader::whiteTexture()->dimension(), Texture::DIM_2D);
    EXPECT_EQ(SuperShader::whiteCubeMap()->settings().wrapMode, Texture::CLAMP);
}

TEST_F(ShaderDrawing, EveryMaterialClassCompiles) {
    // The compile checks apply only to GLSL, so without it the test is skipped.
    if (!useProfile(ArticulatedModel::PS20)) GTEST_SKIP() << "No GLSL on this device";
    const TextureRef t = solidTexture(Color3(0.5f, 0.5f, 0.5f));
    // Each term through black, constant, texture, texture with constant,
    // with the other terms all present; then everything with a bump map.
    std::vector<Material> materials;
    Material full;
    full.diffuse = Color3(0.5f, 0.5f, 0.5f);
    full.specular = Color3(0.5f, 0.5f, 0.5f);
    full.specularExponent = Color3(20, 20, 20);
    full.emit = Color3(0.5f, 0.5f, 0.5f);
    full.reflect = Color3(0.5f, 0.5f, 0.5f);
    // Member pointers let one loop set each term in turn on a copy of the full material.
    SuperShader::Material::Component Material::*terms[] = {&Material::diffuse, &Material::specular,
                                                          &Material::specularExponent, &Material::emit,
                                                          &Material::reflect};
    for (auto term : terms) {
        // The states are: 0 black; 1 the constant 1; 2 a texture map; 3 a texture map times a
        // coloured constant. Five terms × 4 states give 20 materials, and the bump-mapped, black
        // and white-mirror materials bring the total to 23.
        for (int state = 0; state < 4; ++state) {
            Material m = full;
            SuperShader::Material::Component& c = m.*term;
            c = state == 0 ? SuperShader::Material::Component(0.0) : SuperShader::Material::Component(1.0);
            if (state >= 2) c.map = t;
            if (state == 3) c.constant = Color3(0.5f, 0.25f, 1);
            materials.push_back(m);
        }
    }
    Material bumpy = full;
    bumpy.normalBumpMap = t;
    bumpy.bumpMapScale = 0.5f;
    materials.push_back(bumpy);
    materials.push_back(blackMaterial());
    Material whiteMirror = blackMaterial();
    whiteMirror.reflect = Color3(1, 1, 1);
    materials.push_back(whiteMirror);

    AssertionRecorder recorder;
    for (const Material& m : materials) {
        ShaderRef a, b;
        SuperShader::createShaders(m, a, b);
        // Stops at the first material whose shaders were not made.
        ASSERT_TRUE(a.notNull() && b.notNull());
        EXPECT_TRUE(a->ok()) << SuperShader::getPrelude(m) << a->messages();
        EXPECT_TRUE(b->ok()) << SuperShader::getPrelude(m) << b->messages();
    }
    // gtest builds the message only when the check fails, so failures[0] is never read from an
    // empty list.
    EXPECT_TRUE(recorder.failures.empty()) << recorder.failures[0].message;

    // A bump-mapped, fully textured quad draws without errors.
    LightingRef lighting = frontLight();
    lighting->environmentMapColor = Color3(0.1f, 0.1f, 0.1f);
    draw(quadModel(bumpy), lighting);
    EXPECT_TRUE(recorder.failures.empty());
    // The bump-mapped draw must leave no OpenGL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------- state

TEST_F(ShaderDrawing, ThePathsLeaveTheDeviceAsTheyFoundIt) {
    const TextureRef cyan = solidTexture(Color3(0.5f, 1, 1));
    LightingRef sky = frontLight();
    sky->environmentMap = solidTexture(Color3(1, 1, 1), Texture::DIM_CUBE_MAP);
    sky->environmentMapColor = Color3(0.2f, 0.2f, 0.2f);
    Material busy;
    busy.diffuse = cyan;
    busy.emit = Color3(0.1f, 0, 0);
    busy.reflect = cyan;
    for (ArticulatedModel::GraphicsProfile p : {ArticulatedModel::PS14, ArticulatedModel::PS20}) {
        if (!useProfile(p)) continue;
        // Both shader paths must undo what they set. The state stack returns to its depth, the
        // shader and texture units 0 and 1 are empty, lighting is off and depth writes are back
        // on.
        const int depth = rd()->stateStackDepth();
        draw(quadModel(busy, true), sky);
        EXPECT_EQ(rd()->stateStackDepth(), depth);
        EXPECT_TRUE(rd()->getShader().isNull());
        EXPECT_TRUE(rd()->getTexture(0).isNull());
        EXPECT_TRUE(rd()->getTexture(1).isNull());
        EXPECT_FALSE(rd()->lighting());
        EXPECT_TRUE(rd()->depthWrite());
        GLint mode = 0;
        // Unit 1's environment mode must be GL_MODULATE again. The active unit is switched back to
        // 0, so the calls that follow still address unit 0.
        glActiveTexture(GL_TEXTURE1);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(mode, GL_MODULATE) << profileName(p) << ": no combiner is left behind";

        // A fixed-function draw afterwards is unaffected.
        ArticulatedModel::forceProfile(ArticulatedModel::FIXED_FUNCTION);
        clearTo(Color3::black());
        Material plain = blackMaterial();
        plain.diffuse = Color3(0, 0.5f, 0);
        draw(quadModel(plain), frontLight());
        EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0.5f, 0))) << "after " << profileName(p);
    }
}

TEST_F(ShaderDrawing, AnUnknownProfileFallsThroughAndDrawsBlack) {
    // With an unknown profile, the renderer must report "Fell through switch" and draw black,
    // covering the white background.
    ArticulatedModel::forceProfile(ArticulatedModel::UNKNOWN);
    clearTo(Color3(1, 1, 1));
    Material m;
    m.emit = Color3(1, 0, 0);
    AssertionRecorder recorder;
    const ArticulatedModelRef model = quadModel(m);
    draw(model, frontLight());
    EXPECT_TRUE(recorder.sawText("Fell through switch"));
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 0)));

    recorder.clear();
    clearTo(Color3::black());
    Array<PosedModelRef> posed;
    model->pose(posed);
    // The shadow-mapped pass with an identity matrix and a null map must also fall through. It
    // then adds nothing to the black window.
    posed[0]->renderShadowMappedLightPass(rd(), GLight::directional(Vector3(0, 0, 1), Color3(1, 1, 1)),
                                          Matrix4(), TextureRef());
    EXPECT_TRUE(recorder.sawText("Fell through switch"));
    EXPECT_TRUE(gltest::pixelNear(rd(), CX, CY, Color3(0, 0, 0)));
}

// ---------------------------------------------------------------- shadow-mapped light pass

TEST_F(ShaderDrawing, ShadowMappedLightIsAddedOnlyWhereTheShadowMapSeesTheSurface) {
    // This light is green 0.75. The diffuse (1, 1, 0.5) times the light gives (0, 0.75, 0), and
    // specular 0.5 gives half of that, 0.375.
    const GLight light = GLight::directional(Vector3(0, 0, 1), Color3(0, 0.75f, 0));
    Material diffuse = blackMaterial();
    diffuse.diffuse = Color3(1, 1, 0.5f);
    Material shiny = blackMaterial();
    shiny.specular = Color3(0.5f, 0.5f, 0.5f);
    shiny.specularExponent = Color3(10, 10, 10);
    struct Case {
        const char* what;
        Material material;
        Color3 lit;
    };
    const Case cases[] = {{"diffuse", diffuse, Color3(0, 0.75f, 0)},
                          {"specular", shiny, Color3(0, 0.375f, 0)}};

    for (ArticulatedModel::GraphicsProfile p : ALL_PROFILES) {
        if (!useProfile(p)) continue;
        for (const Case& c : cases) {
            // A fresh map is made for each case, since makeShadowMap clears the window to black.
            const TextureRef map = makeShadowMap();
            AssertionRecorder recorder;
            lightPass(c.material, light, map);
            // World x = 0 is the middle of the window.
            EXPECT_TRUE(gltest::pixelNear(rd(), CX + 16, CY, c.lit, 0.05f)) << profileName(p) << ": " << c.what;
            EXPECT_TRUE(gltest::pixelNear(rd(), CX - 16, CY, Color3::black(), 0.05f))
                << profileName(p) << ": " << c.what << " in shadow";
            EXPECT_TRUE(recorder.failures.empty()) << profileName(p) << ": " << c.what;
        }
    }
}

TEST_F(ShaderDrawing, ShadowMappedPassOfBlackDiffuseAndSpecularAddNothing) {
    const GLight light = GLight::directional(Vector3(0, 0, 1), Color3(1, 1, 1));
    Material m = blackMaterial();
    m.emit = Color3(1, 1, 1);
    for (ArticulatedModel::GraphicsProfile p : ALL_PROFILES) {
        if (!useProfile(p)) continue;
        const TextureRef map = makeShadowMap();
        // The map is made first because makeShadowMap clears to black. Only then is the blue
        // background set.
        clearTo(Color3(0, 0, 0.5f));
        lightPass(m, light, map);
        // Emission is not part of a light pass, so black diffuse and specular leave the background
        // unchanged.
        EXPECT_TRUE(gltest::pixelNear(rd(), CX + 16, CY, Color3(0, 0, 0.5f))) << profileName(p);
    }
}

TEST_F(ShaderDrawing, ShadowMappedPassRestoresTheDeviceAndTheSpecularMode) {
    const GLight light = GLight::directional(Vector3(0, 0, 1), Color3(1, 1, 1));
    const TextureRef map = makeShadowMap();
    GLint before = 0;
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &before);
    const int depth = rd()->stateStackDepth();
    // A default Material is used, not the black one.
    lightPass(Material(), light, map);
    GLint after = 0;
    glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &after);
    // GL_LIGHT_MODEL_COLOR_CONTROL, the separate-specular setting, must read the same before and
    // after the pass.
    EXPECT_EQ(after, before);
    EXPECT_EQ(rd()->stateStackDepth(), depth);
    EXPECT_EQ(rd()->texGen(1), RenderDevice::TEXGEN_NONE);
    EXPECT_TRUE(rd()->getTexture(1).isNull());
    RenderDevice::BlendFunc src, dst;
    RenderDevice::BlendEq eq;
    rd()->getBlendFunc(src, dst, eq);
    // After the pass, unit 1 has no texture generation and no texture, and the destination blend
    // factor is zero again.
    EXPECT_EQ(dst, RenderDevice::BLEND_ZERO);
}
