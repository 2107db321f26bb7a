// Two more ways of drawing a PosedArticulatedModel: the PS14 arm of the
// non-shadowed opaque terms, which folds the lit diffuse and the environment
// reflection into one pass with OpenGL texture combiners, and the
// shadow-mapped light pass. The combiners are raw OpenGL, bracketed by
// glPushAttrib(GL_TEXTURE_BIT) so the render device's own state stays valid.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "G3D/Color3uint8.h"
#include "G3D/Color4.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/articulatedmodel_pose.h"

using namespace G3D;

namespace {

// Fragments with alpha at or below this are dropped (cut-out textures).
const double ALPHA_CUTOFF = 0.5;
// The unit that holds the shadow map in the fixed-function light pass.
const int SHADOW_MAP_UNIT = 1;
// Size of the white texture of the combiner path, texels per side.
const int WHITE_TEXTURE_SIZE = 4;

float meanOf(const Color3& c) { return (c.r + c.g + c.b) / 3.0f; }

// The white texture the combiner path adds over; made on first use.
const TextureRef& whiteTexture() {
    static TextureRef white;
    if (white.isNull()) {
        GImage im(WHITE_TEXTURE_SIZE, WHITE_TEXTURE_SIZE, 3);
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x) {
                im.pixel3(x, y) = Color3uint8(255, 255, 255);
            }
        }
        white = Texture::fromGImage("White", im, TextureFormat::RGB8, Texture::DIM_2D);
    }
    return white;
}

const char* glErrorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown OpenGL error";
    }
}

// A debug assertion naming the pending OpenGL error, if any; drawing goes on.
void checkGLError(const char* where) {
    const GLenum e = glGetError();
    debugAssertM(e == GL_NO_ERROR, std::string(glErrorName(e)) + " while setting up " + where);
}

// True when the device has texture unit `unit`; a debug assertion otherwise.
bool unitExists(RenderDevice* rd, int unit) {
    if (unit < rd->numTextureUnits()) {
        return true;
    }
    debugAssertM(false, "The texture-combiner path needs more texture units than the device has.");
    return false;
}

// Texture unit `unit` outputs source times its texture.
void modulateByTexture(int unit, GLenum source) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, source);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glActiveTexture(GL_TEXTURE0);
}

// Texture unit `unit` outputs the previous unit's result plus source.
void addToPrevious(int unit, GLenum source) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, source);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace

// ---------------------------------------------------------------- PS14

bool PosedArticulatedModel::renderPS14NonShadowedOpaqueTerms(RenderDevice* rd,
                                                             const LightingRef& lighting) const {
    const SuperShader::Material& material = triList().material;
    bool renderedOnce = false;

    renderEmission(rd, renderedOnce);

    const bool hasDiffuse = !material.diffuse.isBlack();
    // The lit pass carries the specular highlight too, as in the
    // fixed-function arm.
    const bool hasLit = hasDiffuse || !material.specular.isBlack();
    const bool hasReflection = !material.reflect.isBlack() && lighting.notNull() &&
                               !(lighting->environmentMapColor == Color3::black());
    if (!hasLit && !hasReflection) {
        // A further pass would only draw the emission a second time.
        return renderedOnce;
    }

    glPushAttrib(GL_TEXTURE_BIT);
    rd->pushState();

    int u = 0;
    GLenum diffuseSource = GL_PRIMARY_COLOR;
    // Whether the final unit must add the lit colour to the reflection.
    bool addLitColour = false;

    if (hasLit) {
        rd->enableLighting();
        rd->setTexture(0, hasDiffuse ? material.diffuse.map : TextureRef());
        applyLitTerms(rd, material, lighting);
        if (hasDiffuse && material.diffuse.hasMap()) {
            modulateByTexture(0, GL_PRIMARY_COLOR);
            checkGLError("the diffuse texture unit");
            if (hasReflection) {
                // No unit can add the reflection to the lit, textured colour:
                // that product exists only as the previous result of unit 1,
                // which the reflection units replace with their own. The lit
                // term is drawn on its own and the reflection added over it.
                sendGeometry(rd);
                setAdditive(rd, renderedOnce);
                rd->setTexture(0, nullptr);
            } else {
                diffuseSource = GL_TEXTURE0;
                u = 1;
            }
        } else {
            // With a reflection, the last unit adds the lit colour to it;
            // alone, the lit colour needs no unit at all.
            addLitColour = hasReflection;
        }
    }

    if (hasReflection && unitExists(rd, u)) {
        // The environment, times the reflection constant and the lighting's
        // environment colour; a lighting without a map reflects white, as the
        // fixed-function and GLSL paths do.
        const TextureRef& environment = lighting->environmentMap;
        if (environment.isNull()) {
            rd->setTexture(u, whiteTexture());
        } else {
            configureEnvironmentMap(rd, u, environment);
        }
        checkGLError("the environment map unit");

        modulateByTexture(u, GL_CONSTANT);
        const Color3 c = material.reflect.constant * lighting->environmentMapColor;
        const float envColor[4] = {c.r, c.g, c.b, 1.0f};
        glActiveTexture(GL_TEXTURE0 + u);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
        glActiveTexture(GL_TEXTURE0);
        checkGLError("the environment map combiner");
        ++u;

        if (material.reflect.hasMap() && unitExists(rd, u)) {
            rd->setTexture(u, material.reflect.map);
            modulateByTexture(u, GL_PREVIOUS);
            ++u;
            checkGLError("the reflection map unit");
        }
    }

    if (addLitColour && unitExists(rd, u)) {
        rd->setTexture(u, whiteTexture());
        addToPrevious(u, diffuseSource);
        checkGLError("the diffuse sum unit");
        ++u;
    }

    sendGeometry(rd);
    setAdditive(rd, renderedOnce);
    rd->popState();
    glPopAttrib();
    return true;
}

