#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "modules/maps/models/map_style.h"

// A tile provider: its name (also its identity, stored under "mapProvider"), the tile URL
// template, its styles (may be empty) and the values of the template's named placeholders
// (key "style" holds the current style value).
struct MapProvider {
    QString name;
    QString urlTemplate;
    QList<MapStyle> styles;
    QMap<QString, QString> options;

    bool operator==(const MapProvider&) const = default;

    std::optional<QString> option(const QString& key) const {
        auto it = options.constFind(key);
        if (it == options.cend()) return std::nullopt;
        return *it;
    }
    bool hasStyleValue(const QString& value) const {
        for (const auto& s : styles)
            if (s.style == value) return true;
        return false;
    }
};
