// RenderDevice: the drawing state over OpenGL, with a save/restore stack.
//
// Every setter records its value in the current state and sends it to GL at
// once; pushState saves the whole state and popState restores it and applies
// it to GL again (so raw GL changes made in between, such as a sphere-map
// texgen, are undone). See State below for what the stack covers.
//
// Choices of this layer:
//  - beginFrame resets the state to these defaults: depth test LEQUAL (added
//    passes redraw the same triangles), depth and colour writes on, blending
//    ONE/ZERO, alpha test always passes, back faces culled with CCW front
//    faces, lighting and every light off, ambient black, specular black,
//    shininess 0, colour white, smooth shading, no textures, no shader, line
//    width 1, point size 1, polygon offset 0, solid rendering, 3-D mode with
//    identity matrices and the whole window as viewport;
//  - the colour drives the lit ambient and diffuse (GL_COLOR_MATERIAL);
//  - lights are placed in world space whatever the object-to-world matrix:
//    their positions are sent with the camera matrix loaded, and sent again
//    when the camera changes;
//  - matrices reach GL eagerly (GL_MODELVIEW = camera^-1 * object-to-world),
//    so raw GL code draws with them;
//  - at rest no buffer object is bound, client arrays are off, texture unit 0
//    is active and the matrix mode is GL_MODELVIEW;
//  - statistics: "minor" changes are colour, normal, texture coordinate,
//    line width, point size, polygon offset, shading, alpha test, depth and
//    colour writes, depth test and blending; "major" changes are textures,
//    shader, lights, lighting on/off, matrices, 2-D mode and viewport.
//    "Requested" counts every call, "OpenGL" the calls whose value differed.
//    The getters report the last finished frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "G3D/Array.h"
#include "G3D/Color3.h"
#include "G3D/Color4.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/GLight.h"
#include "G3D/Matrix4.h"
#include "G3D/Rect2D.h"
#include "G3D/Shader.h"
#include "G3D/Texture.h"
#include "G3D/VARArea.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/Vector4.h"

namespace G3D {

class GCamera;
class GImage;
class GWindow;
class MultisampleBuffer;

class RenderDevice {
public:
    // Texture units the state stack tracks.
    static constexpr int MAX_TEXTURE_UNITS = 8;
    static constexpr int MAX_LIGHTS = 8;

    enum Primitive { POINTS, LINES, LINE_STRIP, TRIANGLES, TRIANGLE_STRIP, TRIANGLE_FAN, QUADS, QUAD_STRIP };
    enum DepthTest {
        DEPTH_GREATER, DEPTH_LESS, DEPTH_GREATER_OR_EQUAL, DEPTH_LEQUAL, DEPTH_NOT_EQUAL,
        DEPTH_EQUAL, DEPTH_ALWAYS_PASS, DEPTH_NEVER_PASS
    };
    enum AlphaTest {
        ALPHA_GREATER, ALPHA_LESS, ALPHA_GEQUAL, ALPHA_LEQUAL, ALPHA_NOT_EQUAL, ALPHA_EQUAL,
        ALPHA_ALWAYS_PASS, ALPHA_NEVER_PASS
    };
    enum BlendFunc {
        BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLEND_ONE, BLEND_ZERO, BLEND_SRC_COLOR,
        BLEND_DST_COLOR, BLEND_ONE_MINUS_SRC_COLOR, BLEND_DST_ALPHA, BLEND_ONE_MINUS_DST_ALPHA
    };
    enum BlendEq { BLENDEQ_ADD, BLENDEQ_SUBTRACT, BLENDEQ_REVERSE_SUBTRACT, BLENDEQ_MIN, BLENDEQ_MAX };
    enum CullFace { CULL_FRONT, CULL_BACK, CULL_NONE };
    enum RenderMode { RENDER_SOLID, RENDER_WIREFRAME, RENDER_POINTS };
    enum ShadeMode { SHADE_FLAT, SHADE_SMOOTH };
    // Choice of numbering: 2 and 4 are the right-eye buffers.
    enum DrawBuffer {
        BUFFER_NONE = 0, BUFFER_FRONT_LEFT = 1, BUFFER_FRONT_RIGHT = 2, BUFFER_BACK_LEFT = 3,
        BUFFER_BACK_RIGHT = 4, BUFFER_FRONT = 5, BUFFER_BACK = 6
    };
    // How a texture unit combines with the incoming colour.
    enum CombineMode { TEX_REPLACE, TEX_MODULATE, TEX_ADD, TEX_BLEND, TEX_DECAL };
    // Texture coordinate generation of a unit. TEXGEN_SHADOW_MAP: world
    // positions carried by the unit's matrix (see configureShadowMap).
    enum TexGen { TEXGEN_NONE, TEXGEN_SPHERE_MAP, TEXGEN_REFLECTION_MAP, TEXGEN_SHADOW_MAP };