// ---------------------------------------------------------------- shadow-mapped light

void PosedArticulatedModel::renderShadowMappedLightPass(RenderDevice* rd, const GLight& light,
                                                        const Matrix4& lightMVP,
                                                        const TextureRef& shadowMap) const {
    const ArticulatedModel::Part::TriList& list = triList();
    const SuperShader::Material& material = list.material;
    if (material.diffuse.isBlack() && material.specular.isBlack()) {
        return;
    }

    rd->pushState();
    rd->setAlphaTest(RenderDevice::ALPHA_GREATER, ALPHA_CUTOFF);
    switch (ArticulatedModel::profile()) {
    case ArticulatedModel::FIXED_FUNCTION:
    case ArticulatedModel::PS14:
        if (list.twoSided) {
            rd->enableTwoSidedLighting();
            rd->setCullFace(RenderDevice::CULL_NONE);
        }
        renderFFShadowMappedLightPass(rd, light, lightMVP, shadowMap);
        break;
    case ArticulatedModel::PS20:
        if (list.twoSided) {
            rd->setCullFace(RenderDevice::CULL_BACK);
        }
        renderPS20ShadowMappedLightPass(rd, light, lightMVP, shadowMap);
        if (list.twoSided && list.shadowMappedShader.notNull()) {
            // The back faces, lit with the flipped normal.
            rd->setCullFace(RenderDevice::CULL_FRONT);
            list.shadowMappedShader->args.set("backside", -1.0f);
            renderPS20ShadowMappedLightPass(rd, light, lightMVP, shadowMap);
            list.shadowMappedShader->args.set("backside", 1.0f);
        }
        break;
    default:
        debugAssertM(false, "Fell through switch");
        break;
    }
    rd->popState();
}

void PosedArticulatedModel::renderFFShadowMappedLightPass(RenderDevice* rd, const GLight& light,
                                                          const Matrix4& lightMVP,
                                                          const TextureRef& shadowMap) const {
    const SuperShader::Material& material = triList().material;

    rd->configureShadowMap(SHADOW_MAP_UNIT, lightMVP, shadowMap);
    rd->setObjectToWorldMatrix(m_cframe);
    rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ONE, RenderDevice::BLENDEQ_ADD);

    // Diffuse.
    rd->setTexture(0, material.diffuse.map);
    rd->setColor(material.diffuse.constant);
    rd->setSpecularCoefficient(Color3::black());
    rd->enableLighting();
    rd->setAmbientLightColor(Color3::black());
    rd->setLight(0, light);
    sendGeometry(rd);

    if (material.specular.isBlack()) {
        return;
    }

    // Specular: in the primary colour (single-colour lighting), so that the
    // specular map and the shadow map modulate it.
    static bool checked = false;
    static bool separateSpecular = false;
    if (!checked) {
        separateSpecular = GLCaps::supports("GL_EXT_separate_specular_color");
        checked = true;
    }
    GLint colorControl = GL_SINGLE_COLOR;
    if (separateSpecular) {
        glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &colorControl);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    }
    rd->setColor(Color3::white());
    rd->setTexture(0, material.specular.map);
    rd->setSpecularCoefficient(material.specular.constant);
    GLight specularOnly = light;
    specularOnly.diffuse = false;
    rd->setLight(0, specularOnly);
    rd->setShininess(meanOf(material.specularExponent.constant));
    sendGeometry(rd);
    if (separateSpecular) {
        // Back to what it was: the render device does not track this state.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, colorControl);
    }
}
