// texturetool <install folder>
// Writes the textures:
//   "grid.png"       256x256, opaque, tileable: one grid cell per repeat
//                    (a line along every tile edge, split over both sides);
//   "wood-crate.jpg" 256x256 planks in a frame with a diagonal brace;
//   "camera.jpg"     256x256 in three regions that camera.ifs maps:
//                    body leather (left half), lens glass (top right),
//                    knurled barrel (bottom right).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "ByteWriter.h"
#include "Image.h"
#include "Noise.h"

namespace {

constexpr int kSize = 256;
constexpr int kJpegQuality = 90;

tools::Image makeGrid() {
    // Two pixels of line on each side of the tile edge: a 4-pixel line
    // once the tiles repeat.
    const int half = 2;
    const tools::Rgba floor{0.80f, 0.80f, 0.78f, 1};
    const tools::Rgba line{0.30f, 0.30f, 0.32f, 1};
    tools::Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            bool onLine = x < half || x >= kSize - half || y < half || y >= kSize - half;
            const tools::Rgba& c = onLine ? line : floor;
            img.set(x, y, c);
        }
    }
    return img;
}

tools::Rgba woodColour(float x, float y, uint32_t seed, float darkness) {
    const tools::Rgba light{0.70f, 0.52f, 0.30f, 1};
    const tools::Rgba dark{0.45f, 0.30f, 0.15f, 1};
    // Grain runs along x: stripes in y bent by noise.
    float bend = tools::fractalNoise(x / 40.0f, y / 12.0f, 0.3f, 3, seed) * 6.0f;
    float grain = 0.5f + 0.5f * std::sin(y * 0.9f + bend * 3.0f);
    float fine = tools::valueNoise(x / 3.0f, y * 1.5f, 1.7f, seed + 9);
    tools::Rgba c = tools::mix(light, dark, 0.55f * grain + 0.25f * fine);
    return tools::mix(c, {0.20f, 0.13f, 0.06f, 1}, darkness);
}

tools::Image makeCrate() {
    const int frame = 24;
    const int plank = 52;
    tools::Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            bool inFrame = x < frame || x >= kSize - frame || y < frame || y >= kSize - frame;
            // Brace from the bottom-left corner to the top-right one.
            float d = std::fabs((x + y) - (kSize - 1.0f)) / std::sqrt(2.0f);
            bool onBrace = !inFrame && d < frame * 0.6f;
            tools::Rgba c;
            if (inFrame) {
                bool vertical = (x < frame || x >= kSize - frame) && !(y < frame || y >= kSize - frame);
                c = vertical ? woodColour(float(y), float(x), 31, 0.15f) : woodColour(float(x), float(y), 37, 0.15f);
                // Dark seams where the frame boards meet the panel.
                int edge = std::min(std::min(x, kSize - 1 - x), std::min(y, kSize - 1 - y));
                if (edge == frame - 1 || edge == 0) c = tools::mix(c, {0.1f, 0.06f, 0.03f, 1}, 0.6f);
            } else if (onBrace) {
                float along = (x - y) / std::sqrt(2.0f);
                c = woodColour(along, d * 3, 43, 0.05f);
                if (d > frame * 0.6f - 1.5f) c = tools::mix(c, {0.1f, 0.06f, 0.03f, 1}, 0.6f);
            } else {
                int row = (y - frame) / plank;
                c = woodColour(float(x), float(y), 50 + uint32_t(row), 0.0f);
                if ((y - frame) % plank == 0) c = tools::mix(c, {0.1f, 0.06f, 0.03f, 1}, 0.7f);
            }
            // Nail heads at the frame corners.
            for (int cy : {frame / 2, kSize - frame / 2}) {
                for (int cx : {frame / 2, kSize - frame / 2}) {
                    float r = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                    if (r < 3.5f) c = tools::mix(c, {0.35f, 0.35f, 0.38f, 1}, tools::clamp01(3.5f - r));
                }
            }
            img.set(x, y, c);
        }
    }
    return img;
}

tools::Image makeCamera() {
    tools::Image img(kSize, kSize, 3);
    const tools::Rgba body{0.16f, 0.16f, 0.17f, 1};
    const tools::Rgba trim{0.55f, 0.56f, 0.58f, 1};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            tools::Rgba c;
            if (x < kSize / 2) {
                // Pebbled leatherette with a metal trim line near the edge.
                float pebble = tools::valueNoise(x / 2.5f, y / 2.5f, 0.0f, 71);
                c = tools::mix(body, {0.26f, 0.26f, 0.27f, 1}, pebble * 0.6f);
                int edge = std::min(std::min(x, kSize / 2 - 1 - x), std::min(y, kSize - 1 - y));
                if (edge >= 5 && edge < 8) c = trim;
            } else if (y < kSize / 2) {
                // Lens front: metal ring, black rim, blue glass, a highlight.
                float cx = kSize * 0.75f, cy = kSize * 0.25f;
                float r = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / (kSize / 4.0f);
                if (r > 0.95f) c = {0.05f, 0.05f, 0.05f, 1};
                else if (r > 0.80f) c = trim;
                else if (r > 0.65f) c = {0.04f, 0.04f, 0.05f, 1};
                else c = tools::mix({0.10f, 0.18f, 0.35f, 1}, {0.02f, 0.03f, 0.08f, 1}, r / 0.65f);
                float hx = x + 0.5f - (cx - kSize * 0.07f), hy = y + 0.5f - (cy - kSize * 0.07f);
                float h = std::hypot(hx, hy) / (kSize * 0.05f);
                if (r < 0.65f && h < 1) c = tools::mix(c, {0.9f, 0.9f, 1.0f, 1}, (1 - h) * 0.8f);
            } else {
                // Barrel: knurled grip bands across the texture.
                float stripe = 0.5f + 0.5f * std::sin(x * 1.6f);
                bool band = (y - kSize / 2) % 64 < 40;
                c = band ? tools::mix({0.08f, 0.08f, 0.09f, 1}, {0.28f, 0.28f, 0.30f, 1}, stripe) : trim;
            }
            img.set(x, y, c);
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texturetool <install folder>\n");
        return 2;
    }
    try {
        std::string dir = argv[1];
        tools::writePng(tools::joinPath(dir, "grid.png"), makeGrid());
        tools::writeJpeg(tools::joinPath(dir, "wood-crate.jpg"), makeCrate(), kJpegQuality);
        tools::writeJpeg(tools::joinPath(dir, "camera.jpg"), makeCamera(), kJpegQuality);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "texturetool: %s\n", e.what());
        return 1;
    }
    return 0;
}
