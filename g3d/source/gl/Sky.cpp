/*
 * Builds and draws a skybox from six face images, adding sun and moon discs and a screen-space
 * lens flare. create loads the faces named by replacing the '*' in a pattern with each suffix,
 * optionally box-shrinks them, and makes one 2D texture per face for drawing. It also makes a cube
 * map, resampled into GL's face layout when the faces are square. render draws the six faces as
 * unit quads around a camera with its translation removed, then adds the sun and moon as additive
 * billboards. renderLensFlare projects the sun to the screen, checks the depth buffer for cover,
 * draws blended discs through the viewport centre and records in m_flareDrawn whether it drew
 * them.
 */
#include "G3D/Sky.h"

#include <GL/gl.h>

#include <cmath>

#include "G3D/Color3uint8.h"
#include "G3D/GImage.h"
#include "G3D/LightingParameters.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"

namespace G3D {

// One suffix per face, in the same order as FACE_FRAME and the cube-map faces; create splices one
// into the file pattern for each face.
const char* const Sky::FACE_SUFFIX[6] = {"rt", "lf", "up", "dn", "bk", "ft"};

namespace {

// Angular size of the sun and moon discs (half side of their quads at unit
// distance).
const float SUN_SIZE = 0.06f;
// These are half sides of the billboards at distance 1; the sun quad spans 0.12 units.
const float MOON_SIZE = 0.04f;
// Side of the procedural disc textures, texels.
const int DISC_TEXTURE_SIZE = 64;
// Flare discs: position along the sun-centre line (0 = sun, 1 = centre,
// 2 = mirrored), radius in pixels, colour.
struct FlareDisc {
    float t;
    float radius;
    Color4 color;
};
// Each disc sits at sun + (centre - sun) * t. With the sun at (100, 100) and the centre at (400,
// 300), t = 0.5 gives (250, 200) and t = 1.9 gives (670, 480), past the centre on the far side.
const FlareDisc FLARE[] = {
    {0.0f, 60, Color4(1.0f, 1.0f, 0.9f, 0.35f)}, {0.5f, 12, Color4(0.6f, 0.8f, 1.0f, 0.2f)},
    {1.1f, 25, Color4(1.0f, 0.7f, 0.4f, 0.15f)}, {1.5f, 8, Color4(0.5f, 1.0f, 0.5f, 0.2f)},
    {1.9f, 40, Color4(0.6f, 0.6f, 1.0f, 0.12f)},
};

// View frame of each face seen from inside: forward, right and up (image
// top), in cube-map order.
struct FaceFrame {
    Vector3 F, R, U;
};
// render places each face quad at F plus or minus R and U, and toGLCubeFaces uses these frames to
// find where a GL texel falls in these images.
const FaceFrame FACE_FRAME[6] = {
    {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0)},     // rt +X
    {Vector3(-1, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0)},   // lf -X
    {Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, -1)},   // up +Y, top towards ft
    {Vector3(0, -1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1)},   // dn -Y, top towards bk
    {Vector3(0, 0, 1), Vector3(-1, 0, 0), Vector3(0, 1, 0)},    // bk +Z
    {Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(0, 1, 0)},    // ft -Z
};

// The direction of texel (s, t) of a GL cube-map face (s, t in [-1, 1]).
Vector3 glCubeDirection(int face, float sc, float tc) {
    // These are GL's cube-map face coordinates: on the +X face t grows downward and s grows
    // towards -Z. The major component is always plus or minus 1 on the face's own axis.
    switch (face) {
    case 0: return Vector3(1, -tc, -sc);
    case 1: return Vector3(-1, -tc, sc);
    case 2: return Vector3(sc, 1, tc);
    case 3: return Vector3(sc, -1, -tc);
    case 4: return Vector3(sc, -tc, 1);
    default: return Vector3(-sc, -tc, -1);
    }
}