    // Draws into window's context (which must be current). Does not own it.
    explicit RenderDevice(GWindow* window);
    ~RenderDevice();

    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // ---- Frame ----
    // Resets the state to the defaults (see above) and the frame counters.
    // When the window's anti-aliasing samples are had offscreen (see
    // GWindow), the frame is drawn into the offscreen multisampled buffer.
    void beginFrame();
    // Finishes the frame's statistics, resolves the multisampled frame (if
    // it is still drawn offscreen) into the window and swaps the buffers.
    void endFrame();
    // Whether drawing currently goes to the offscreen multisampled buffer.
    bool multisamplingOffscreen() const { return m_multisampling; }
    // Clears the chosen buffers of the whole window (colour to the clear
    // value, depth to 1, stencil to 0), whatever the write masks.
    void clear(bool color = true, bool depth = true, bool stencil = true);
    void setColorClearValue(const Color4& c);

    // ---- Window and viewport ----
    GWindow* window() const { return m_window; }
    // Drawable size in pixels.
    int width() const;
    int height() const;
    // The viewport in window pixels, origin top left.
    Rect2D getViewport() const { return m_state.viewport; }
    void setViewport(const Rect2D& v);
    // The GL renderer string ("llvmpipe ..." under Xvfb).
    std::string getCardDescription() const;
    DrawBuffer drawBuffer() const { return m_state.drawBuffer; }
    void setDrawBuffer(DrawBuffer b);

    // ---- State stack ----
    void pushState();
    void popState();
    // pushState plus a pixel projection for viewport (origin top left, y down),
    // identity camera and object matrices, depth test and writes off,
    // lighting off, culling off. Blending is left as it was.
    void push2D();
    void push2D(const Rect2D& viewport);
    void pop2D() { popState(); }
    bool in2DMode() const { return m_state.in2D; }

    // ---- Matrices ----
    // Projection from camera for the current viewport, and the camera frame.
    void setProjectionAndCameraMatrix(const GCamera& camera);
    Matrix4 getProjectionMatrix() const { return m_state.projection; }
    void setProjectionMatrix(const Matrix4& p);
    CoordinateFrame getCameraToWorldMatrix() const { return m_state.cameraToWorld; }
    void setCameraToWorldMatrix(const CoordinateFrame& c);
    CoordinateFrame getObjectToWorldMatrix() const { return m_state.objectToWorld; }
    void setObjectToWorldMatrix(const CoordinateFrame& c);
    // camera^-1 * object-to-world.
    CoordinateFrame getModelViewMatrix() const;

    // ---- Depth, colour, polygons ----
    void setDepthWrite(bool b);
    bool depthWrite() const { return m_state.depthWrite; }
    void setDepthTest(DepthTest t);
    DepthTest depthTest() const { return m_state.depthTest; }
    void setColorWrite(bool b);
    bool colorWrite() const { return m_state.colorWrite; }
    // Depth offset in units of the smallest depth step (negative pulls towards
    // the viewer); 0 switches the offset off.
    void setPolygonOffset(float offset);
    float polygonOffset() const { return m_state.polygonOffset; }
    void setRenderMode(RenderMode m);
    RenderMode renderMode() const { return m_state.renderMode; }
    void setShadeMode(ShadeMode m);
    ShadeMode shadeMode() const { return m_state.shadeMode; }
    void setCullFace(CullFace f);
    CullFace cullFace() const { return m_state.cullFace; }

    // ---- Blending and alpha ----
    void setBlendFunc(BlendFunc src, BlendFunc dst, BlendEq eq = BLENDEQ_ADD);
    void getBlendFunc(BlendFunc& src, BlendFunc& dst, BlendEq& eq) const;
    // Fragments pass when their alpha compares true against reference.
    void setAlphaTest(AlphaTest test, double reference);
    AlphaTest alphaTest() const { return m_state.alphaTest; }
    double alphaTestReference() const { return m_state.alphaReference; }

    // ---- Lighting ----
    void enableLighting();
    void disableLighting();
    bool lighting() const { return m_state.lighting; }
    void setAmbientLightColor(const Color3& c);
    void setAmbientLightColor(const Color4& c);
    Color4 ambientLightColor() const { return m_state.ambient; }
    // Sets light i (0..7), placed in world space; enabled as light.enabled says.
    void setLight(int i, const GLight& light);
    // Switches light i off.
    void setLight(int i, const void* null);
    const GLight& getLight(int i) const;
    bool lightEnabled(int i) const;
    // Lights both faces; never switches lighting on.
    void enableTwoSidedLighting();
    void disableTwoSidedLighting();
    bool twoSidedLighting() const { return m_state.twoSided; }
    void setSpecularCoefficient(const Color3& c);
    void setSpecularCoefficient(float c);
    Color3 specularCoefficient() const { return m_state.specular; }
    // Clamped to [0, 128].
    void setShininess(float s);
    float shininess() const { return m_state.shininess; }

