/*
 * Keeps the trail as a deque of bands, oldest first, one model row per band. add() extends the
 * newest band or opens the next one, age() trims the front and fades what remains, and data()
 * hands a view the path and opacity of a row. Each structural change sits between the matching
 * begin and end calls, so views stay in step with the deque.
 */
#include "modules/home/controllers/live_trail_model.h"

#include <algorithm>

int LiveTrailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(bands_.size());
}

QVariant LiveTrailModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Band& band = bands_[std::size_t(index.row())];
    switch (role) {
        case PathRole:
            return QVariant::fromValue(band.path);
        case OpacityRole:
            return band.opacity;
        default:
            return {};
    }
}

QHash<int, QByteArray> LiveTrailModel::roleNames() const {
    return {{PathRole, "path"}, {OpacityRole, "trailOpacity"}};
}

// Linear fade, clamped at both ends: 15 minutes is half the span, so 1 - 0.85 * 0.5 = 0.575; from
// 30 minutes on it stays at 0.15.
double LiveTrailModel::opacityFor(qint64 ageMs) {
    const double share = std::clamp(double(ageMs) / double(kSpanMs), 0.0, 1.0);
    return 1.0 - (1.0 - kOldestOpacity) * share;
}

int LiveTrailModel::pointCount() const {
    int n = 0;
    for (const Band& b : bands_) n += int(b.path.size());
    // Every band after the first repeats its predecessor's last point.
    return bands_.empty() ? 0 : n - int(bands_.size()) + 1;
}

void LiveTrailModel::add(const QGeoCoordinate& point, qint64 nowMs) {
    if (!point.isValid()) return;
    if (!bands_.empty()) {
        const Band& last = bands_.back();
        if (last.path.last() == point) return;
    }
    // Rounds down to a multiple of kBandMs: 400000 gives 360000. The second modulo keeps the
    // remainder non-negative for times before the epoch.
    const qint64 start = nowMs - (((nowMs % kBandMs) + kBandMs) % kBandMs);
    if (bands_.empty() || bands_.back().start != start) {
        Band band;
        band.start = start;
        if (!bands_.empty()) {
            // The join point keeps its original receipt time, which lies before this band's start,
            // so age() can still judge it by its true age.
            band.path.append(bands_.back().path.last());
            band.times.append(bands_.back().times.last());
        }
        band.path.append(point);
        band.times.append(nowMs);
        const int row = int(bands_.size());
        beginInsertRows({}, row, row);
        bands_.push_back(std::move(band));
        endInsertRows();
        return;
    }
    Band& band = bands_.back();
    band.path.append(point);
    band.times.append(nowMs);
    const QModelIndex at = index(int(bands_.size()) - 1);
    emit dataChanged(at, at, {PathRole});
}

void LiveTrailModel::age(qint64 nowMs) {
    const qint64 oldest = nowMs - kSpanMs;
    // Whole bands that ended before the span go.
    int gone = 0;
    while (gone < int(bands_.size()) && bands_[std::size_t(gone)].times.last() < oldest) ++gone;
    // The last point always stays, so a still device keeps its place on the trail.
    if (gone == int(bands_.size())) gone = int(bands_.size()) - 1;
    // With no bands the clamp above gives -1, which skips the removal.
    if (gone > 0) {
        beginRemoveRows({}, 0, gone - 1);
        bands_.erase(bands_.begin(), bands_.begin() + gone);
        endRemoveRows();
    }
    if (bands_.empty()) return;
    // The oldest band loses the points before the span (keeping one to start the line from).
    Band& first = bands_.front();
    // With times 10, 20, 30 and a limit of 25, drop becomes 1: 20 stays as the start of the line
    // to 30.
    qsizetype drop = 0;
    while (drop + 1 < first.times.size() && first.times[drop + 1] < oldest) ++drop;
    if (drop > 0) {
        first.path.remove(0, drop);
        first.times.remove(0, drop);
        emit dataChanged(index(0), index(0), {PathRole});
    }
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const double opacity = opacityFor(nowMs - bands_[i].times.last());
        // Rows whose opacity did not change send no signal. The fuzzy comparison is unreliable
        // near zero, but opacity never falls below kOldestOpacity.
        if (qFuzzyCompare(opacity, bands_[i].opacity)) continue;
        bands_[i].opacity = opacity;
        emit dataChanged(index(int(i)), index(int(i)), {OpacityRole});
    }
}

void LiveTrailModel::clear() {
    if (bands_.empty()) return;
    beginResetModel();
    bands_.clear();
    endResetModel();
}