// A radial disc: opaque in the middle, fading at the rim.
GImage discImage(const Color3& c, float hardness) {
    GImage im(DISC_TEXTURE_SIZE, DISC_TEXTURE_SIZE, 4);
    for (int y = 0; y < DISC_TEXTURE_SIZE; ++y) {
        for (int x = 0; x < DISC_TEXTURE_SIZE; ++x) {
            // Texel centres map into [-1, 1], so r is 0 at the middle and 1 at the edge of the
            // inscribed circle.
            float dx = (x + 0.5f) / DISC_TEXTURE_SIZE * 2 - 1, dy = (y + 0.5f) / DISC_TEXTURE_SIZE * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            // Alpha rises from the rim inwards at rate hardness and then saturates. With hardness
            // 4, r = 0.9 gives alpha 0.4, and everything within r = 0.75 is opaque.
            float a = r >= 1 ? 0.0f : std::min(1.0f, (1 - r) * hardness);
            // Each texel has four interleaved 8-bit channels and rows follow one another. The
            // colour is the same in every texel; only alpha varies.
            uint8* p = im.byte() + (size_t(y) * DISC_TEXTURE_SIZE + x) * 4;
            p[0] = uint8(c.r * 255);
            p[1] = uint8(c.g * 255);
            p[2] = uint8(c.b * 255);
            p[3] = uint8(a * 255);
        }
    }
    return im;
}

GImage scaleDown(const GImage& src, int factor) {
    // A factor of 1 or less returns the image unchanged.
    if (factor <= 1) return src;
    // Sizes round down but never below 1, and rows or columns past w * factor are dropped.
    int w = std::max(1, src.width() / factor), h = std::max(1, src.height() / factor);
    int ch = src.channels();
    GImage dst(w, h, ch);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < ch; ++c) {
                int sum = 0, n = 0;
                // The min bounds matter when a side is shorter than factor: width 3 with factor 4
                // gives w = 1, which averages the 3 columns that exist.
                for (int yy = y * factor; yy < std::min(src.height(), (y + 1) * factor); ++yy) {
                    for (int xx = x * factor; xx < std::min(src.width(), (x + 1) * factor); ++xx) {
                        sum += src.byte()[(size_t(yy) * src.width() + xx) * ch + c];
                        ++n;
                    }
                }
                // Integer division truncates the average.
                dst.byte()[(size_t(y) * w + x) * ch + c] = uint8(n ? sum / n : 0);
            }
        }
    }
    return dst;
}

// Resamples our six faces into GL's cube-map layout.
void toGLCubeFaces(const GImage faces[6], GImage out[6]) {
    // All six faces must be square and the same size; create checks this before calling.
    int n = faces[0].width();
    int ch = faces[0].channels();
    for (int f = 0; f < 6; ++f) {
        out[f] = GImage(n, n, ch);
        const FaceFrame& F = FACE_FRAME[f];
        const GImage& src = faces[f];
        for (int t = 0; t < n; ++t) {
            for (int s = 0; s < n; ++s) {
                Vector3 d = glCubeDirection(f, (s + 0.5f) / n * 2 - 1, (t + 0.5f) / n * 2 - 1);
                // along is always 1, because each GL face's major coordinate lies on the same axis
                // as the face with the same index here.
                float along = d.dot(F.F);
                // Dividing by along projects onto the face plane. u runs left to right along R,
                // and v is flipped because image rows go down while U points up.
                float u = (d.dot(F.R) / along + 1) * 0.5f, v = (1 - d.dot(F.U) / along) * 0.5f;
                // Takes the nearest texel, clamped because u or v can reach exactly 1 at a face
                // edge.
                int x = std::min(src.width() - 1, std::max(0, int(u * src.width())));
                int y = std::min(src.height() - 1, std::max(0, int(v * src.height())));
                const uint8* sp = src.byte() + (size_t(y) * src.width() + x) * ch;
                uint8* dp = out[f].byte() + (size_t(t) * n + s) * ch;
                for (int c = 0; c < ch; ++c) dp[c] = sp[c];
            }
        }
    }
}

void billboard(RenderDevice* rd, const Vector3& dir, float size) {
    Vector3 d = dir.direction();
    // Any up that is not parallel to d works; X is used near straight up or down so the cross
    // product does not collapse.
    Vector3 up = std::fabs(d.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    Vector3 r = d.cross(up).direction() * size;
    Vector3 u = r.cross(d).direction() * size;
    // The centre is at distance 1 along the direction, on the same unit scale as the sky faces.
    Vector3 c = d;
    rd->beginPrimitive(RenderDevice::QUADS);
    // Texture coordinate (0, 0) goes to the corner at -r + u, the same corner order render uses
    // for the faces.
    rd->setTexCoord(0, Vector2(0, 0));
    rd->sendVertex(c - r + u);
    rd->setTexCoord(0, Vector2(0, 1));
    rd->sendVertex(c - r - u);
    rd->setTexCoord(0, Vector2(1, 1));
    rd->sendVertex(c + r - u);
    rd->setTexCoord(0, Vector2(1, 0));
    rd->sendVertex(c + r + u);
    rd->endPrimitive();
}

}  // namespace

