#pragma once

#include <cmath>
#include <cstdint>

// Smooth value noise over the plane, keyed by a seed: the same seed and point always give
// the same value, in [0, 1]. Coordinates are in lattice units (divide metres by the scale).
class ValueNoise {
public:
    static std::uint64_t hash(std::uint64_t seed, std::int64_t a, std::int64_t b,
                              std::uint64_t c = 0) {
        std::uint64_t h = seed ^ 0x9E3779B97F4A7C15ULL;
        h = mix(h ^ static_cast<std::uint64_t>(a) * 0xBF58476D1CE4E5B9ULL);
        h = mix(h ^ static_cast<std::uint64_t>(b) * 0x94D049BB133111EBULL);
        return mix(h ^ c);
    }
    // Uniform in [0, 1).
    static double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

    static double at(std::uint64_t seed, double x, double y) {
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const auto ix = static_cast<std::int64_t>(fx);
        const auto iy = static_cast<std::int64_t>(fy);
        const double u = fade(x - fx);
        const double v = fade(y - fy);
        const double a = unit(hash(seed, ix, iy));
        const double b = unit(hash(seed, ix + 1, iy));
        const double c = unit(hash(seed, ix, iy + 1));
        const double d = unit(hash(seed, ix + 1, iy + 1));
        return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
    }

    // Octaves of halving size and weight, normalised back to [0, 1].
    static double fbm(std::uint64_t seed, double x, double y, int octaves) {
        double sum = 0;
        double weight = 1;
        double total = 0;
        for (int i = 0; i < octaves; ++i) {
            // A small rotation per octave hides the lattice.
            const double rx = x * 0.8 - y * 0.6;
            const double ry = x * 0.6 + y * 0.8;
            sum += weight * at(seed + static_cast<std::uint64_t>(i) * 7919, rx, ry);
            total += weight;
            weight *= 0.5;
            x = rx * 2.03 + 17.1;
            y = ry * 2.03 - 5.3;
        }
        return sum / total;
    }

private:
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
};
