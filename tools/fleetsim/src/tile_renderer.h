#pragma once

#include <QImage>
#include <cstdint>

#include "map_world.h"

// Draws 256-pixel Web-Mercator tiles of MapWorld in a light street-map style: warm grey land,
// towns, woods, parks, water with soft shores, and the road hierarchy with white roads on
// grey casings (motorways from zoom 4, local roads from 8, avenues from 11, streets from 13,
// buildings from 15). The same tile always comes out the same, pixel for pixel.
class TileRenderer {
public:
    static constexpr int kTileSize = 256;
    static constexpr int kMinZoom = 3;
    static constexpr int kMaxZoom = 19;

    explicit TileRenderer(std::uint64_t seed = 0x7E11E5);

    QImage render(int z, int x, int y) const;

private:
    MapWorld m_world;
};