    // ---- Immediate mode ----
    // A Color3 gets alpha 1. Allowed inside a primitive.
    void setColor(const Color4& c);
    void setColor(const Color3& c);
    Color4 color() const { return m_state.color; }
    void setNormal(const Vector3& n);
    void setTexCoord(int unit, const Vector4& t);
    void setTexCoord(int unit, const Vector3& t);
    void setTexCoord(int unit, const Vector2& t);
    void setTexCoord(int unit, double s);
    void beginPrimitive(Primitive p);
    void sendVertex(const Vector2& v);
    void sendVertex(const Vector3& v);
    void sendVertex(const Vector4& v);
    void endPrimitive();
    void setLineWidth(float w);
    float lineWidth() const { return m_state.lineWidth; }
    void setPointSize(float s);
    float pointSize() const { return m_state.pointSize; }

    // ---- Indexed drawing from VARs ----
    void beginIndexedPrimitives();
    void setVertexArray(const VAR& v);
    void setNormalArray(const VAR& v);
    void setColorArray(const VAR& v);
    void setTexCoordArray(int unit, const VAR& v);
    void sendIndices(Primitive p, const Array<int>& indices);
    void sendIndices(Primitive p, int numIndices, const int* indices);
    // Draws the first count vertices in order.
    void sendSequentialIndices(Primitive p, int count);
    void endIndexedPrimitives();

    // ---- Textures ----
    // Binds t on unit and enables its target (2-D or cube); null unbinds
    // and disables the unit. A screen copy (invertY) loads a t -> 1 - t flip
    // into the unit's texture matrix.
    void setTexture(int unit, const TextureRef& t);
    void setTexture(int unit, std::nullptr_t) { setTexture(unit, TextureRef()); }
    TextureRef getTexture(int unit) const;
    void setTextureMatrix(int unit, const Matrix4& m);
    void setTextureMatrix(int unit, const CoordinateFrame& c);
    Matrix4 getTextureMatrix(int unit) const;
    void setTextureCombineMode(int unit, CombineMode m);
    CombineMode textureCombineMode(int unit) const;
    // Sphere-map texture coordinates on unit (s, t).
    void configureSphereMap(int unit, const TextureRef& t);
    // Reflection-vector texture coordinates (s, t, r) in world space: the
    // unit's texture matrix holds the camera rotation.
    void configureReflectionMap(int unit, const TextureRef& cubeMap);
    // Shadow-map lookup on unit: lightMVP takes world space to the light's
    // clip space, shadowMap is the light's depth map (a depth texture compares
    // and gives 1 where lit, 0 in shadow, modulating the colour). Works for
    // every object-to-world matrix and camera set afterwards (eye-linear
    // texgen from world-space planes, sent again when the camera changes).
    // The unit's matrix becomes B x lightMVP, B taking clip space to [0, 1];
    // choice: B's depth offset is 0.497 instead of 0.5, so that a lit
    // surface does not shadow itself. Screen copies are not flipped here:
    // the map is read in GL's own bottom-up convention.
    void configureShadowMap(int unit, const Matrix4& lightMVP, const TextureRef& shadowMap);
    TexGen texGen(int unit) const;
    // Texture units the device uses (at most MAX_TEXTURE_UNITS).
    int numTextureUnits() const { return m_numUnits; }

    // ---- Shader ----
    // Binds s with its arguments; null (or a shader that is not ok) means
    // fixed function.
    void setShader(const ShaderRef& s);
    void setShader(std::nullptr_t) { setShader(ShaderRef()); }
    ShaderRef getShader() const { return m_state.shader; }

    // ---- Screen ----
    // The colour at window pixel (x, y) (origin top left) of the back buffer.
    Color4 readPixel(int x, int y) const;
    // The whole drawable as an RGB image, row 0 at the top.
    void screenshotPic(GImage& dest, bool useBackBuffer = true) const;
    // The scene's depth at window pixel (x, y) (GL window coordinates: origin
    // bottom left), 1 outside the window. With offscreen samples it is one
    // sample of the offscreen buffer's pixel, also after the colour was read.
    // Reading the colour (readPixel, screenshotPic) ends the multisampled part
    // of the frame, keeping its picture.
    float readDepth(int x, int y) const;

    // ---- Statistics (last finished frame) ----
    int getNumMinorStateChanges() const { return m_stats.minor; }
    int getNumMinorOpenGLStateChanges() const { return m_stats.minorGL; }
    int getNumMajorStateChanges() const { return m_stats.major; }
    int getNumMajorOpenGLStateChanges() const { return m_stats.majorGL; }
    int getNumPushStateCalls() const { return m_stats.pushes; }
    int getTrianglesPerFrame() const { return m_stats.triangles; }
    // Triangles per second, smoothed over frames.
    double getTriangleRate() const { return m_triangleRate; }

