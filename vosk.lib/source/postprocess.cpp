#include "vosk/postprocess.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "G3D/Color4.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Draw.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/Lighting.h"
#include "G3D/Log.h"
#include "G3D/LightingParameters.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/Shader.h"
#include "G3D/Texture.h"

using namespace G3D;

namespace vosk {

namespace {

// ---- Tuning ----
// Lighting and sky colours are scaled by this while the pass is active.
const float activeDimming = 0.75f;
// The sky colour gets this factor instead while the pass is active.
const float activeSkyDimming = 0.5f;
// Exponent of the tone curve.
const double rampExponent = 1.9;
// The bloom map is this many times smaller than the screen in each direction.
const int bloomDivisor = 8;
// Where the bloom is drawn (and read back) in the frame buffer: the bloom
// map's bounds moved by this many pixels.
const float bloomMargin = 10.0f;
// Weight of the previous frame's bloom.
const float bloomPersistence = 0.25f;

const char* const bloomSource =
    "uniform vec2 screenScale; uniform sampler2D screenImage; vec4 threshold(vec4 v) { const "
    "float T = 0.875; const float S = 1.0 / (1.0 - T); return clamp((v - vec4(T,T,T,0)) * S, "
    "vec4(0,0,0,0), vec4(1,1,1,1)); } void main(void) { vec2 p = gl_TexCoord[0].xy + vec2(0.5, "
    "0.5) * screenScale; vec4 color = vec4(0,0,0,0); for (int dx = -5; dx <= 5; dx += 2) { for "
    "(int dy = -5; dy <= 5; dy += 2) { color += threshold(texture2D(screenImage, p + vec2(dx, "
    "dy) * screenScale)); } } gl_FragColor = color * 4.0 / 36.0; }";

// The frame's colour times 1.34 through the tone curve, plus the bloom one
// bloom texel further along. The curve is evaluated, not looked up in "RG
// Gamma": on a software rasteriser the two dependent lookups are about half
// the cost of this full-screen pass, a few multiply-adds almost nothing. The
// lookup of value v gives the table interpolated at entry v * 256 - 0.5
// (clamped to the table); with x that entry over 255 and y = 1 - x, the
// cubic 1 - y (0.02667 + y (1.06039 - 0.08772 y)) stays within 0.2 of a level
// of the curve 1 - y^1.9 and within 0.65 of the rounded, interpolated table.
// "gamma" stays declared so that the arguments are those of the pass.
const char* const compositeSource =
    "uniform vec2 screenScale; uniform sampler2D screenImage; uniform sampler2D bloomMap; "
    "uniform sampler2D gamma; void main(void) { vec2 p = gl_TexCoord[0].xy; vec3 y = vec3(1.0) - "
    "clamp(texture2D(screenImage, p).rgb * (1.34 * 256.0 / 255.0) - vec3(0.5 / 255.0), 0.0, 1.0); "
    "vec3 screenColor = vec3(1.0) - y * (0.026671204 + y * (1.060387783 - y * 0.087716189)); "
    "vec2 bloomScale = screenScale / 8.0; vec3 bloomColor = texture2D(bloomMap, p + vec2(1, 1) * "
    "bloomScale).rgb; gl_FragColor.rgb = bloomColor + screenColor; }";

// ---- Program-wide state ----
int s_mode = PostProcess::MODE_UNDETECTED;
TextureRef s_rgGamma;
TextureRef s_bGamma;
ShaderRef s_bloomShader;
ShaderRef s_compositeShader;
GLuint s_combinerProgram = 0;

const Texture::Settings& curveSettings() {
    static const Texture::Settings s(Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP);
    return s;
}

void makeToneCurveTextures() {
    if (s_rgGamma.notNull()) {
        return;
    }
    GImage rg(256, 256, 3);
    uint8* p = rg.byte();
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8* t = p + 3 * (y * 256 + x);
            t[0] = static_cast<uint8>(PostProcess::ramp(x));
            t[1] = static_cast<uint8>(PostProcess::ramp(y));
            t[2] = 0;
        }
    }
    s_rgGamma = Texture::fromGImage("RG Gamma", rg, TextureFormat::RGB8, Texture::DIM_2D, curveSettings());
    if (s_mode != PostProcess::MODE_GLSL) {
        GImage b(256, 1, 3);
        uint8* q = b.byte();
        for (int x = 0; x < 256; ++x) {
            q[3 * x + 2] = static_cast<uint8>(PostProcess::ramp(x));
        }
        s_bGamma = Texture::fromGImage("B Gamma", b, TextureFormat::RGB8, Texture::DIM_2D, curveSettings());
    }
}

