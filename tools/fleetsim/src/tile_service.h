#pragma once

#include <QByteArray>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "http_reply.h"
#include "tile_renderer.h"

// GET /tiles/{z}/{x}/{y}.png: map tiles drawn on demand, for installations without access
// to public tile servers; /tiles/light/{z}/{x}/{y}.png is the same, /tiles/dark/{z}/{x}/{y}.png
// the dark style (a template "/tiles/{style}/{z}/{x}/{y}.png" gives a client both). No session
// is needed. Rendered tiles are kept in memory (least
// recently used go first); answers may be cached by clients for a day.
class TileService {
public:
    static constexpr const char* kPrefix = "/tiles/";

    explicit TileService(std::size_t capacity = 4096);

    static bool handles(const std::string& path) { return path.rfind(kPrefix, 0) == 0; }
    HttpReply handle(const std::string& method, const std::string& path);

    // The PNG bytes of one tile; the coordinates must be in range.
    QByteArray tile(int z, int x, int y, TileRenderer::Style style = TileRenderer::Style::Light);

private:
    using Key = std::uint64_t;

    std::size_t m_capacity;
    TileRenderer m_renderer;
    std::list<std::pair<Key, QByteArray>> m_recent;  // most recent first
    std::unordered_map<Key, std::list<std::pair<Key, QByteArray>>::iterator> m_index;
};
