#include "modules/home/controllers/home_marker_model.h"

#include <QGeoCoordinate>
#include <cmath>
#include <numbers>

#include "ui/category_image_provider.h"

int HomeMarkerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(markers_.size());
}

QVariant HomeMarkerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DeviceMarker& m = markers_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole:
            return m.key;
        case CoordinateRole:
            return QVariant::fromValue(QGeoCoordinate(m.latitude, m.longitude));
        case NameRole:
            return m.device.name;
        case CategoryImageRole:
            return CategoryImageProvider::imageUrl(m.device.category,
                                                   statusColorHex(m.statusColor));
        case StatusColorRole:
            return statusColorHex(m.statusColor);
        case CourseRole: {
            // Held in radians; the view turns by degrees, clockwise from north.
            const double degrees = m.position.course * 180.0 / std::numbers::pi;
            return std::isfinite(degrees) ? degrees : 0.0;
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> HomeMarkerModel::roleNames() const {
    return {{KeyRole, "key"},
            {CoordinateRole, "coordinate"},
            {NameRole, "name"},
            {CategoryImageRole, "categoryImage"},
            {StatusColorRole, "statusColor"},
            {CourseRole, "course"}};
}

void HomeMarkerModel::reset(std::vector<DeviceMarker> markers) {
    beginResetModel();
    markers_ = std::move(markers);
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(markers_.size()));
    for (std::size_t i = 0; i < markers_.size(); ++i) rows_.insert(markers_[i].key, int(i));
    endResetModel();
}

void HomeMarkerModel::set(DeviceMarker marker) {
    const auto it = rows_.constFind(marker.key);
    if (it != rows_.constEnd()) {
        const int row = *it;
        markers_[static_cast<std::size_t>(row)] = std::move(marker);
        const QModelIndex i = index(row);
        emit dataChanged(i, i);
        return;
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.insert(marker.key, row);
    markers_.push_back(std::move(marker));
    endInsertRows();
}

const DeviceMarker* HomeMarkerModel::marker(qint64 key) const {
    const auto it = rows_.constFind(key);
    return it == rows_.constEnd() ? nullptr : &markers_[static_cast<std::size_t>(*it)];
}
