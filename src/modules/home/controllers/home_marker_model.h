#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <functional>
#include <vector>

#include "records/utils/map_helpers.h"

// The home map's markers, one row per device with a position, in the order they were added.
// Replacing one device's marker changes that row only, so the map moves one marker. A filter
// hides markers without removing their rows ("shown" is false), so turning it on or off
// changes the rows whose marker comes or goes, and a hidden marker keeps following its device.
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
        ShownRole,
    };
    // Which markers are shown; none is a filter that shows them all.
    using Filter = std::function<bool(const DeviceMarker&)>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(std::vector<DeviceMarker> markers);
    // Replaces the device's marker, or appends one for a device that had none.
    void set(DeviceMarker marker);
    // set() for many: the replaced rows change one by one, the new ones are appended together
    // (one insertion for the batch).
    void setMany(std::vector<DeviceMarker> markers);
    void setFilter(Filter filter);
    bool isShown(qint64 key) const;

    bool contains(qint64 key) const { return rows_.contains(key); }
    const DeviceMarker* marker(qint64 key) const;
    const std::vector<DeviceMarker>& markers() const { return markers_; }

private:
    std::vector<DeviceMarker> markers_;
    QHash<qint64, int> rows_;
    std::vector<char> shown_;  // per row
    Filter filter_;
};
