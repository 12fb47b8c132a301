#include "modules/home/controllers/home_marker_model.h"

#include <QGeoCoordinate>
#include <cmath>
#include <numbers>

#include "ui/category_image_provider.h"

int HomeMarkerModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a marker has no children, so a valid parent has no rows.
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
            return m.name;
        case CategoryImageRole:
            return CategoryImageProvider::imageUrl(m.category, statusColorHex(m.statusColor));
        case StatusColorRole:
            return statusColorHex(m.statusColor);
        case CourseRole: {
            // Held in radians; the view turns by degrees, clockwise from north.
            const double degrees = m.course * 180.0 / std::numbers::pi;
            return std::isfinite(degrees) ? degrees : 0.0;
        }
        case ShownRole:
            return bool(shown_[static_cast<std::size_t>(index.row())]);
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
            {CourseRole, "course"},
            {ShownRole, "shown"}};
}

void HomeMarkerModel::reset(std::vector<DeviceMarker> markers) {
    beginResetModel();
    markers_ = std::move(markers);
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(markers_.size()));
    shown_.resize(markers_.size());
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        // Keys must be unique: the hash keeps one row per key, so set() would reach only the last
        // of two.
        rows_.insert(markers_[i].key, int(i));
        shown_[i] = !filter_ || filter_(markers_[i]);
    }
    endResetModel();
}

void HomeMarkerModel::set(DeviceMarker marker) {
    const auto it = rows_.constFind(marker.key);
    if (it != rows_.constEnd()) {
        const int row = *it;
        // The filter has to see the marker before the next line moves it away.
        shown_[static_cast<std::size_t>(row)] = !filter_ || filter_(marker);
        markers_[static_cast<std::size_t>(row)] = std::move(marker);
        // Naming no roles marks them all as changed, the shown flag included.
        const QModelIndex i = index(row);
        emit dataChanged(i, i);
        return;
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.insert(marker.key, row);
    shown_.push_back(!filter_ || filter_(marker));
    markers_.push_back(std::move(marker));
    endInsertRows();
}

void HomeMarkerModel::setMany(std::vector<DeviceMarker> markers) {
    std::vector<DeviceMarker> added;
    QHash<qint64, std::size_t> addedAt;
    for (auto& marker : markers) {
        if (rows_.contains(marker.key)) {
            set(std::move(marker));
            continue;
        }
        // A device twice among the new ones: its later marker stands.
        if (const auto same = addedAt.constFind(marker.key); same != addedAt.constEnd()) {
            added[*same] = std::move(marker);
            continue;
        }
        addedAt.insert(marker.key, added.size());
        added.push_back(std::move(marker));
    }
    if (added.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(added.size()) - 1);
    for (auto& marker : added) {
        rows_.insert(marker.key, rowCount());
        shown_.push_back(!filter_ || filter_(marker));
        markers_.push_back(std::move(marker));
    }
    endInsertRows();
}

void HomeMarkerModel::setFilter(Filter filter) {
    filter_ = std::move(filter);
    // One signal per run of rows whose marker comes or goes.
    int first = -1;
    // Closes the open run, if there is one. With five rows shown and a filter that keeps rows 0
    // and 3, the signals cover rows 1 to 2 and then row 4, the latter sent after the loop.
    const auto signal = [this, &first](int last) {
        if (first >= 0) emit dataChanged(index(first), index(last), {ShownRole});
        first = -1;
    };
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const char shown = !filter_ || filter_(markers_[i]);
        if (shown == shown_[i]) {
            signal(int(i) - 1);
            continue;
        }
        shown_[i] = shown;
        if (first < 0) first = int(i);
    }
    signal(int(markers_.size()) - 1);
}

bool HomeMarkerModel::isShown(qint64 key) const {
    const auto it = rows_.constFind(key);
    return it != rows_.constEnd() && shown_[static_cast<std::size_t>(*it)];
}

// The pointer is good until the next reset() or appended marker, either of which may move the
// vector's storage.
const DeviceMarker* HomeMarkerModel::marker(qint64 key) const {
    const auto it = rows_.constFind(key);
    return it == rows_.constEnd() ? nullptr : &markers_[static_cast<std::size_t>(*it)];
}
