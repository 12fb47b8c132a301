#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The values of a tile URL template's named placeholders (see TileUrlTemplate): "{style}" and
// "{access_token}". An empty value fills nothing: its placeholder is left as it stands.
class TileOptions {
    Q_GADGET
    QML_VALUE_TYPE(tileOptions)
    Q_PROPERTY(QString style MEMBER style)
    Q_PROPERTY(QString accessToken MEMBER accessToken)
public:
    QString style;
    QString accessToken;

    // Placeholder name to value, for the template: only the values that are set.
    QVariantMap placeholders() const;

    bool operator==(const TileOptions&) const = default;
};
