/*
 * Draws each level texture pixel by pixel at 256 x 256 by scaling a base colour with a noise
 * factor. The factor mixes hashNoise, an independent value per integer point, with smoothNoise,
 * which blends those values over a coarser lattice that wraps. drawLevelTextures pairs each image
 * with its record name, in the same order as the records in Levels.cpp, and writeLevelTextures
 * saves the list as JPEG files.
 */
#include "LevelTextures.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace levelgen {

namespace {

const int SIZE = 256;

// Deterministic value noise in 0..1 from integer lattice coordinates.
float hashNoise(int x, int y, int seed) {
    // Unsigned arithmetic wraps modulo 2^32, so negative coordinates still hash; the low 16 bits
    // over 65535 give 0 to 1 inclusive.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0f;
}

// Smooth tileable noise with the given lattice period (divides SIZE).
float smoothNoise(float x, float y, int period, int seed) {
    // Pixels per lattice cell, e.g. period 16 gives 16-pixel cells, so x = 40 lies in cell 2 with
    // tx = 0.5.
    const float cell = static_cast<float>(SIZE) / period;
    const float fx = x / cell, fy = y / cell;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    // Folds lattice indices into 0..period-1, negatives too, so index period reads the value of
    // index 0 and x = 256 matches x = 0.
    auto at = [&](int i, int j) { return hashNoise(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

tools::Rgba scaled(const tools::Rgba& c, float s) { return {c.r * s, c.g * s, c.b * s, 1}; }

tools::Image field() {
    tools::Image img(SIZE, SIZE, 3);
    const tools::Rgba light{0.17f, 0.36f, 0.14f, 1}, dark{0.13f, 0.29f, 0.11f, 1};
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            // Two mowing stripes per repeat, blades as fine noise.
            const tools::Rgba base = (x < SIZE / 2) ? light : dark;
            const float n = 0.85f + 0.3f * (0.6f * hashNoise(x, y, 1) + 0.4f * smoothNoise(x, y, 16, 2));
            img.set(x, y, scaled(base, n));
        }
    }
    return img;
}

tools::Image wall() {
    tools::Image img(SIZE, SIZE, 3);
    const tools::Rgba brick{0.36f, 0.17f, 0.12f, 1}, mortar{0.30f, 0.29f, 0.27f, 1};
    const int rows = 8, bricksPerRow = 4, joint = 3;
    const int bh = SIZE / rows, bw = SIZE / bricksPerRow;
    for (int y = 0; y < SIZE; ++y) {
        const int row = y / bh;
        // Odd rows shift by half a brick (32 pixels); xs wraps at 256 so a brick crossing the edge
        // continues on the other side.
        const int shift = (row % 2) * bw / 2;
        for (int x = 0; x < SIZE; ++x) {
            const int xs = (x + shift) % SIZE;
            const bool isMortar = (y % bh) < joint || (xs % bw) < joint;
            // One id per brick gives each brick its own tone; e.g. row 1, x = 40 gives xs = 72,
            // brick 1, id 5.
            const int brickId = row * bricksPerRow + xs / bw;
            const float n = 0.8f + 0.25f * hashNoise(brickId, 7, 3) + 0.15f * hashNoise(x, y, 4);
            img.set(x, y, isMortar ? scaled(mortar, 0.9f + 0.2f * hashNoise(x, y, 5)) : scaled(brick, n));
        }
    }
    return img;
}

tools::Image concrete() {
    tools::Image img(SIZE, SIZE, 3);
    const tools::Rgba base{0.34f, 0.34f, 0.33f, 1}, stripe{0.42f, 0.36f, 0.08f, 1};
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const float n = 0.8f + 0.2f * smoothNoise(x, y, 32, 6) + 0.15f * hashNoise(x, y, 7);
            // A yellow edge stripe marks the ramps.
            const bool edge = y < 16;
            img.set(x, y, scaled(edge ? stripe : base, n));
        }
    }
    return img;
}

tools::Image wood() {
    tools::Image img(SIZE, SIZE, 3);
    const tools::Rgba base{0.33f, 0.22f, 0.11f, 1};
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            // Eight planks of 32 rows, each with its own noise seed so the grain bends
            // differently; the first two rows of each form a half-bright gap.
            const int plank = y / 32;
            const float grain = 0.5f + 0.5f * std::sin((x * 0.08f) + 6.0f * smoothNoise(x, y, 8, 8 + plank));
            const bool gap = (y % 32) < 2;
            const float n = gap ? 0.5f : 0.85f + 0.2f * grain + 0.1f * hashNoise(plank, 1, 9);
            img.set(x, y, scaled(base, n));
        }
    }
    return img;
}

}  // namespace

std::vector<DrawnTexture> drawLevelTextures() {
    return {{"textures/field", field()},
            {"textures/wall", wall()},
            {"textures/concrete", concrete()},
            {"textures/wood", wood()}};
}

void writeLevelTextures(const std::string& folder, const std::vector<DrawnTexture>& textures) {
    for (const DrawnTexture& t : textures) {
        // Names hold a subfolder, so textures/field lands in <folder>/textures/field.jpg, whose
        // parent must be made first.
        const std::string path = folder + "/" + t.name + ".jpg";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        tools::writeJpeg(path, t.image, 90);
    }
}

}  // namespace levelgen
