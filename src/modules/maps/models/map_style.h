#pragma once

#include <QString>

// One style of a tile provider: the label of the style drop-down and the value that goes into
// the provider's "{style}" placeholder.
struct MapStyle {
    QString name;
    QString style;

    bool operator==(const MapStyle&) const = default;
};
