#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <vector>

#include "data/utils/map_helpers.h"

// The home map's markers, one row per device with a position, in the order they were added.
// Replacing one device's marker changes that row only, so the map moves one marker.
class HomeMarkerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a model of its owner")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        CoordinateRole,
        NameRole,
        CategoryImageRole,
        StatusColorRole,
        CourseRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(std::vector<DeviceMarker> markers);
    // Replaces the device's marker, or appends one for a device that had none.
    void set(DeviceMarker marker);

    bool contains(qint64 key) const { return rows_.contains(key); }
    const DeviceMarker* marker(qint64 key) const;
    const std::vector<DeviceMarker>& markers() const { return markers_; }

private:
    std::vector<DeviceMarker> markers_;
    QHash<qint64, int> rows_;
};
