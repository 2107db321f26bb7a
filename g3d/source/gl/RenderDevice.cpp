/*
 * Wraps fixed-function OpenGL behind a cached State record. Each setter stores the value in
 * m_state, counts the call in the frame statistics as minor or major (and whether it differed),
 * and normally touches GL only on a real change. pushState and popState save and restore whole
 * State copies; popState, beginFrame and the constructor resend everything through applyAll. A
 * frame runs from beginFrame to endFrame. When the window asks for offscreen samples, drawing goes
 * into a MultisampleBuffer that is resolved into the back buffer before a swap, pixel read or
 * screenshot. Immediate-mode and indexed drawing count triangles for a smoothed triangle rate.
 */
#include "G3D/RenderDevice.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/GWindow.h"
#include "G3D/System.h"
#include "G3D/debugAssert.h"
#include "MultisampleBuffer.h"

namespace G3D {

namespace {

// Weight of the newest frame in the smoothed triangle rate.
const double TRIANGLE_RATE_SMOOTHING = 0.1;

// GL wants column-major order, while Matrix4 is indexed [row][column]. Element m[r][c] goes to
// out[c*4+r], so the translation column m[0..2][3] lands in out[12..14].
void toGL(const Matrix4& m, float out[16]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = m[r][c];
    }
}

// Builds the 4x4 affine matrix of a CoordinateFrame directly: rotation in the upper 3x3,
// translation in out[12..14] and a bottom row of 0 0 0 1.
void toGL(const CoordinateFrame& cf, float out[16]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[c * 4 + r] = cf.rotation[r][c];
        out[12 + r] = cf.translation[r];
        out[r * 4 + 3] = 0.0f;
    }
    out[15] = 1.0f;
}

Matrix4 toMatrix4(const CoordinateFrame& cf) { return Matrix4(cf.rotation, cf.translation); }

