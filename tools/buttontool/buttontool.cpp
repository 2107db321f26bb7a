// buttontool <install folder> <font folder>
// Writes the character menu's buttons, 100x50 opaque PNGs with a centred
// label: "<name>Button.png" and the highlighted "<name>ButtonHover.png".
// Robot buttons are blue, control buttons green.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "ByteWriter.h"
#include "Image.h"
#include "TextRasterizer.h"

namespace {

// Size in pixels of every button image; roundedBoxDistance centres the shape on half of these
// values.
constexpr int kWidth = 100;
constexpr int kHeight = 50;
// Corner radius before inset; roundedBoxDistance never lets the inset radius drop below 1.
constexpr float kCorner = 8;
// Samples per axis, so 4 x 4 = 16 sub-pixel samples are averaged for each pixel to smooth the
// rounded edge.
constexpr int kSamples = 4;
// The label is shrunk from this pixel size until it fits kLabelWidth.
constexpr int kLabelSize = 20;
// Leaves 7 pixels on each side of a 100-pixel button.
constexpr int kLabelWidth = 86;

struct Palette {
    tools::Rgba top, bottom, border;
};

// file prefixes both output names, label is the drawn text, and robot picks the palette family.
struct Button {
    const char* file;
    const char* label;
    bool robot;
};

const Button kButtons[] = {
    {"crawler", "Crawler", true},   {"hopper", "Hopper", true}, {"wheeled", "Wheeled", true},
    {"humanoid", "Humanoid", true}, {"direct", "Direct", false}, {"segmented", "Segmented", false},
    {"pca", "PCA", false},          {"cpu", "CPU", false},
};

const tools::Rgba kBackground{0.07f, 0.07f, 0.09f, 1};
const tools::Rgba kLabel{1, 1, 1, 1};
const tools::Rgba kShadow{0, 0, 0, 0.7f};

// Picks the gradient's top and bottom colours and the border colour; the hover variants of both
// families share one border colour.
Palette palette(bool robot, bool hover) {
    if (robot) {
        return hover ? Palette{{0.55f, 0.72f, 0.98f, 1}, {0.30f, 0.47f, 0.82f, 1}, {1.0f, 0.85f, 0.30f, 1}}
                     : Palette{{0.30f, 0.45f, 0.72f, 1}, {0.13f, 0.22f, 0.42f, 1}, {0.70f, 0.80f, 0.95f, 1}};
    }
    return hover ? Palette{{0.50f, 0.85f, 0.55f, 1}, {0.25f, 0.60f, 0.32f, 1}, {1.0f, 0.85f, 0.30f, 1}}
                 : Palette{{0.28f, 0.58f, 0.34f, 1}, {0.12f, 0.32f, 0.16f, 1}, {0.72f, 0.92f, 0.75f, 1}};
}

// Signed distance (negative inside) to the button's rounded rectangle,
// inset by inset pixels.
float roundedBoxDistance(float x, float y, float inset) {
    // With inset 1: hx = 49, hy = 24, r = 7. At the centre (50, 25), qx = -42 and qy = -17, so the
    // result is -17 - 7 = -24, which is 24 pixels inside the inset edge.
    float hx = kWidth / 2.0f - inset, hy = kHeight / 2.0f - inset;
    float r = std::max(kCorner - inset, 1.0f);
    float qx = std::fabs(x - kWidth / 2.0f) - (hx - r);
    float qy = std::fabs(y - kHeight / 2.0f) - (hy - r);
    // Only positive when the point is beyond both straight edges' corner region, where it measures
    // the distance to the corner circle's centre and makes the corners round.
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

tools::Image drawButton(const tools::TextRasterizer& font, const Button& b, bool hover) {
    Palette p = palette(b.robot, hover);
    float borderWidth = hover ? 3.0f : 2.0f;
    tools::Image img(kWidth, kHeight, 3);
    for (int y = 0; y < kHeight; ++y) {
        // The gradient is sampled at the row centre, so t runs from 0.01 in row 0 to 0.99 in row
        // 49.
        tools::Rgba fill = tools::mix(p.top, p.bottom, (y + 0.5f) / kHeight);
        for (int x = 0; x < kWidth; ++x) {
            float r = 0, g = 0, bl = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at sub-pixel offsets 0.125, 0.375, 0.625 and 0.875. d > 0 gives
                    // background, a band borderWidth deep gives border, and anything deeper gives
                    // the row's fill.
                    float d = roundedBoxDistance(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples, 1);
                    const tools::Rgba& c = d > 0 ? kBackground : (d > -borderWidth ? p.border : fill);
                    r += c.r;
                    g += c.g;
                    bl += c.b;
                }
            }
            // Averaging the 16 samples gives edge pixels a mix of background, border and fill. The
            // image has 3 channels, so alpha is written as 1.
            float n = kSamples * kSamples;
            img.set(x, y, {r / n, g / n, bl / n, 1});
        }
    }
    int width = font.measure(b.label);
    // The 'H' top is its height above the baseline. The cap height is centred: cap 14 gives
    // baseline (50 + 14) / 2 = 32, with capitals spanning rows 18 to 32.
    int capHeight = font.glyph('H').top;
    int x = (kWidth - width) / 2;
    int baseline = (kHeight + capHeight) / 2;
    // The shadow goes first, one pixel right and down, so the label drawn next covers all but its
    // offset edge.
    font.draw(img, x + 1, baseline + 1, b.label, kShadow);
    font.draw(img, x, baseline, b.label, kLabel);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means bad usage; 1 means any exception thrown below.
    if (argc != 3) {
        std::fprintf(stderr, "usage: buttontool <install folder> <font folder>\n");
        return 2;
    }
    try {
        std::string dir = argv[1];
        std::string fontFile = tools::joinPath(argv[2], "DejaVuSans-Bold.ttf");
        for (const Button& b : kButtons) {
            // Steps down one pixel size at a time, building a fresh rasterizer for each trial,
            // until the label fits. It stops at 8 even if the label is still too wide.
            int size = kLabelSize;
            while (size > 8 && tools::TextRasterizer(fontFile, size).measure(b.label) > kLabelWidth) --size;
            tools::TextRasterizer font(fontFile, size);
            // Both images use the same font size, so the normal and hover labels match.
            tools::writePng(tools::joinPath(dir, std::string(b.file) + "Button.png"), drawButton(font, b, false));
            tools::writePng(tools::joinPath(dir, std::string(b.file) + "ButtonHover.png"), drawButton(font, b, true));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "buttontool: %s\n", e.what());
        return 1;
    }
    return 0;
}
