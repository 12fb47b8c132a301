#pragma once

#include <cstdint>
#include <vector>

// The random points shared with supercluster/bench.js: mulberry32 with seed 42, longitudes
// -118..-86 and latitudes 14..33 (the same formula on both sides, so the same points).
struct BenchPoint {
    double lon, lat;
};

inline std::vector<BenchPoint> benchPoints(int n) {
    std::uint32_t a = 42;
    const auto next = [&a]() {
        a += 0x6D2B79F5u;
        std::uint32_t t = a;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return double(t ^ (t >> 14)) / 4294967296.0;
    };
    std::vector<BenchPoint> out(static_cast<std::size_t>(n));
    for (auto& p : out) {
        p.lon = -118.0 + 32.0 * next();
        p.lat = 14.0 + 19.0 * next();
    }
    return out;
}

// The viewport: 1280 x 800 px at zoom 8 centred on (23, -102).
constexpr double kViewZoom = 8.0, kViewLat = 23.0, kViewLon = -102.0;
constexpr double kViewW = 1280, kViewH = 800;