    // Pushes currently open (for checks that pushes and pops balance).
    int stateStackDepth() const { return static_cast<int>(m_stack.size()); }

private:
    struct TextureUnit {
        TextureRef texture;
        Matrix4 matrix;
        TexGen texGen = TEXGEN_NONE;
        CombineMode combine = TEX_MODULATE;
        Vector4 texCoord = Vector4(0, 0, 0, 1);
    };

    // Everything push and pop save and restore.
    struct State {
        Rect2D viewport;
        DrawBuffer drawBuffer = BUFFER_BACK;
        Matrix4 projection;
        CoordinateFrame cameraToWorld;
        CoordinateFrame objectToWorld;
        bool in2D = false;

        BlendFunc srcBlend = BLEND_ONE;
        BlendFunc dstBlend = BLEND_ZERO;
        BlendEq blendEq = BLENDEQ_ADD;
        bool depthWrite = true;
        DepthTest depthTest = DEPTH_LEQUAL;
        bool colorWrite = true;
        AlphaTest alphaTest = ALPHA_ALWAYS_PASS;
        double alphaReference = 0.0;
        CullFace cullFace = CULL_BACK;
        RenderMode renderMode = RENDER_SOLID;
        ShadeMode shadeMode = SHADE_SMOOTH;
        float polygonOffset = 0.0f;

        bool lighting = false;
        GLight lights[MAX_LIGHTS];
        Color4 ambient = Color4(0, 0, 0, 1);
        bool twoSided = false;

        Color4 color = Color4(1, 1, 1, 1);
        Vector3 normal = Vector3(0, 0, 1);
        Color3 specular = Color3(0, 0, 0);
        float shininess = 0.0f;

        TextureUnit units[MAX_TEXTURE_UNITS];
        ShaderRef shader;
        float lineWidth = 1.0f;
        float pointSize = 1.0f;
    };

    struct Stats {
        int minor = 0, minorGL = 0, major = 0, majorGL = 0, pushes = 0, triangles = 0;
    };

    // Sends the whole state to GL.
    void applyAll();
    void applyMatrices();
    void applyLight(int i);
    void applyLights();
    // Pushes the modelview matrix and loads world-to-eye, so positions and
    // eye planes can be given in world space; the caller pops it.
    void pushWorldToEye();
    // Sends light i with world-to-eye already loaded.
    void sendLight(int i);
    void applyTextureUnit(int unit);
    // Sends the eye-linear planes of the shadow-map units again (after a
    // camera change).
    void applyShadowMapUnits();
    void applyTextureMatrix(int unit);
    void applyShader();
    void applyBlend();
    void applyAlphaTest();
    void applyDepthTest();
    void applyCull();
    void applyPolygonOffset();
    void applyRenderMode();
    void applyMaterial();
    void applyViewport();
    void applyDrawBuffer() const;
    // Ends the multisampled part of the frame: its picture so far is
    // resolved into the window's back buffer, and later drawing in this
    // frame goes straight to the window, one sample per pixel. Does nothing
    // when the frame is not drawn offscreen. Const for the readers, which
    // leave the drawing state alone.
    void resolveMultisampling() const;
    void minorChange(bool differs);
    void majorChange(bool differs);
    void countPrimitive(Primitive p, int vertices);
    // Sends the current shader's arguments again when they changed since
    // they were last sent.
    void refreshShaderArgs();
    // Unbinds the buffers and disables every vertex array.
    void disableClientArrays();
    void bindArray(unsigned int glArray, const VAR& v, int unit);

    GWindow* m_window;
    // The offscreen multisampled frame buffer, when the window's samples are
    // had offscreen; m_multisampling while the frame draws into it.
    std::unique_ptr<MultisampleBuffer> m_multisample;
    mutable bool m_multisampling = false;
    int m_numUnits = 1;
    State m_state;
    std::vector<State> m_stack;
    Color4 m_clearColor = Color4(0, 0, 0, 1);

    Primitive m_primitive = TRIANGLES;
    int m_primitiveVertices = 0;
    bool m_inPrimitive = false;
    bool m_inIndexed = false;
    // Whether the bound shader's sampler needs unit 0 flipped.
    bool m_shaderFlip = false;
    // Argument version of the bound shader when its arguments were applied.
    int m_shaderArgsVersion = -1;
    // Elements of the vertex array of the current indexed draw (-1: unknown).
    int m_indexedVertexCount = -1;

    Stats m_frame;
    Stats m_stats;
    double m_triangleRate = 0.0;
    double m_lastFrameTime = 0.0;
};

}  // namespace G3D
