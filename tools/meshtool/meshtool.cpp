// meshtool <install folder>
// Writes the game's meshes in the ".ifs" layout of IfsMesh.h:
//   "cube.ifs"          unit cube -0.5..0.5, 24 vertices (flat faces need
//                       their own vertices: normals are not welded), 12
//                       triangles, each face textured 0..1;
//   "uniform-crate.ifs" the same cube, named for the crate;
//   "Cylinder.ifs"      radius 1, height 1 along y, centred; the side ring
//                       and each cap have their own vertices;
//   "sphere.ifs"        radius 1, a twice-subdivided icosahedron with
//                       shared vertices (162 vertices, 320 triangles);
//   "camera.ifs"        a camera body about 0.3 across, lens along +x,
//                       textured from the regions drawn by texturetool.
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "ByteWriter.h"
#include "G3D/g3dmath.h"
#include "IfsMesh.h"

namespace {

using tools::IfsMesh;
using Vec = std::array<float, 3>;

constexpr float kPi = float(G3D::pi());
constexpr int kCylinderSegments = 32;
constexpr int kSphereSubdivisions = 2;
constexpr int kLensSegments = 16;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec normalized(const Vec& v) {
    float l = std::sqrt(dot(v, v));
    return {v[0] / l, v[1] / l, v[2] / l};
}

// Adds triangle (a, b, c), swapping two corners when needed so it winds
// counter-clockwise seen from the side outward points to.
void addOutward(IfsMesh& m, uint32_t a, uint32_t b, uint32_t c, const Vec& outward) {
    Vec n = cross(sub(m.vertices[b], m.vertices[a]), sub(m.vertices[c], m.vertices[a]));
    if (dot(n, outward) < 0) std::swap(b, c);
    m.addTriangle(a, b, c);
}

// A region of the texture, (u0, v0) top-left to (u1, v1) bottom-right.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// An axis-aligned box from lo to hi with four vertices per face; each
// face's texture runs over uv upright (sides) or with its top toward -z
// (top and bottom faces).
void addBox(IfsMesh& m, const Vec& lo, const Vec& hi, const UvRect& uv) {
    Vec centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    Vec half{(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    // Outward normal, image right and image up per face (right x up = normal).
    struct Face {
        Vec n, r, u;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        uint32_t corner[4];
        // Bottom-left, bottom-right, top-right, top-left of the face image.
        const float cr[4] = {-1, 1, 1, -1};
        const float cu[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            Vec p;
            for (int i = 0; i < 3; ++i) {
                p[i] = centre[i] + half[i] * (f.n[i] + cr[k] * f.r[i] + cu[k] * f.u[i]);
            }
            float s = cr[k] < 0 ? uv.u0 : uv.u1;
            float t = cu[k] < 0 ? uv.v1 : uv.v0;
            corner[k] = m.addVertex(p[0], p[1], p[2], s, t);
        }
        addOutward(m, corner[0], corner[1], corner[2], f.n);
        addOutward(m, corner[0], corner[2], corner[3], f.n);
    }
}

IfsMesh makeCube(const std::string& name) {
    IfsMesh m;
    m.name = name;
    addBox(m, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, UvRect{});
    return m;
}

IfsMesh makeCylinder() {
    IfsMesh m;
    m.name = "Cylinder";
    const int n = kCylinderSegments;
    // Side: one shared ring per end, so the side shades smoothly.
    uint32_t sideBottom = uint32_t(m.vertices.size());
    for (int k = 0; k < n; ++k) {
        float a = 2 * kPi * k / n;
        m.addVertex(std::cos(a), -0.5f, std::sin(a));
        m.addVertex(std::cos(a), 0.5f, std::sin(a));
    }
    for (int k = 0; k < n; ++k) {
        int k1 = (k + 1) % n;
        uint32_t b0 = sideBottom + 2 * k, t0 = b0 + 1;
        uint32_t b1 = sideBottom + 2 * k1, t1 = b1 + 1;
        float a = 2 * kPi * (k + 0.5f) / n;
        Vec out{std::cos(a), 0, std::sin(a)};
        addOutward(m, b0, b1, t1, out);
        addOutward(m, b0, t1, t0, out);
    }
    // Caps: a centre and a ring of their own, so the rim stays sharp.
    for (float y : {-0.5f, 0.5f}) {
        uint32_t centre = m.addVertex(0, y, 0);
        uint32_t ring = uint32_t(m.vertices.size());
        for (int k = 0; k < n; ++k) {
            float a = 2 * kPi * k / n;
            m.addVertex(std::cos(a), y, std::sin(a));
        }
        for (int k = 0; k < n; ++k) {
            addOutward(m, centre, ring + k, ring + (k + 1) % n, {0, y, 0});
        }
    }
    return m;
}

IfsMesh makeSphere() {
    IfsMesh m;
    m.name = "sphere";
    const float t = (1 + std::sqrt(5.0f)) / 2;
    const Vec corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const Vec& c : corners) {
        Vec p = normalized(c);
        m.addVertex(p[0], p[1], p[2]);
    }
    std::vector<std::array<uint32_t, 3>> tris = {
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < kSphereSubdivisions; ++level) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
        auto midpoint = [&](uint32_t a, uint32_t b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto found = midpoints.find(key);
            if (found != midpoints.end()) return found->second;
            const Vec& pa = m.vertices[a];
            const Vec& pb = m.vertices[b];
            Vec p = normalized({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]});
            uint32_t i = m.addVertex(p[0], p[1], p[2]);
            midpoints[key] = i;
            return i;
        };
        std::vector<std::array<uint32_t, 3>> finer;
        for (const auto& tri : tris) {
            uint32_t ab = midpoint(tri[0], tri[1]);
            uint32_t bc = midpoint(tri[1], tri[2]);
            uint32_t ca = midpoint(tri[2], tri[0]);
            finer.push_back({tri[0], ab, ca});
            finer.push_back({tri[1], bc, ab});
            finer.push_back({tri[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        tris.swap(finer);
    }
    for (const auto& tri : tris) {
        const Vec& a = m.vertices[tri[0]];
        const Vec& b = m.vertices[tri[1]];
        const Vec& c = m.vertices[tri[2]];
        addOutward(m, tri[0], tri[1], tri[2], {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]});
    }
    return m;
}

// Camera texture regions (see texturetool): body leather on the left
// half, the lens glass top right, the knurled barrel bottom right.
const UvRect kBodyUv{0.0f, 0.0f, 0.5f, 1.0f};
const UvRect kGlassUv{0.5f, 0.0f, 1.0f, 0.5f};
const UvRect kBarrelUv{0.5f, 0.5f, 1.0f, 1.0f};

IfsMesh makeCamera() {
    IfsMesh m;
    m.name = "camera";
    addBox(m, {-0.15f, -0.09f, -0.07f}, {0.07f, 0.09f, 0.07f}, kBodyUv);
    // Viewfinder hump on top.
    addBox(m, {-0.11f, 0.09f, -0.035f}, {-0.01f, 0.13f, 0.035f}, kBodyUv);
    // Lens barrel along +x, from the body front to x = 0.15.
    const float x0 = 0.07f, x1 = 0.15f, r = 0.055f;
    const int n = kLensSegments;
    uint32_t side = uint32_t(m.vertices.size());
    for (int k = 0; k <= n; ++k) {
        // The seam's two columns share positions exactly (k = n is k = 0).
        float a = 2 * kPi * (k % n) / n;
        float s = kBarrelUv.u0 + (kBarrelUv.u1 - kBarrelUv.u0) * k / n;
        m.addVertex(x0, r * std::cos(a), r * std::sin(a), s, kBarrelUv.v1);
        m.addVertex(x1, r * std::cos(a), r * std::sin(a), s, kBarrelUv.v0);
    }
    for (int k = 0; k < n; ++k) {
        uint32_t b0 = side + 2 * k, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        float a = 2 * kPi * (k + 0.5f) / n;
        Vec out{0, std::cos(a), std::sin(a)};
        addOutward(m, b0, b1, t1, out);
        addOutward(m, b0, t1, t0, out);
    }
    // Front glass and the (hidden) back of the barrel, each a fan over
    // the glass disc of the texture.
    float cu = (kGlassUv.u0 + kGlassUv.u1) / 2, cv = (kGlassUv.v0 + kGlassUv.v1) / 2;
    float ru = (kGlassUv.u1 - kGlassUv.u0) / 2 * 0.95f, rv = (kGlassUv.v1 - kGlassUv.v0) / 2 * 0.95f;
    for (float x : {x0, x1}) {
        float facing = x == x1 ? 1.0f : -1.0f;
        uint32_t centre = m.addVertex(x, 0, 0, cu, cv);
        uint32_t ring = uint32_t(m.vertices.size());
        for (int k = 0; k < n; ++k) {
            float a = 2 * kPi * k / n;
            m.addVertex(x, r * std::cos(a), r * std::sin(a), cu + ru * std::sin(a), cv - rv * std::cos(a));
        }
        for (int k = 0; k < n; ++k) addOutward(m, centre, ring + k, ring + (k + 1) % n, {facing, 0, 0});
    }
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: meshtool <install folder>\n");
        return 2;
    }
    try {
        std::string dir = argv[1];
        auto save = [&](const std::string& file, const IfsMesh& mesh) {
            tools::writeFile(tools::joinPath(dir, file), tools::encodeIfs(mesh));
        };
        save("cube.ifs", makeCube("cube"));
        save("uniform-crate.ifs", makeCube("uniform-crate"));
        save("Cylinder.ifs", makeCylinder());
        save("sphere.ifs", makeSphere());
        save("camera.ifs", makeCamera());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "meshtool: %s\n", e.what());
        return 1;
    }
    return 0;
}
