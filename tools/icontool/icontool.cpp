// icontool <install folder>
// Writes "play.ico", "pause.ico" and "step.ico": each one 32x32 RGBA image
// stored as PNG inside the ICO container. Light shapes with a dark outline
// on a transparent background, so they read on light and dark buttons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "ByteWriter.h"
#include "Image.h"

namespace {

constexpr int kSize = 32;
// Outline width in pixels, and samples per pixel side for anti-aliasing.
constexpr float kOutline = 1.5f;
constexpr int kSamples = 4;
const tools::Rgba kFill{0.93f, 0.93f, 0.93f, 1.0f};
const tools::Rgba kEdge{0.12f, 0.12f, 0.14f, 1.0f};

struct Point {
    float x, y;
};

// A convex polygon, corners listed clockwise on screen (y down).
using Polygon = std::vector<Point>;

// Signed distance (negative inside) to a convex polygon, exact inside and
// along the edges, which is all the outline needs.
float distance(const Polygon& poly, Point p) {
    float d = -1e9f;
    for (size_t i = 0; i < poly.size(); ++i) {
        Point a = poly[i];
        Point b = poly[(i + 1) % poly.size()];
        float ex = b.x - a.x, ey = b.y - a.y;
        float len = std::sqrt(ex * ex + ey * ey);
        // Outward normal of a clockwise (on screen) polygon.
        float nx = ey / len, ny = -ex / len;
        d = std::max(d, (p.x - a.x) * nx + (p.y - a.y) * ny);
    }
    return d;
}

Polygon rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

tools::Image drawIcon(const std::vector<Polygon>& shapes) {
    tools::Image img(kSize, kSize, 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Premultiplied sums over the sub-samples.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Point p{x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples};
                    float d = 1e9f;
                    for (const Polygon& s : shapes) d = std::min(d, distance(s, p));
                    if (d > 0) continue;
                    const tools::Rgba& c = d > -kOutline ? kEdge : kFill;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    a += 1;
                }
            }
            if (a > 0) img.set(x, y, {r / a, g / a, b / a, a / (kSamples * kSamples)});
        }
    }
    return img;
}

// ICO container with a single PNG entry.
std::vector<uint8_t> encodeIco(const tools::Image& img) {
    std::vector<uint8_t> png = tools::encodePng(img);
    tools::ByteWriter out;
    out.u16(0);                   // reserved
    out.u16(1);                   // type: icon
    out.u16(1);                   // one image
    out.u8(uint8_t(img.width));   // 32 (0 would mean 256)
    out.u8(uint8_t(img.height));
    out.u8(0);                    // no palette
    out.u8(0);                    // reserved
    out.u16(1);                   // colour planes
    out.u16(32);                  // bits per pixel
    out.u32(uint32_t(png.size()));
    out.u32(6 + 16);              // image data follows the one directory entry
    out.raw(png);
    return out.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icontool <install folder>\n");
        return 2;
    }
    try {
        std::string dir = argv[1];
        Polygon play{{9, 5}, {26, 16}, {9, 27}};
        tools::writeFile(tools::joinPath(dir, "play.ico"), encodeIco(drawIcon({play})));
        tools::writeFile(tools::joinPath(dir, "pause.ico"),
                         encodeIco(drawIcon({rect(7, 6, 13.5f, 26), rect(18.5f, 6, 25, 26)})));
        Polygon stepTriangle{{13, 6}, {27, 16}, {13, 26}};
        tools::writeFile(tools::joinPath(dir, "step.ico"),
                         encodeIco(drawIcon({rect(5, 6, 10.5f, 26), stepTriangle})));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "icontool: %s\n", e.what());
        return 1;
    }
    return 0;
}
