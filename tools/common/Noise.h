// Deterministic value noise for the procedural images: the same inputs give
// the same values on every machine and build (integer hashing, no library
// random numbers).
#pragma once

#include <cmath>
#include <cstdint>

namespace tools {

// A well-mixed 32-bit hash of three integer lattice coordinates and a seed.
inline uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= uint32_t(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= uint32_t(y) * 0xC2B2AE3Du;
    h = (h << 11) | (h >> 21);
    h ^= uint32_t(z) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Lattice value in 0..1.
inline float lattice(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    return float(hash3(x, y, z, seed) >> 8) / float(1u << 24);
}

// Smoothly interpolated value noise in 0..1, one lattice cell per unit.
inline float valueNoise(float x, float y, float z, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int32_t ix = int32_t(fx), iy = int32_t(fy), iz = int32_t(fz);
    float tx = x - fx, ty = y - fy, tz = z - fz;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    tz = tz * tz * (3 - 2 * tz);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float c00 = lerp(lattice(ix, iy, iz, seed), lattice(ix + 1, iy, iz, seed), tx);
    float c10 = lerp(lattice(ix, iy + 1, iz, seed), lattice(ix + 1, iy + 1, iz, seed), tx);
    float c01 = lerp(lattice(ix, iy, iz + 1, seed), lattice(ix + 1, iy, iz + 1, seed), tx);
    float c11 = lerp(lattice(ix, iy + 1, iz + 1, seed), lattice(ix + 1, iy + 1, iz + 1, seed), tx);
    return lerp(lerp(c00, c10, ty), lerp(c01, c11, ty), tz);
}

// Sum of octaves of value noise (each twice the frequency and half the
// weight of the last), normalised to 0..1.
inline float fractalNoise(float x, float y, float z, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * valueNoise(x, y, z, seed + uint32_t(i));
        total += weight;
        weight *= 0.5f;
        x *= 2;
        y *= 2;
        z *= 2;
    }
    return sum / total;
}

} // namespace tools