// t -> 1 - t, for screen copies whose row 0 is the bottom.
const Matrix4& flipT() {
    static const Matrix4 m(1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

GLenum glPrimitive(RenderDevice::Primitive p) {
    switch (p) {
    case RenderDevice::POINTS: return GL_POINTS;
    case RenderDevice::LINES: return GL_LINES;
    case RenderDevice::LINE_STRIP: return GL_LINE_STRIP;
    case RenderDevice::TRIANGLES: return GL_TRIANGLES;
    case RenderDevice::TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case RenderDevice::TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    case RenderDevice::QUADS: return GL_QUADS;
    case RenderDevice::QUAD_STRIP: return GL_QUAD_STRIP;
    }
    // Values outside the enum fall back to triangles.
    return GL_TRIANGLES;
}

GLenum glBlend(RenderDevice::BlendFunc f) {
    switch (f) {
    case RenderDevice::BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case RenderDevice::BLEND_ONE: return GL_ONE;
    case RenderDevice::BLEND_ZERO: return GL_ZERO;
    case RenderDevice::BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case RenderDevice::BLEND_DST_COLOR: return GL_DST_COLOR;
    case RenderDevice::BLEND_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case RenderDevice::BLEND_DST_ALPHA: return GL_DST_ALPHA;
    case RenderDevice::BLEND_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum glBlendEq(RenderDevice::BlendEq e) {
    switch (e) {
    case RenderDevice::BLENDEQ_ADD: return GL_FUNC_ADD;
    case RenderDevice::BLENDEQ_SUBTRACT: return GL_FUNC_SUBTRACT;
    case RenderDevice::BLENDEQ_REVERSE_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case RenderDevice::BLENDEQ_MIN: return GL_MIN;
    case RenderDevice::BLENDEQ_MAX: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum glCompare(int test) {
    // DepthTest and AlphaTest share this order.
    static_assert(RenderDevice::DEPTH_NEVER_PASS == 7 && RenderDevice::ALPHA_NEVER_PASS == 7 &&
                      int(RenderDevice::DEPTH_LEQUAL) == int(RenderDevice::ALPHA_LEQUAL),
                  "depth and alpha tests share one order");
    // Indexed by the enum value, so this table's order must follow the DepthTest and AlphaTest
    // enums. Values outside 0 to 7 give GL_ALWAYS.
    static const GLenum table[] = {GL_GREATER, GL_LESS, GL_GEQUAL, GL_LEQUAL,
                                   GL_NOTEQUAL, GL_EQUAL, GL_ALWAYS, GL_NEVER};
    return (test >= 0 && test < 8) ? table[test] : GL_ALWAYS;
}

GLint glCombine(RenderDevice::CombineMode m) {
    switch (m) {
    case RenderDevice::TEX_REPLACE: return GL_REPLACE;
    case RenderDevice::TEX_MODULATE: return GL_MODULATE;
    case RenderDevice::TEX_ADD: return GL_ADD;
    case RenderDevice::TEX_BLEND: return GL_BLEND;
    case RenderDevice::TEX_DECAL: return GL_DECAL;
    }
    return GL_MODULATE;
}

}  // namespace

RenderDevice::RenderDevice(GWindow* window) : m_window(window) {
    debugAssertM(GLCaps::hasContext(), "RenderDevice needs a current OpenGL context");
    // Keeps at least one unit even when GL reports none, and never more than MAX_TEXTURE_UNITS.
    m_numUnits = std::max(1, std::min(GLCaps::numTextureUnits(), int(MAX_TEXTURE_UNITS)));
    m_lastFrameTime = System::time();
    // beginFrame pushes the whole default state to GL, so the cache and GL agree from the start.
    beginFrame();
}

RenderDevice::~RenderDevice() = default;

int RenderDevice::width() const { return m_window ? m_window->width() : 0; }
int RenderDevice::height() const { return m_window ? m_window->height() : 0; }

std::string RenderDevice::getCardDescription() const { return GLCaps::renderer(); }

// minor and major count every setter call, while minorGL and majorGL count only calls whose value
// differed. The gap between them measures redundant calls.
void RenderDevice::minorChange(bool differs) {
    ++m_frame.minor;
    if (differs) ++m_frame.minorGL;
}

void RenderDevice::majorChange(bool differs) {
    ++m_frame.major;
    if (differs) ++m_frame.majorGL;
}

// ---------------------------------------------------------------- frame

void RenderDevice::beginFrame() {
    // The resets after each assertion keep an unbalanced frame from carrying its stack or
    // primitive flag into the next one.
    debugAssertM(m_stack.empty(), "beginFrame with pushState calls not popped");
    m_stack.clear();
    debugAssertM(!m_inPrimitive, "beginFrame inside beginPrimitive");
    m_inPrimitive = false;
    m_inIndexed = false;
    m_state = State();
    // Each frame starts with the viewport covering the whole window.
    m_state.viewport = Rect2D::xywh(0, 0, static_cast<float>(width()), static_cast<float>(height()));
    m_frame = Stats();
    const int samples = m_window ? m_window->offscreenSamples() : 0;
    if (samples > 1) {
        if (!m_multisample) m_multisample.reset(new MultisampleBuffer());
        // If bind fails, m_multisampling is false and the frame draws to the window directly.
        m_multisampling = m_multisample->bind(width(), height(), samples);
    }
    // applyAll runs after the bind, so applyDrawBuffer sees whether drawing goes to the offscreen
    // buffer.
    applyAll();
}

void RenderDevice::resolveMultisampling() const {
    if (!m_multisampling) return;
    // Cleared before resolving, so the resolve happens once. resolveColorToWindow leaves the
    // window bound, and applyDrawBuffer then picks the window buffer from m_state instead of the
    // colour attachment. Any later drawing in the same frame goes straight to the window.
    m_multisampling = false;
    m_multisample->resolveColorToWindow(0, 0, width(), height());
    applyDrawBuffer();
}

void RenderDevice::endFrame() {
    debugAssertM(m_stack.empty(), "endFrame with pushState calls not popped");
    m_stats = m_frame;
    double now = System::time();
    double dt = now - m_lastFrameTime;
    m_lastFrameTime = now;
    // Skipped when no time has passed. The first measured rate is taken as is; after that, each
    // frame moves the average a tenth of the way. A smoothed rate of 1,000,000 and a measured
    // 2,000,000 give 1,100,000.
    if (dt > 0) {
        double rate = m_stats.triangles / dt;
        m_triangleRate = (m_triangleRate == 0.0)
                             ? rate
                             : m_triangleRate + (rate - m_triangleRate) * TRIANGLE_RATE_SMOOTHING;
    }
    // The resolve must come before the swap so the back buffer holds the frame.
    resolveMultisampling();
    if (m_window) m_window->swapGLBuffers();
}

void RenderDevice::setColorClearValue(const Color4& c) {
    m_clearColor = c;
    glClearColor(c.r, c.g, c.b, c.a);
}

void RenderDevice::clear(bool color, bool depth, bool stencil) {
    GLbitfield bits = 0;
    if (color) bits |= GL_COLOR_BUFFER_BIT;
    if (depth) bits |= GL_DEPTH_BUFFER_BIT;
    if (stencil) bits |= GL_STENCIL_BUFFER_BIT;
    // A clear must reach every buffer asked for, whatever the write masks.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(~0u);
    glClearDepth(1.0);
    glClearStencil(0);
    glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    glClear(bits);
    glDepthMask(m_state.depthWrite ? GL_TRUE : GL_FALSE);
    GLboolean cw = m_state.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(cw, cw, cw, cw);
}

// ---------------------------------------------------------------- viewport

void RenderDevice::applyViewport() {
    const Rect2D& v = m_state.viewport;
    int h = height();
    // Rect2D counts y down from the top, and GL counts up from the bottom. In a 600-high window, a
    // viewport spanning y 0 to 100 starts at GL y 500.
    glViewport(static_cast<GLint>(v.x0()), static_cast<GLint>(h - v.y1()),
               static_cast<GLsizei>(v.width()), static_cast<GLsizei>(v.height()));
}

void RenderDevice::setViewport(const Rect2D& v) {
    majorChange(v != m_state.viewport);
    m_state.viewport = v;
    applyViewport();
}

void RenderDevice::setDrawBuffer(DrawBuffer b) {
    majorChange(b != m_state.drawBuffer);
    m_state.drawBuffer = b;
    applyDrawBuffer();
}

void RenderDevice::applyDrawBuffer() const {
    // The offscreen buffer has one colour buffer: every choice but none
    // draws there.
    if (m_multisampling) {
        glDrawBuffer(m_state.drawBuffer == BUFFER_NONE ? GL_NONE : GL_COLOR_ATTACHMENT0);
        return;
    }
    static const GLenum table[] = {GL_NONE, GL_FRONT_LEFT, GL_FRONT_RIGHT, GL_BACK_LEFT,
                                   GL_BACK_RIGHT, GL_FRONT, GL_BACK};
    // The index is the DrawBuffer value clamped to 0 to 6, so this table follows that enum's
    // order.
    glDrawBuffer(table[std::max(0, std::min(int(m_state.drawBuffer), 6))]);
}

// ---------------------------------------------------------------- stack

void RenderDevice::pushState() {
    debugAssertM(!m_inPrimitive, "pushState inside beginPrimitive");
    ++m_frame.pushes;
    // The whole State is copied; popState restores it and resends all of it.
    m_stack.push_back(m_state);
}

void RenderDevice::popState() {
    debugAssertM(!m_stack.empty(), "popState without a matching pushState");
    // A pop with nothing pushed leaves the state unchanged.
    if (m_stack.empty()) return;
    m_state = m_stack.back();
    m_stack.pop_back();
    applyAll();
}

void RenderDevice::push2D() { push2D(getViewport()); }

void RenderDevice::push2D(const Rect2D& viewport) {
    pushState();
    majorChange(true);
    m_state.viewport = viewport;
    m_state.in2D = true;
    float w = viewport.width(), h = viewport.height();
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    // Maps x from 0..w to -1..1 and y from 0..h to 1..-1, so y 0 is the top. With w = 800, x = 400
    // gives 2*400/800 - 1 = 0. A zero or negative size is treated as 1 to avoid dividing by zero.
    m_state.projection = Matrix4(2.0f / w, 0, 0, -1,
                                 0, -2.0f / h, 0, 1,
                                 0, 0, -1, 0,
                                 0, 0, 0, 1);
    m_state.cameraToWorld = CoordinateFrame();
    m_state.objectToWorld = CoordinateFrame();
    m_state.depthTest = DEPTH_ALWAYS_PASS;
    m_state.depthWrite = false;
    m_state.lighting = false;
    m_state.cullFace = CULL_NONE;
    applyViewport();
    applyMatrices();
    applyDepthTest();
    // m_state already holds the 2D values, so GL is set directly instead of through the setters.
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    applyCull();
}

// ---------------------------------------------------------------- apply

void RenderDevice::disableClientArrays() {
    // Unbinding the buffer objects makes later array pointers refer to client memory again.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    for (int u = 0; u < m_numUnits; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// Resends every field of m_state, starting from no client arrays. The shader flip is reset and the
// program unbound before the texture units, so unit 0's matrix is built without a stale flip.
// applyShader runs last and redoes that matrix if the new shader asks for a flip. The function
// ends with unit 0 active and the modelview matrix mode selected.
void RenderDevice::applyAll() {
    disableClientArrays();

    applyViewport();
    applyDrawBuffer();
    applyBlend();
    glDepthMask(m_state.depthWrite ? GL_TRUE : GL_FALSE);
    applyDepthTest();
    GLboolean cw = m_state.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(cw, cw, cw, cw);
    applyAlphaTest();
    glFrontFace(GL_CCW);
    applyCull();
    applyRenderMode();
    glShadeModel(m_state.shadeMode == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    applyPolygonOffset();
    // Keeps lighting right when object-to-world scales normals.
    glEnable(GL_NORMALIZE);

    if (m_state.lighting) glEnable(GL_LIGHTING); else glDisable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, m_state.twoSided ? GL_TRUE : GL_FALSE);
    // Passing &ambient.r relies on the colour storing r, g, b and a as four consecutive floats.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &m_state.ambient.r);
    applyMaterial();

    glColor4f(m_state.color.r, m_state.color.g, m_state.color.b, m_state.color.a);
    glNormal3f(m_state.normal.x, m_state.normal.y, m_state.normal.z);
    glLineWidth(m_state.lineWidth);
    glPointSize(m_state.pointSize);

    applyMatrices();
    applyLights();
    m_shaderFlip = false;
    glUseProgram(0);
    for (int u = 0; u < m_numUnits; ++u) applyTextureUnit(u);
    applyShader();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
}

void RenderDevice::applyMatrices() {
    float m[16];
    glMatrixMode(GL_PROJECTION);
    toGL(m_state.projection, m);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    // The modelview matrix is world-to-camera times object-to-world.
    toGL(getModelViewMatrix(), m);
    glLoadMatrixf(m);
}

CoordinateFrame RenderDevice::getModelViewMatrix() const {
    return m_state.cameraToWorld.inverse() * m_state.objectToWorld;
}

// Leaves a matrix pushed; each caller pairs this with glPopMatrix.
void RenderDevice::pushWorldToEye() {
    float m[16];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    toGL(m_state.cameraToWorld.inverse(), m);
    glLoadMatrixf(m);
}

void RenderDevice::applyLight(int i) {
    // Only an enabled light sends a position.
    const bool enabled = m_state.lights[i].enabled;
    // GL transforms a light position by the modelview matrix current at glLightfv. With
    // world-to-eye loaded, positions are therefore given in world space.
    if (enabled) pushWorldToEye();
    sendLight(i);
    if (enabled) glPopMatrix();
}

void RenderDevice::sendLight(int i) {
    const GLight& L = m_state.lights[i];
    GLenum id = GL_LIGHT0 + i;
    if (!L.enabled) {
        glDisable(id);
        return;
    }
    glEnable(id);
    // By GL's rule, a w of 0 makes the light directional and a w of 1 makes it positional.
    float pos[4] = {L.position.x, L.position.y, L.position.z, L.position.w};
    glLightfv(id, GL_POSITION, pos);
    const float black[4] = {0, 0, 0, 1};
    float col[4] = {L.color.r, L.color.g, L.color.b, 1};
    // Per-light ambient is black, so only the global ambient from glLightModelfv counts. A light
    // with diffuse or specular off sends black for that term.
    glLightfv(id, GL_AMBIENT, black);
    glLightfv(id, GL_DIFFUSE, L.diffuse ? col : black);
    glLightfv(id, GL_SPECULAR, L.specular ? col : black);
    glLightf(id, GL_CONSTANT_ATTENUATION, L.attenuation[0]);
    glLightf(id, GL_LINEAR_ATTENUATION, L.attenuation[1]);
    glLightf(id, GL_QUADRATIC_ATTENUATION, L.attenuation[2]);
    // A cutoff of 180 turns the spot cone off.
    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
}

void RenderDevice::applyLights() {
    pushWorldToEye();
    for (int i = 0; i < MAX_LIGHTS; ++i) sendLight(i);
    glPopMatrix();
}

void RenderDevice::applyMaterial() {
    glEnable(GL_COLOR_MATERIAL);
    // The current colour drives ambient and diffuse, while specular and shininess come from
    // m_state.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    float specularRGBA[4] = {m_state.specular.r, m_state.specular.g, m_state.specular.b, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularRGBA);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m_state.shininess);
    // glColorMaterial only tracks while colours are sent: refresh the colour.
    glColor4f(m_state.color.r, m_state.color.g, m_state.color.b, m_state.color.a);
}

void RenderDevice::applyBlend() {
    // ONE, ZERO, ADD writes the source unchanged, the same as no blending, so blending is switched
    // off for it.
    if (m_state.srcBlend == BLEND_ONE && m_state.dstBlend == BLEND_ZERO && m_state.blendEq == BLENDEQ_ADD) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(glBlend(m_state.srcBlend), glBlend(m_state.dstBlend));
        glBlendEquation(glBlendEq(m_state.blendEq));
    }
}

void RenderDevice::applyAlphaTest() {
    if (m_state.alphaTest == ALPHA_ALWAYS_PASS) {
        glDisable(GL_ALPHA_TEST);
    } else {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(glCompare(m_state.alphaTest), static_cast<GLclampf>(m_state.alphaReference));
    }
}

void RenderDevice::applyDepthTest() {
    if (m_state.depthTest == DEPTH_ALWAYS_PASS) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(glCompare(m_state.depthTest));
    }
}

void RenderDevice::applyCull() {
    if (m_state.cullFace == CULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(m_state.cullFace == CULL_FRONT ? GL_FRONT : GL_BACK);
    }
}

void RenderDevice::applyPolygonOffset() {
    // One value is used for both factor and units. Zero switches the offset off for fill, line and
    // point modes.
    if (m_state.polygonOffset == 0.0f) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    } else {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glPolygonOffset(m_state.polygonOffset, m_state.polygonOffset);
    }
}

void RenderDevice::applyRenderMode() {
    GLenum mode = GL_FILL;
    if (m_state.renderMode == RENDER_WIREFRAME) mode = GL_LINE;
    if (m_state.renderMode == RENDER_POINTS) mode = GL_POINT;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void RenderDevice::applyTextureMatrix(int unit) {
    const TextureUnit& U = m_state.units[unit];
    Matrix4 m = U.matrix;
    bool flip = (U.texture.notNull() && U.texture->invertY()) || (unit == 0 && m_shaderFlip);
    // flipT multiplies from the left, so it flips t after the unit's own matrix. The flip applies
    // to a texture that reports invertY, or to unit 0 when the shader asked for it.
    if (flip) m = flipT() * m;
    // A shadow-map unit's matrix lives in its texgen planes.
    if (U.texGen == TEXGEN_SHADOW_MAP) m = Matrix4();
    float gl[16];
    toGL(m, gl);
    glActiveTexture(GL_TEXTURE0 + unit);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(gl);
    glMatrixMode(GL_MODELVIEW);
}

void RenderDevice::applyTextureUnit(int unit) {
    const TextureUnit& U = m_state.units[unit];
    glActiveTexture(GL_TEXTURE0 + unit);
    // Both targets are disabled first, so switching a unit between a 2D and a cube texture never
    // leaves both enabled.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    if (U.texture.notNull()) {
        GLenum target = U.texture->openGLTextureTarget();
        glEnable(target);
        glBindTexture(target, U.texture->openGLID());
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, glCombine(U.combine));

    // All generation is switched off, then only the coordinates the mode uses are switched back
    // on.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    if (U.texGen == TEXGEN_SPHERE_MAP) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else if (U.texGen == TEXGEN_REFLECTION_MAP) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
    } else if (U.texGen == TEXGEN_SHADOW_MAP) {
        // Eye planes are fixed through the modelview matrix of the moment:
        // world-space planes go through world-to-eye only, so the coordinates
        // are world positions whatever object-to-world the geometry has.
        pushWorldToEye();
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int i = 0; i < 4; ++i) {
            // Row i of the matrix is the plane for coordinate i, so row 0 gives s and row 3 gives
            // q.
            const float plane[4] = {U.matrix[i][0], U.matrix[i][1], U.matrix[i][2], U.matrix[i][3]};
            glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coords[i], GL_EYE_PLANE, plane);
            glEnable(enables[i]);
        }
        glPopMatrix();
    }
    // Restores the unit's current texture coordinate.
    glMultiTexCoord4f(GL_TEXTURE0 + unit, U.texCoord.x, U.texCoord.y, U.texCoord.z, U.texCoord.w);
    applyTextureMatrix(unit);
    glActiveTexture(GL_TEXTURE0);
}