SkyRef Sky::create(RenderDevice*, const std::string& directory, const std::string& pattern,
                   bool drawCelestialBodies, double, int scaleDownFactor) {
    std::string dir = directory;
    // Adds a separator so dir + name forms a path; an empty directory stays empty so names are
    // used as given.
    if (!dir.empty() && dir.back() != '/') dir += "/";
    size_t star = pattern.find('*');
    GImage images[6];
    for (int f = 0; f < 6; ++f) {
        // Without a '*', all six faces load the same file.
        std::string name = (star == std::string::npos)
                               ? pattern
                               : pattern.substr(0, star) + FACE_SUFFIX[f] + pattern.substr(star + 1);
        images[f].load(dir + name);
        images[f] = scaleDown(images[f], scaleDownFactor);
        // The check runs after scaling and compares against face 0; a mismatch throws before any
        // texture is made.
        if (images[f].width() != images[0].width() || images[f].height() != images[0].height()) {
            throw GImage::Error("Sky faces differ in size", dir + name);
        }
    }
    Sky* sky = new Sky();
    SkyRef ref(sky);
    sky->m_drawCelestialBodies = drawCelestialBodies;
    // Clamping stops edge texels from blending with the opposite edge at face seams.
    Texture::Settings faceSettings(Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP);
    for (int f = 0; f < 6; ++f) {
        sky->m_face[f] = Texture::fromGImage(dir + pattern + " " + FACE_SUFFIX[f], images[f], TextureFormat::AUTO,
                                             Texture::DIM_2D, faceSettings);
    }
    // Square faces are resampled into a true cube map. Otherwise the ft face image alone is passed
    // to fromGImage as a cube-map texture.
    if (images[0].width() == images[0].height()) {
        GImage gl[6];
        toGLCubeFaces(images, gl);
        const GImage* faces[6] = {&gl[0], &gl[1], &gl[2], &gl[3], &gl[4], &gl[5]};
        sky->m_cubeMap = Texture::fromSixGImages(dir + pattern, faces, TextureFormat::AUTO,
                                                 Texture::Settings(Texture::CLAMP, Texture::BILINEAR_MIPMAP));
    } else {
        sky->m_cubeMap = Texture::fromGImage(dir + pattern, images[5], TextureFormat::AUTO, Texture::DIM_CUBE_MAP,
                                             Texture::Settings(Texture::CLAMP, Texture::BILINEAR_MIPMAP));
    }
    Texture::Settings disc(Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP);
    // A higher hardness gives a sharper rim: 4 for the sun, 6 for the moon and a soft 1.5 for the
    // flare.
    sky->m_sun = Texture::fromGImage("Sun", discImage(Color3(1, 1, 0.9f), 4), TextureFormat::RGBA8, Texture::DIM_2D, disc);
    sky->m_moon = Texture::fromGImage("Moon", discImage(Color3(0.9f, 0.9f, 1), 6), TextureFormat::RGBA8, Texture::DIM_2D, disc);
    sky->m_disc = Texture::fromGImage("Flare", discImage(Color3(1, 1, 1), 1.5f), TextureFormat::RGBA8, Texture::DIM_2D, disc);
    return ref;
}