// The GL_ATI_fragment_shader program: (ramp(r), ramp(g), ramp(b)) from the
// screen copy on unit 0, "RG Gamma" on unit 1 and "B Gamma" on unit 2.
GLuint makeCombinerProgram() {
    GLuint program = glGenFragmentShadersATI(1);
    glBindFragmentShaderATI(program);
    glBeginFragmentShaderATI();
    // First pass: the screen colour, and its blue moved into register 3's red.
    glSampleMapATI(GL_REG_0_ATI, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ATI);
    glColorFragmentOp1ATI(GL_MOV_ATI, GL_REG_3_ATI, GL_RED_BIT_ATI, GL_NONE, GL_REG_0_ATI, GL_BLUE,
                          GL_NONE);
    // Second pass: the dependent curve lookups, then their sum.
    glSampleMapATI(GL_REG_1_ATI, GL_REG_0_ATI, GL_SWIZZLE_STR_ATI);
    glSampleMapATI(GL_REG_2_ATI, GL_REG_3_ATI, GL_SWIZZLE_STR_ATI);
    glColorFragmentOp2ATI(GL_ADD_ATI, GL_REG_0_ATI, GL_NONE, GL_NONE, GL_REG_1_ATI, GL_NONE, GL_NONE,
                          GL_REG_2_ATI, GL_NONE, GL_NONE);
    glEndFragmentShaderATI();
    glBindFragmentShaderATI(0);
    return program;
}

}  // namespace

int PostProcess::ramp(int i) {
    return static_cast<int>(std::lround((1.0 - std::pow(1.0 - i / 255.0, rampExponent)) * 255.0));
}

int PostProcess::mode() {
    return s_mode;
}

void PostProcess::resetProgramState() {
    s_mode = MODE_UNDETECTED;
    s_rgGamma = nullptr;
    s_bGamma = nullptr;
    s_bloomShader = nullptr;
    s_compositeShader = nullptr;
    if (s_combinerProgram != 0 && GLCaps::hasContext()) {
        glDeleteFragmentShaderATI(s_combinerProgram);
    }
    s_combinerProgram = 0;
}

void PostProcess::selectMode(int m) {
    resetProgramState();
    s_mode = m;
}

std::shared_ptr<PostProcess> PostProcess::make() {
    return std::make_shared<PostProcess>();
}

PostProcess::PostProcess() {
    if (s_mode == MODE_UNDETECTED) {
        s_mode = MODE_OFF;
        if (GLCaps::supports("GL_ARB_texture_non_power_of_two")) {
            if (GLCaps::supports("GL_ARB_shader_objects") &&
                GLCaps::supports("GL_ARB_shading_language_100") &&
                GLCaps::supports("GL_ARB_fragment_shader")) {
                s_mode = MODE_GLSL;
            }
            // Without GLSL the pass stays off even where the combiner path
            // (GL_ATI_fragment_shader with 4 texture units) would work.
        }
    }
    if (s_mode != MODE_OFF) {
        makeToneCurveTextures();
        if (s_mode == MODE_GLSL) {
            makeShaders(bloomSource, compositeSource);
        } else if (s_mode == MODE_COMBINERS) {
            s_combinerProgram = makeCombinerProgram();
        }
    }
}

