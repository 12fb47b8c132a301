#pragma once

#include <QImage>
#include <cstdint>

#include "map_world.h"

// Draws 256-pixel Web-Mercator tiles of MapWorld in a street-map style: land, towns, woods,
// parks, water with soft shores, and the road hierarchy (motorways from zoom 4, local roads
// from 8, avenues from 11, streets from 13, buildings from 15). Light: warm grey land, white
// roads on grey casings; dark: dark grey land with roads lighter than it, for a dark screen.
// The same tile always comes out the same, pixel for pixel.
class TileRenderer {
public:
    static constexpr int kTileSize = 256;
    static constexpr int kMinZoom = 3;
    static constexpr int kMaxZoom = 19;

    explicit TileRenderer(std::uint64_t seed = 0x7E11E5);

    enum class Style { Light, Dark };

    QImage render(int z, int x, int y, Style style = Style::Light) const;

private:
    MapWorld m_world;
};