void RenderDevice::applyShader() {
    const ShaderRef& s = m_state.shader;
    bool wasFlip = m_shaderFlip;
    if (s.notNull() && s->ok()) {
        glUseProgram(s->openGLProgram());
        // applyArgs reports whether unit 0 needs its t coordinate flipped. The args version is
        // kept so refreshShaderArgs can tell when the args change.
        m_shaderFlip = s->applyArgs();
        m_shaderArgsVersion = s->args.version();
        glActiveTexture(GL_TEXTURE0);
    } else {
        glUseProgram(0);
        m_shaderFlip = false;
    }
    // Unit 0's texture matrix is redone only when the flip changes.
    if (wasFlip != m_shaderFlip) applyTextureMatrix(0);
    glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- matrices

void RenderDevice::setProjectionAndCameraMatrix(const GCamera& camera) {
    majorChange(true);
    // The projection uses the current viewport, so set the viewport first.
    m_state.projection = camera.getProjectionMatrix(m_state.viewport);
    m_state.cameraToWorld = camera.getCoordinateFrame();
    applyMatrices();
    // Light positions and shadow-map eye planes go through world-to-eye, so both are resent after
    // a camera change.
    applyLights();
    applyShadowMapUnits();
}

void RenderDevice::setProjectionMatrix(const Matrix4& p) {
    majorChange(p != m_state.projection);
    m_state.projection = p;
    applyMatrices();
}

void RenderDevice::setCameraToWorldMatrix(const CoordinateFrame& c) {
    bool differs = c != m_state.cameraToWorld;
    majorChange(differs);
    m_state.cameraToWorld = c;
    applyMatrices();
    if (differs) {
        applyLights();
        applyShadowMapUnits();
    }
}

void RenderDevice::setObjectToWorldMatrix(const CoordinateFrame& c) {
    bool differs = c != m_state.objectToWorld;
    majorChange(differs);
    // An equal matrix makes no GL call, though the call is still counted.
    if (!differs) return;
    m_state.objectToWorld = c;
    applyMatrices();
}

// ---------------------------------------------------------------- simple state

void RenderDevice::setDepthWrite(bool b) {
    // The same pattern holds for the setters below: count the call, store the value, and call GL
    // only when it differs.
    bool d = b != m_state.depthWrite;
    minorChange(d);
    m_state.depthWrite = b;
    if (d) glDepthMask(b ? GL_TRUE : GL_FALSE);
}

void RenderDevice::setDepthTest(DepthTest t) {
    bool d = t != m_state.depthTest;
    minorChange(d);
    m_state.depthTest = t;
    if (d) applyDepthTest();
}

void RenderDevice::setColorWrite(bool b) {
    bool d = b != m_state.colorWrite;
    minorChange(d);
    m_state.colorWrite = b;
    GLboolean cw = b ? GL_TRUE : GL_FALSE;
    if (d) glColorMask(cw, cw, cw, cw);
}

void RenderDevice::setPolygonOffset(float offset) {
    bool d = offset != m_state.polygonOffset;
    minorChange(d);
    m_state.polygonOffset = offset;
    if (d) applyPolygonOffset();
}

void RenderDevice::setRenderMode(RenderMode m) {
    bool d = m != m_state.renderMode;
    minorChange(d);
    m_state.renderMode = m;
    if (d) applyRenderMode();
}

void RenderDevice::setShadeMode(ShadeMode m) {
    bool d = m != m_state.shadeMode;
    minorChange(d);
    m_state.shadeMode = m;
    if (d) glShadeModel(m == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
}

void RenderDevice::setCullFace(CullFace f) {
    bool d = f != m_state.cullFace;
    minorChange(d);
    m_state.cullFace = f;
    if (d) applyCull();
}

void RenderDevice::setBlendFunc(BlendFunc src, BlendFunc dst, BlendEq eq) {
    bool d = src != m_state.srcBlend || dst != m_state.dstBlend || eq != m_state.blendEq;
    minorChange(d);
    m_state.srcBlend = src;
    m_state.dstBlend = dst;
    m_state.blendEq = eq;
    if (d) applyBlend();
}

void RenderDevice::getBlendFunc(BlendFunc& src, BlendFunc& dst, BlendEq& eq) const {
    src = m_state.srcBlend;
    dst = m_state.dstBlend;
    eq = m_state.blendEq;
}

void RenderDevice::setAlphaTest(AlphaTest test, double reference) {
    bool d = test != m_state.alphaTest || reference != m_state.alphaReference;
    minorChange(d);
    m_state.alphaTest = test;
    m_state.alphaReference = reference;
    if (d) applyAlphaTest();
}

// ---------------------------------------------------------------- lighting

void RenderDevice::enableLighting() {
    // The call counts as a GL change only when lighting was off, but glEnable is sent either way.
    majorChange(!m_state.lighting);
    m_state.lighting = true;
    glEnable(GL_LIGHTING);
}

void RenderDevice::disableLighting() {
    majorChange(m_state.lighting);
    m_state.lighting = false;
    glDisable(GL_LIGHTING);
}

void RenderDevice::setAmbientLightColor(const Color3& c) { setAmbientLightColor(Color4(c, 1.0f)); }

void RenderDevice::setAmbientLightColor(const Color4& c) {
    bool d = c != m_state.ambient;
    majorChange(d);
    m_state.ambient = c;
    if (d) glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &m_state.ambient.r);
}

void RenderDevice::setLight(int i, const GLight& light) {
    debugAssertM(i >= 0 && i < MAX_LIGHTS, "Light index out of range");
    if (i < 0 || i >= MAX_LIGHTS) return;
    // Only a differing light is resent, and applyLight sends its position in world space.
    bool d = light != m_state.lights[i];
    majorChange(d);
    m_state.lights[i] = light;
    if (d) applyLight(i);
}

// This overload takes nullptr in place of a GLight and switches the light off.
void RenderDevice::setLight(int i, const void* null) {
    debugAssertM(null == nullptr, "setLight takes a GLight or null");
    (void)null;
    debugAssertM(i >= 0 && i < MAX_LIGHTS, "Light index out of range");
    if (i < 0 || i >= MAX_LIGHTS) return;
    // Disabling a light that is already off makes no GL call.
    bool d = m_state.lights[i].enabled;
    majorChange(d);
    m_state.lights[i].enabled = false;
    if (d) applyLight(i);
}

const GLight& RenderDevice::getLight(int i) const {
    // Out-of-range indices get a shared default light.
    static const GLight none;
    if (i < 0 || i >= MAX_LIGHTS) return none;
    return m_state.lights[i];
}

bool RenderDevice::lightEnabled(int i) const { return i >= 0 && i < MAX_LIGHTS && m_state.lights[i].enabled; }

void RenderDevice::enableTwoSidedLighting() {
    minorChange(!m_state.twoSided);
    m_state.twoSided = true;
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

void RenderDevice::disableTwoSidedLighting() {
    minorChange(m_state.twoSided);
    m_state.twoSided = false;
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
}

void RenderDevice::setSpecularCoefficient(const Color3& c) {
    bool d = c != m_state.specular;
    minorChange(d);
    m_state.specular = c;
    if (d) applyMaterial();
}

void RenderDevice::setSpecularCoefficient(float c) { setSpecularCoefficient(Color3(c, c, c)); }

void RenderDevice::setShininess(float s) {
    // GL accepts shininess from 0 to 128, so 200 becomes 128 and -1 becomes 0.
    s = std::max(0.0f, std::min(128.0f, s));
    bool d = s != m_state.shininess;
    minorChange(d);
    m_state.shininess = s;
    if (d) applyMaterial();
}

// ---------------------------------------------------------------- immediate mode

void RenderDevice::setColor(const Color3& c) { setColor(Color4(c, 1.0f)); }

void RenderDevice::setColor(const Color4& c) {
    bool d = c != m_state.color;
    minorChange(d);
    m_state.color = c;
    // Inside a primitive, the colour is sent even when unchanged, so it reaches GL for each vertex
    // whatever the cache holds.
    if (d || m_inPrimitive) glColor4f(c.r, c.g, c.b, c.a);
}

void RenderDevice::setNormal(const Vector3& n) {
    bool d = n != m_state.normal;
    minorChange(d);
    m_state.normal = n;
    if (d || m_inPrimitive) glNormal3f(n.x, n.y, n.z);
}

void RenderDevice::setTexCoord(int unit, const Vector4& t) {
    debugAssertM(unit >= 0 && unit < MAX_TEXTURE_UNITS, "Texture unit out of range");
    // Units past the context's count are ignored.
    if (unit < 0 || unit >= m_numUnits) return;
    minorChange(true);
    m_state.units[unit].texCoord = t;
    glMultiTexCoord4f(GL_TEXTURE0 + unit, t.x, t.y, t.z, t.w);
}

void RenderDevice::setTexCoord(int unit, const Vector3& t) { setTexCoord(unit, Vector4(t, 1.0f)); }
void RenderDevice::setTexCoord(int unit, const Vector2& t) { setTexCoord(unit, Vector4(t.x, t.y, 0, 1)); }
void RenderDevice::setTexCoord(int unit, double s) { setTexCoord(unit, Vector4(static_cast<float>(s), 0, 0, 1)); }

void RenderDevice::refreshShaderArgs() {
    // Reapplies the shader when its args version has moved since the last applyShader.
    if (m_state.shader.notNull() && m_state.shader->ok() &&
        m_state.shader->args.version() != m_shaderArgsVersion) {
        applyShader();
    }
}

void RenderDevice::beginPrimitive(Primitive p) {
    debugAssertM(!m_inPrimitive, "beginPrimitive inside beginPrimitive");
    // Shader args are applied before glBegin, since GL accepts program changes only outside
    // glBegin/glEnd.
    refreshShaderArgs();
    m_inPrimitive = true;
    m_primitive = p;
    // The vertex count feeds countPrimitive at endPrimitive.
    m_primitiveVertices = 0;
    glBegin(glPrimitive(p));
}

void RenderDevice::sendVertex(const Vector2& v) {
    ++m_primitiveVertices;
    glVertex2f(v.x, v.y);
}

void RenderDevice::sendVertex(const Vector3& v) {
    ++m_primitiveVertices;
    glVertex3f(v.x, v.y, v.z);
}

void RenderDevice::sendVertex(const Vector4& v) {
    ++m_primitiveVertices;
    glVertex4f(v.x, v.y, v.z, v.w);
}

void RenderDevice::endPrimitive() {
    debugAssertM(m_inPrimitive, "endPrimitive without beginPrimitive");
    if (!m_inPrimitive) return;
    glEnd();
    m_inPrimitive = false;
    countPrimitive(m_primitive, m_primitiveVertices);
}

void RenderDevice::countPrimitive(Primitive p, int n) {
    int t = 0;
    switch (p) {
    // Triangles per primitive, from the vertex count. TRIANGLES with 7 gives 2, a strip or fan of
    // 5 gives 3, QUADS with 8 gives 4, and QUAD_STRIP with 6 gives (6-2)/2*2 = 4. Points and lines
    // count none.
    case TRIANGLES: t = n / 3; break;
    case TRIANGLE_STRIP:
    case TRIANGLE_FAN: t = std::max(0, n - 2); break;
    case QUADS: t = (n / 4) * 2; break;
    case QUAD_STRIP: t = std::max(0, (n - 2) / 2) * 2; break;
    default: t = 0; break;
    }
    m_frame.triangles += t;
}

void RenderDevice::setLineWidth(float w) {
    bool d = w != m_state.lineWidth;
    minorChange(d);
    m_state.lineWidth = w;
    if (d) glLineWidth(w);
}

void RenderDevice::setPointSize(float s) {
    bool d = s != m_state.pointSize;
    minorChange(d);
    m_state.pointSize = s;
    if (d) glPointSize(s);
}

// ---------------------------------------------------------------- indexed

void RenderDevice::beginIndexedPrimitives() {
    debugAssertM(!m_inIndexed, "beginIndexedPrimitives twice");
    m_inIndexed = true;
    // -1 means no vertex array is set yet, so the index checks skip the upper bound.
    m_indexedVertexCount = -1;
}

void RenderDevice::bindArray(unsigned int which, const VAR& v, int unit) {
    if (!v.valid() || v.components() == 0) return;
    unsigned int buffer = v.area()->openGLVertexBufferObject();
    const void* pointer;
    // With a buffer object bound, the pointer argument is a byte offset into it; otherwise it is
    // the CPU copy's address.
    if (buffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        pointer = reinterpret_cast<const void*>(v.offset());
    } else {
        // Made without a context: draw from the CPU copy.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        pointer = v.cpuData();
    }
    switch (which) {
    case GL_VERTEX_ARRAY:
        // A stride of 0 means tightly packed floats.
        glVertexPointer(v.components(), GL_FLOAT, 0, pointer);
        glEnableClientState(GL_VERTEX_ARRAY);
        break;
    case GL_NORMAL_ARRAY:
        debugAssertM(v.components() == 3, "A normal array holds Vector3s");
        glNormalPointer(GL_FLOAT, 0, pointer);
        glEnableClientState(GL_NORMAL_ARRAY);
        break;
    case GL_COLOR_ARRAY:
        glColorPointer(v.components(), GL_FLOAT, 0, pointer);
        glEnableClientState(GL_COLOR_ARRAY);
        break;
    case GL_TEXTURE_COORD_ARRAY:
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glTexCoordPointer(v.components(), GL_FLOAT, 0, pointer);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
        break;
    default:
        break;
    }
    // GL records the buffer binding when each pointer is set, so the array buffer can be unbound
    // right away.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RenderDevice::setVertexArray(const VAR& v) {
    debugAssertM(m_inIndexed, "setVertexArray outside beginIndexedPrimitives");
    // An invalid VAR records 0 vertices, so every later index is rejected.
    m_indexedVertexCount = v.valid() ? v.size() : 0;
    bindArray(GL_VERTEX_ARRAY, v, 0);
}

void RenderDevice::setNormalArray(const VAR& v) { bindArray(GL_NORMAL_ARRAY, v, 0); }
void RenderDevice::setColorArray(const VAR& v) { bindArray(GL_COLOR_ARRAY, v, 0); }

void RenderDevice::setTexCoordArray(int unit, const VAR& v) {
    debugAssertM(unit >= 0 && unit < m_numUnits, "Texture unit out of range");
    if (unit < 0 || unit >= m_numUnits) return;
    bindArray(GL_TEXTURE_COORD_ARRAY, v, unit);
}

void RenderDevice::sendIndices(Primitive p, const Array<int>& indices) {
    sendIndices(p, indices.size(), indices.getCArray());
}

void RenderDevice::sendIndices(Primitive p, int n, const int* indices) {
    debugAssertM(m_inIndexed, "sendIndices outside beginIndexedPrimitives");
    if (n <= 0 || indices == nullptr) return;
    // An index past the vertex array would make GL read outside it.
    for (int i = 0; i < n; ++i) {
        // One bad index cancels the whole draw. With 4 vertices, an index of 4 or -1 stops it
        // before any GL call.
        if (indices[i] < 0 || (m_indexedVertexCount >= 0 && indices[i] >= m_indexedVertexCount)) {
            debugAssertM(false, "Index outside the vertex array");
            return;
        }
    }
    refreshShaderArgs();
    // With no element buffer bound, glDrawElements reads indices from client memory. The negative
    // check above means reading them as unsigned gives the same values.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(glPrimitive(p), n, GL_UNSIGNED_INT, indices);
    // Triangles are counted from the index count, as in endPrimitive.
    countPrimitive(p, n);
}

void RenderDevice::sendSequentialIndices(Primitive p, int count) {
    debugAssertM(m_inIndexed, "sendSequentialIndices outside beginIndexedPrimitives");
    if (count <= 0) return;
    // Sequential indices run from 0 to count-1, so count may equal the vertex count but not exceed
    // it.
    if (m_indexedVertexCount >= 0 && count > m_indexedVertexCount) {
        debugAssertM(false, "Index outside the vertex array");
        return;
    }
    refreshShaderArgs();
    glDrawArrays(glPrimitive(p), 0, count);
    countPrimitive(p, count);
}

void RenderDevice::endIndexedPrimitives() {
    debugAssertM(m_inIndexed, "endIndexedPrimitives without beginIndexedPrimitives");
    m_inIndexed = false;
    disableClientArrays();
    // Arrays leave the current colour and normal undefined.
    glColor4f(m_state.color.r, m_state.color.g, m_state.color.b, m_state.color.a);
    glNormal3f(m_state.normal.x, m_state.normal.y, m_state.normal.z);
}

// ---------------------------------------------------------------- textures

void RenderDevice::setTexture(int unit, const TextureRef& t) {
    debugAssertM(unit >= 0 && unit < MAX_TEXTURE_UNITS, "Texture unit out of range");
    if (unit < 0 || unit >= m_numUnits) return;
    bool d = t != m_state.units[unit].texture;
    majorChange(d);
    m_state.units[unit].texture = t;
    // Only a different texture is rebound.
    if (d) applyTextureUnit(unit);
}

TextureRef RenderDevice::getTexture(int unit) const {
    if (unit < 0 || unit >= MAX_TEXTURE_UNITS) return TextureRef();
    return m_state.units[unit].texture;
}

void RenderDevice::setTextureMatrix(int unit, const Matrix4& m) {
    if (unit < 0 || unit >= m_numUnits) return;
    majorChange(m != m_state.units[unit].matrix);
    m_state.units[unit].matrix = m;
    // Applied even when the matrix is equal, and the active unit is set back to 0 afterwards.
    applyTextureMatrix(unit);
    glActiveTexture(GL_TEXTURE0);
}

void RenderDevice::setTextureMatrix(int unit, const CoordinateFrame& c) { setTextureMatrix(unit, toMatrix4(c)); }

Matrix4 RenderDevice::getTextureMatrix(int unit) const {
    if (unit < 0 || unit >= MAX_TEXTURE_UNITS) return Matrix4();
    return m_state.units[unit].matrix;
}

void RenderDevice::setTextureCombineMode(int unit, CombineMode m) {
    if (unit < 0 || unit >= m_numUnits) return;
    minorChange(m != m_state.units[unit].combine);
    m_state.units[unit].combine = m;
    glActiveTexture(GL_TEXTURE0 + unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, glCombine(m));
    glActiveTexture(GL_TEXTURE0);
}

RenderDevice::CombineMode RenderDevice::textureCombineMode(int unit) const {
    if (unit < 0 || unit >= MAX_TEXTURE_UNITS) return TEX_MODULATE;
    return m_state.units[unit].combine;
}

RenderDevice::TexGen RenderDevice::texGen(int unit) const {
    if (unit < 0 || unit >= MAX_TEXTURE_UNITS) return TEXGEN_NONE;
    return m_state.units[unit].texGen;
}

void RenderDevice::configureSphereMap(int unit, const TextureRef& t) {
    if (unit < 0 || unit >= m_numUnits) return;
    majorChange(true);
    m_state.units[unit].texture = t;
    m_state.units[unit].texGen = TEXGEN_SPHERE_MAP;
    // Sphere maps use the identity texture matrix.
    m_state.units[unit].matrix = Matrix4();
    applyTextureUnit(unit);
}

void RenderDevice::configureReflectionMap(int unit, const TextureRef& cubeMap) {
    if (unit < 0 || unit >= m_numUnits) return;
    majorChange(true);
    TextureUnit& U = m_state.units[unit];
    U.texture = cubeMap;
    U.texGen = TEXGEN_REFLECTION_MAP;
    // Reflection vectors come out in eye space; the camera rotation takes
    // them to world space, where the cube map lives.
    U.matrix = Matrix4(m_state.cameraToWorld.rotation, Vector3::zero());
    // The matrix set above is the camera rotation at call time, and a later camera change does not
    // update it. Set the camera before configuring.
    applyTextureUnit(unit);
}

void RenderDevice::configureShadowMap(int unit, const Matrix4& lightMVP, const TextureRef& shadowMap) {
    if (unit < 0 || unit >= m_numUnits) return;
    majorChange(true);
    TextureUnit& U = m_state.units[unit];
    U.texture = shadowMap;
    U.texGen = TEXGEN_SHADOW_MAP;
    // Clip space [-1, 1] to texture space [0, 1], depth pulled slightly
    // towards the light.
    const Matrix4 bias(0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f, 0.497f, 0, 0, 0, 1);
    // bias maps a clip x or y of -1 to 0 and of 1 to 1 (0.5*1+0.5), and a clip z of 1 to 0.997. It
    // is applied after lightMVP, and applyTextureUnit turns the result into eye-linear planes.
    U.matrix = bias * lightMVP;
    applyTextureUnit(unit);
}

void RenderDevice::applyShadowMapUnits() {
    // Eye planes are fixed through the camera at send time, so each shadow-map unit is resent
    // after the camera moves.
    for (int u = 0; u < m_numUnits; ++u) {
        if (m_state.units[u].texGen == TEXGEN_SHADOW_MAP) applyTextureUnit(u);
    }
}

// ---------------------------------------------------------------- shader

void RenderDevice::setShader(const ShaderRef& s) {
    bool d = s != m_state.shader;
    majorChange(d);
    m_state.shader = s;
    // Sampler bindings replace the units' textures; put them back first.
    for (int u = 0; u < m_numUnits; ++u) applyTextureUnit(u);
    applyShader();
}

// ---------------------------------------------------------------- screen

Color4 RenderDevice::readPixel(int x, int y) const {
    float px[4] = {0, 0, 0, 0};
    // Any offscreen frame is resolved first, so the back buffer holds it.
    resolveMultisampling();
    glReadBuffer(GL_BACK);
    // An alignment of 1 keeps rows unpadded.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // y counts from the top, so in a 600-high window, y 0 reads GL row 599.
    glReadPixels(x, height() - 1 - y, 1, 1, GL_RGBA, GL_FLOAT, px);
    return Color4(px[0], px[1], px[2], px[3]);
}

void RenderDevice::screenshotPic(GImage& dest, bool useBackBuffer) const {
    int w = width(), h = height();
    dest.resize(w, h, 3);
    // dest is resized to w by h even when the size is empty.
    if (w <= 0 || h <= 0) return;
    resolveMultisampling();
    glReadBuffer(useBackBuffer ? GL_BACK : GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, dest.byte());
    // GL returns rows bottom-up; the flip makes row 0 the top of the image.
    dest.flipVertical();
}

float RenderDevice::readDepth(int x, int y) const {
    // x and y here are GL window coordinates with row 0 at the bottom, unlike readPixel. A point
    // outside the window gives 1.0.
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 1.0f;
    // Depth lives in the offscreen buffer whenever one exists, since the resolve copies only
    // colour.
    if (m_multisample && m_multisample->valid()) return m_multisample->readDepth(x, y);
    float depth = 1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

}  // namespace G3D
