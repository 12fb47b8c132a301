#include "tile_service.h"

#include <QBuffer>
#include <QImageWriter>
#include <charconv>
#include <optional>

namespace {
std::optional<int> number(std::string_view text) {
    int value = 0;
    // Seven digits fit an int, and the largest coordinate, 524287 at zoom 19, needs six.
    if (text.empty() || text.size() > 7) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
}  // namespace

TileService::TileService(std::size_t capacity) : m_capacity(capacity) {}

HttpReply TileService::handle(const std::string& method, const std::string& path) {
    if (method != "GET" && method != "HEAD") return HttpReply::text(405, "Method not allowed");
    // {z}/{x}/{y}.png
    std::string_view rest(path);
    rest.remove_prefix(std::string_view(kPrefix).size());
    auto style = TileRenderer::Style::Light;
    for (const auto& [name, named] :
         {std::pair{std::string_view("light/"), TileRenderer::Style::Light},
          std::pair{std::string_view("dark/"), TileRenderer::Style::Dark}}) {
        if (rest.substr(0, name.size()) == name) {
            rest.remove_prefix(name.size());
            style = named;
        }
    }
    const std::string_view suffix = ".png";
    if (rest.size() <= suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix)
        return HttpReply::text(404, "Not found");
    rest.remove_suffix(suffix.size());
    const auto first = rest.find('/');
    const auto second = first == std::string_view::npos ? first : rest.find('/', first + 1);
    if (second == std::string_view::npos) return HttpReply::text(404, "Not found");
    const auto z = number(rest.substr(0, first));
    const auto x = number(rest.substr(first + 1, second - first - 1));
    const auto y = number(rest.substr(second + 1));
    if (!z || !x || !y || *z < TileRenderer::kMinZoom || *z > TileRenderer::kMaxZoom)
        return HttpReply::text(404, "Not found");
    const int size = 1 << *z;
    if (*x < 0 || *x >= size || *y < 0 || *y >= size) return HttpReply::text(404, "Not found");

    HttpReply reply{200, "image/png", tile(*z, *x, *y, style), {}};
    reply.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return reply;
}

QByteArray TileService::tile(int z, int x, int y, TileRenderer::Style style) {
    // z < 32 takes 5 bits, x and y below 2^19 take 29 bits each: the style is the top bit.
    const Key key = (static_cast<Key>(style == TileRenderer::Style::Dark) << 63) |
                    (static_cast<Key>(z) << 58) | (static_cast<Key>(x) << 29) | static_cast<Key>(y);
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_recent.splice(m_recent.begin(), m_recent, found->second);
        return found->second->second;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(m_renderer.render(z, x, y, style));
    m_recent.emplace_front(key, png);
    m_index[key] = m_recent.begin();
    if (m_recent.size() > m_capacity) {
        m_index.erase(m_recent.back().first);
        m_recent.pop_back();
    }
    return png;
}
