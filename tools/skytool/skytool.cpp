// skytool <install folder>
// Writes the sky cube "sky/plainsky/null_plainsky512_<face>.jpg", 512x512
// per face. Every pixel is coloured from its view direction alone, so the
// faces meet without seams. Faces, seen from inside the cube:
//   "rt" +X, "lf" -X, "up" +Y, "dn" -Y, "bk" +Z, "ft" -Z ("ft" is what a
//   camera with identity rotation sees); side faces upright with the
//   horizon at mid-height; the top edge of "up" toward "ft", of "dn"
//   toward "bk".
#include <cmath>
#include <cstdio>
#include <exception>

#include "ByteWriter.h"
#include "Image.h"
#include "Noise.h"

namespace {

constexpr int kFaceSize = 512;
constexpr int kJpegQuality = 92;

struct Vec {
    float x, y, z;
};

struct Face {
    const char* suffix;
    // Direction through the face centre, and the directions of increasing
    // image x and of increasing image row (down), all in world space.
    Vec forward, right, down;
};

const Face kFaces[6] = {
    {"rt", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"lf", {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {"up", {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {"dn", {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},
    {"bk", {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
    {"ft", {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
};

// Colours of the scene.
const tools::Rgba kZenith{0.22f, 0.42f, 0.82f, 1};
const tools::Rgba kHorizonSky{0.76f, 0.85f, 0.95f, 1};
const tools::Rgba kCloudLit{0.98f, 0.98f, 0.99f, 1};
const tools::Rgba kCloudShade{0.70f, 0.74f, 0.80f, 1};
const tools::Rgba kHorizonGround{0.52f, 0.56f, 0.50f, 1};
const tools::Rgba kGround{0.30f, 0.36f, 0.22f, 1};
const tools::Rgba kGroundDark{0.22f, 0.26f, 0.16f, 1};

tools::Rgba skyColour(Vec d) {
    float e = d.y;
    if (e >= 0) {
        tools::Rgba sky = tools::mix(kHorizonSky, kZenith, std::pow(e, 0.6f));
        // Clouds on a flat layer overhead, seen in perspective: they thin
        // out and shrink toward the horizon.
        float k = 1.0f / (e + 0.12f);
        float px = d.x * k * 2.4f, pz = d.z * k * 2.4f;
        float n = tools::fractalNoise(px, pz, 0.5f, 5, 17);
        float cover = tools::smoothstep(0.52f, 0.72f, n) * tools::smoothstep(0.0f, 0.18f, e);
        float shade = tools::fractalNoise(px * 2 + 7.3f, pz * 2, 3.5f, 3, 41);
        tools::Rgba cloud = tools::mix(kCloudShade, kCloudLit, shade);
        return tools::mix(sky, cloud, cover * 0.9f);
    }
    float depth = tools::smoothstep(0.0f, 0.25f, -e);
    tools::Rgba ground = tools::mix(kHorizonGround, kGround, depth);
    float patches = tools::fractalNoise(d.x * 6, d.y * 6, d.z * 6, 4, 93);
    return tools::mix(ground, kGroundDark, tools::smoothstep(0.4f, 0.7f, patches) * depth);
}

tools::Image drawFace(const Face& f) {
    tools::Image img(kFaceSize, kFaceSize, 3);
    for (int row = 0; row < kFaceSize; ++row) {
        float v = (row + 0.5f) / kFaceSize * 2 - 1;
        for (int col = 0; col < kFaceSize; ++col) {
            float u = (col + 0.5f) / kFaceSize * 2 - 1;
            Vec d{f.forward.x + u * f.right.x + v * f.down.x, f.forward.y + u * f.right.y + v * f.down.y,
                  f.forward.z + u * f.right.z + v * f.down.z};
            float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            img.set(col, row, skyColour({d.x / len, d.y / len, d.z / len}));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skytool <install folder>\n");
        return 2;
    }
    try {
        for (const Face& f : kFaces) {
            std::string file = std::string("sky/plainsky/null_plainsky512_") + f.suffix + ".jpg";
            tools::writeJpeg(tools::joinPath(argv[1], file), drawFace(f), kJpegQuality);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skytool: %s\n", e.what());
        return 1;
    }
    return 0;
}