bool PostProcess::makeShaders(const std::string& bloom, const std::string& composite) {
    s_bloomShader = Shader::fromStrings("bloom", "", "bloom", bloom);
    s_compositeShader = Shader::fromStrings("composite", "", "composite", composite);
    if (s_bloomShader->ok() && s_compositeShader->ok()) {
        return true;
    }
    // A half-working pass would dim the scene without brightening it again.
    Log::common()->printf("Post-processing off: its %s shader does not compile or link.\n",
                          s_bloomShader->ok() ? "composite" : "bloom");
    s_bloomShader = nullptr;
    s_compositeShader = nullptr;
    s_mode = MODE_OFF;
    return false;
}

PostProcess::~PostProcess() {}

const TextureRef& PostProcess::screenTexture() const {
    return screenImage;
}

const TextureRef& PostProcess::bloomTexture(int i) const {
    static const TextureRef none;
    return (i == 0 || i == 1) ? bloomMap[i] : none;
}

float PostProcess::dimFactor() const {
    return (enabled && s_mode != MODE_OFF) ? activeDimming : 1.0f;
}

LightingRef PostProcess::adjustLighting(const LightingRef& lighting) const {
    if (lighting.isNull()) {
        return LightingRef();
    }
    const float f = dimFactor();
    LightingRef L = Lighting::create(*lighting);
    L->ambientTop = L->ambientTop * f;
    L->ambientBottom = L->ambientBottom * f;
    L->environmentMapColor = L->environmentMapColor * f;
    L->emissiveScale = L->emissiveScale * f;
    for (int i = 0; i < L->lightArray.size(); ++i) {
        L->lightArray[i].color = L->lightArray[i].color * f;
    }
    for (int i = 0; i < L->shadowedLightArray.size(); ++i) {
        L->shadowedLightArray[i].color = L->shadowedLightArray[i].color * f;
    }
    return L;
}

LightingParameters PostProcess::adjustSkyParameters(const LightingParameters& params) const {
    const float f = dimFactor();
    const float sky = (f != 1.0f) ? activeSkyDimming : 1.0f;
    LightingParameters p = params;
    p.emissiveScale = p.emissiveScale * f;
    p.skyAmbient = p.skyAmbient * sky;
    p.diffuseAmbient = p.diffuseAmbient * f;
    p.lightColor = p.lightColor * f;
    p.ambient = p.ambient * f;
    return p;
}

void PostProcess::allocateScreenTextures(RenderDevice* rd) {
    const Rect2D viewport = rd->getViewport();
    const int w = static_cast<int>(viewport.width());
    const int h = static_cast<int>(viewport.height());
    if (screenImage.notNull() && screenImage->width() == w && screenImage->height() == h) {
        return;
    }
    GLboolean st = GL_FALSE;
    glGetBooleanv(GL_STEREO, &st);
    stereo = (st == GL_TRUE);
    // Choice: when the bloom map divides the screen exactly, the screen copy
    // is sampled without interpolation. Both passes then read it only at
    // texel centres (the composite once per pixel, the bloom at odd pixel
    // offsets from the centre of its block), where bilinear filtering returns
    // the texel itself; a software rasteriser spends about half of each
    // full-screen lookup on the filter.
    const bool centred = (w % bloomDivisor == 0) && (h % bloomDivisor == 0);
    screenImage = Texture::createEmpty("Copied Screen Image", w, h, TextureFormat::RGB8, Texture::DIM_2D_NPOT,
                                       Texture::CLAMP,
                                       centred ? Texture::NO_INTERPOLATION : Texture::BILINEAR_NO_MIPMAP);
    // Choice: never an empty texture, even for a viewport under 8 pixels.
    const int bw = std::max(1, w / bloomDivisor);
    const int bh = std::max(1, h / bloomDivisor);
    for (int i = 0; i < 2; ++i) {
        bloomMap[i] = nullptr;
        if (i == 0 || stereo) {
            bloomMap[i] = Texture::createEmpty("Bloom map", bw, bh, TextureFormat::RGB8,
                                               Texture::DIM_2D_NPOT, Texture::CLAMP,
                                               Texture::BILINEAR_NO_MIPMAP);
        }
    }
}