void Sky::render(RenderDevice* rd, const LightingParameters& lighting) {
    rd->pushState();
    CoordinateFrame camera = rd->getCameraToWorldMatrix();
    // Dropping the translation keeps the unit cube centred on the eye wherever the camera moves,
    // so only rotation changes the view.
    camera.translation = Vector3::zero();
    rd->setCameraToWorldMatrix(camera);
    rd->setObjectToWorldMatrix(CoordinateFrame());
    // The depth test always passes and depth is not written, so the sky never hides anything drawn
    // after it.
    rd->setDepthTest(RenderDevice::DEPTH_ALWAYS_PASS);
    rd->setDepthWrite(false);
    rd->disableLighting();
    rd->setCullFace(RenderDevice::CULL_NONE);
    // The faces are drawn as opaque replacement; popState restores the earlier blend state.
    rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ZERO);
    rd->setAlphaTest(RenderDevice::ALPHA_ALWAYS_PASS, 0);
    rd->setShader(nullptr);
    // The faces are drawn with the sky's ambient colour from the lighting parameters.
    rd->setColor(lighting.skyAmbient);
    for (int f = 0; f < 6; ++f) {
        const FaceFrame& F = FACE_FRAME[f];
        rd->setTexture(0, m_face[f]);
        rd->beginPrimitive(RenderDevice::QUADS);
        rd->setTexCoord(0, Vector2(0, 0));
        rd->sendVertex(F.F - F.R + F.U);
        rd->setTexCoord(0, Vector2(0, 1));
        rd->sendVertex(F.F - F.R - F.U);
        rd->setTexCoord(0, Vector2(1, 1));
        rd->sendVertex(F.F + F.R - F.U);
        rd->setTexCoord(0, Vector2(1, 0));
        rd->sendVertex(F.F + F.R + F.U);
        rd->endPrimitive();
    }
    if (m_drawCelestialBodies) {
        // Additive blending weighted by alpha makes the sun and moon brighten the sky while their
        // transparent rims vanish.
        rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE);
        // Only bodies above the horizon (positive y) are drawn.
        if (lighting.sunPosition.y > 0) {
            rd->setTexture(0, m_sun);
            rd->setColor(Color3(1, 1, 1));
            billboard(rd, lighting.sunPosition, SUN_SIZE);
        }
        if (lighting.moonPosition.y > 0) {
            rd->setTexture(0, m_moon);
            rd->setColor(Color3(1, 1, 1));
            billboard(rd, lighting.moonPosition, MOON_SIZE);
        }
    }
    rd->popState();
}

void Sky::renderLensFlare(RenderDevice* rd, const LightingParameters& lighting) {
    // The flag is reset first so it reads false after any early return.
    m_flareDrawn = false;
    if (lighting.sunPosition.y <= 0) return;
    CoordinateFrame camera = rd->getCameraToWorldMatrix();
    Vector3 inCamera = camera.vectorToObjectSpace(lighting.sunPosition);
    // A non-negative camera-space z is treated as behind the viewer, so no flare is drawn.
    if (inCamera.z >= 0) return;
    // Project the sun direction with the current projection.
    Matrix4 P = rd->getProjectionMatrix();
    // With w = 0 the sun projects as a direction, a point at infinity, so the camera's position
    // does not matter.
    Vector4 clip = P * Vector4(inCamera, 0.0f);
    if (clip.w <= 0) return;
    Rect2D vp = rd->getViewport();
    float nx = clip.x / clip.w, ny = clip.y / clip.w;
    // A flare is drawn only for suns inside the normalized x and y range of the view.
    if (nx < -1 || nx > 1 || ny < -1 || ny > 1) return;
    // NDC y is flipped so screen y grows downward from the top of the viewport.
    Vector2 sun(vp.x0() + (nx + 1) * 0.5f * vp.width(), vp.y0() + (1 - ny) * 0.5f * vp.height());
    // Depth rows count from the bottom, hence the flip back. Any stored depth below 1 means
    // something nearer than the far plane covers the sun's pixel.
    if (rd->readDepth(int(sun.x), rd->height() - 1 - int(sun.y)) < 1.0f) return;

    Vector2 centre = vp.center();
    rd->push2D();
    rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE);
    rd->setTexture(0, m_disc);
    // Disc radii are in pixels of the push2D space, so each disc keeps its pixel size.
    for (const FlareDisc& d : FLARE) {
        Vector2 p = sun + (centre - sun) * d.t;
        rd->setColor(d.color);
        rd->beginPrimitive(RenderDevice::QUADS);
        rd->setTexCoord(0, Vector2(0, 0));
        rd->sendVertex(p + Vector2(-d.radius, -d.radius));
        rd->setTexCoord(0, Vector2(0, 1));
        rd->sendVertex(p + Vector2(-d.radius, d.radius));
        rd->setTexCoord(0, Vector2(1, 1));
        rd->sendVertex(p + Vector2(d.radius, d.radius));
        rd->setTexCoord(0, Vector2(1, 0));
        rd->sendVertex(p + Vector2(d.radius, -d.radius));
        rd->endPrimitive();
    }
    rd->pop2D();
    m_flareDrawn = true;
}

}  // namespace G3D