int PostProcess::bloomMapIndex(bool isStereo, int drawBuffer, bool secondExists) {
    const bool second = (isStereo && drawBuffer == RenderDevice::BUFFER_FRONT_RIGHT) ||
                        drawBuffer == RenderDevice::BUFFER_BACK_RIGHT;
    // Without a stereo context there is no second map: the first serves.
    return (second && secondExists) ? 1 : 0;
}

const TextureRef& PostProcess::chooseBloomMap(RenderDevice* rd) const {
    return bloomMap[bloomMapIndex(stereo, rd->drawBuffer(), bloomMap[1].notNull())];
}

void PostProcess::render(RenderDevice* rd) {
    if (! enabled || rd == nullptr) {
        return;
    }
    if (s_mode == MODE_GLSL) {
        renderGLSL(rd);
    } else if (s_mode == MODE_COMBINERS) {
        renderCombiners(rd);
    }
}

void PostProcess::renderGLSL(RenderDevice* rd) {
    if (s_bloomShader.isNull() || s_compositeShader.isNull()) {
        return;
    }
    allocateScreenTextures(rd);
    const TextureRef bloom = chooseBloomMap(rd);
    const float w = static_cast<float>(rd->width());
    const float h = static_cast<float>(rd->height());
    const Vector2 screenScale(1.0f / w, 1.0f / h);

    s_bloomShader->args.set("screenScale", screenScale);
    s_bloomShader->args.set("screenImage", screenImage);
    s_compositeShader->args.set("screenScale", screenScale);
    s_compositeShader->args.set("screenImage", screenImage);
    s_compositeShader->args.set("bloomMap", bloom);
    s_compositeShader->args.set("gamma", s_rgGamma);

    rd->push2D();
    // Every rectangle of the pass covers whole pixels, so each sample of a
    // pixel gets the pixel's colour with or without multisampling; without
    // it the rasteriser does no per-sample coverage work.
    glPushAttrib(GL_MULTISAMPLE_BIT);
    glDisable(GL_MULTISAMPLE);
    rd->setObjectToWorldMatrix(CoordinateFrame());
    const Rect2D rect = Rect2D::xywh(0, 0, w, h);
    const Rect2D smallRect = bloom->rect2DBounds() + Vector2(bloomMargin, bloomMargin);

    screenImage->copyFromScreen(rect);

    // The new bloom: bright parts of the frame, blurred, at an eighth.
    rd->setShader(s_bloomShader);
    Draw::rect2D(smallRect, rd, Color3::white());
    rd->setShader(nullptr);

    // The previous bloom stays in at a quarter.
    rd->setTexture(0, bloom);
    rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
    Draw::rect2D(smallRect, rd, Color4(1, 1, 1, bloomPersistence));
    rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ZERO);
    rd->setTexture(0, nullptr);
    bloom->copyFromScreen(smallRect);

    // The frame through the tone curve, plus the bloom. Drawn into the
    // frame's samples, not straight into a single-sampled window: what is
    // drawn after it (race lines, lens flare, HUD, menus) needs the scene's
    // depth and the samples.
    rd->setShader(s_compositeShader);
    Draw::rect2D(rect, rd, Color3::white());
    rd->setShader(nullptr);
    glPopAttrib();
    rd->pop2D();
}

void PostProcess::renderCombiners(RenderDevice* rd) {
    if (s_combinerProgram == 0) {
        return;
    }
    allocateScreenTextures(rd);
    glPushAttrib(GL_TEXTURE_BIT);
    rd->push2D();
    rd->setObjectToWorldMatrix(CoordinateFrame());
    const Rect2D rect = Rect2D::xywh(0, 0, static_cast<float>(rd->width()), static_cast<float>(rd->height()));
    screenImage->copyFromScreen(rect);
    glBindFragmentShaderATI(s_combinerProgram);
    glEnable(GL_FRAGMENT_SHADER_ATI);
    rd->setTexture(0, screenImage);
    rd->setTexture(1, s_rgGamma);
    rd->setTexture(2, s_bGamma);
    Draw::rect2D(rect, rd, Color3::white());
    glDisable(GL_FRAGMENT_SHADER_ATI);
    rd->pop2D();
    glPopAttrib();
}

}  // namespace vosk
