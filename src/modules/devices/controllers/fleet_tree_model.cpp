#include "modules/devices/controllers/fleet_tree_model.h"

#include <QLocale>
#include <algorithm>
#include <functional>
#include <limits>

#include "data/utils/device_utils.h"
#include "data/utils/fleet_state.h"
#include "data/utils/number_text.h"
#include "data/utils/search_text.h"
#include "modules/devices/controllers/device_list_model.h"
#include "modules/devices/controllers/devices_controller.h"

namespace {

// A device in its group's bucket, with what the sort reads of it.
struct Sorted {
    qint64 id = 0;
    qint64 primary = 0;  // the chosen order's key, lower first
    const QCollatorSortKey* name = nullptr;
};

bool before(const Sorted& a, const Sorted& b) {
    if (a.primary != b.primary) return a.primary < b.primary;
    if (const int c = a.name->compare(*b.name); c != 0) return c < 0;
    return a.id < b.id;
}

QString joinedHaystack(const DeviceModel& d) {
    return foldForSearch(d.name) + u'\n' + foldForSearch(d.uniqueId) + u'\n' +
           foldForSearch(d.phone.value_or(QString())) + u'\n' + foldForSearch(contactText(d)) +
           u'\n' + foldForSearch(d.model.value_or(QString()));
}

}  // namespace

FleetTreeModel::FleetTreeModel(const DevicesController& store, DeviceListModel& source,
                               QObject* parent)
    : QAbstractListModel(parent), store_(store), source_(source) {
    collator_ = QCollator(QLocale(QLocale::Spanish, QLocale::Mexico));
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] {
        keys_.clear();
        markDirty();
    });
    connect(&source_, &QAbstractItemModel::rowsInserted, this, [this] { markDirty(); });
    connect(&source_, &QAbstractItemModel::dataChanged, this, &FleetTreeModel::sourceRowsChanged);
}

FleetTreeModel::~FleetTreeModel() = default;

int FleetTreeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> FleetTreeModel::roleNames() const {
    QHash<int, QByteArray> names = source_.roleNames();
    names.insert(IsGroupRole, "isGroup");
    names.insert(DepthRole, "depth");
    names.insert(GroupIdRole, "groupId");
    names.insert(CountTextRole, "countText");
    names.insert(ExpandedRole, "expanded");
    names.insert(SelectedRole, "selected");
    names.insert(AccessibleTextRole, "accessibleText");
    return names;
}

QVariant FleetTreeModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Row& row = rows_[std::size_t(index.row())];
    if (role == DepthRole) return row.depth;
    if (isGroupKey(row.key)) {
        const qint64 id = groupIdOf(row.key);
        const QString name = id == 0 ? QStringLiteral("Sin grupo") : groupNames_.value(id);
        switch (role) {
            case IsGroupRole:
            case ExpandedRole:
                return role == IsGroupRole || expanded(id);
            case GroupIdRole:
                return double(id);
            case Qt::DisplayRole:
            case DeviceListModel::NameRole:
                return name;
            case CountTextRole:
                return formatCount(row.count);
            case SelectedRole:
                return false;
            case AccessibleTextRole:
                return QStringLiteral("Grupo %1, %2 %3, %4")
                    .arg(name, formatCount(row.count),
                         row.count == 1 ? QStringLiteral("unidad") : QStringLiteral("unidades"),
                         expanded(id) ? QStringLiteral("abierto") : QStringLiteral("cerrado"));
            case DeviceListModel::IdRole:
                return 0;
            default:
                // The device roles of a header read as empty texts.
                return role >= Qt::UserRole ? QVariant(QString()) : QVariant();
        }
    }
    switch (role) {
        case IsGroupRole:
        case ExpandedRole:
        case SelectedRole:
            return role == SelectedRole && row.key == selectedId_;
        case GroupIdRole:
            return 0.0;
        case CountTextRole:
            return QString();
        case AccessibleTextRole: {
            const QModelIndex at = source_.index(source_.rowOf(row.key));
            QString text = at.data(DeviceListModel::NameRole).toString() + QStringLiteral(", ") +
                           at.data(DeviceListModel::ActivityTextRole).toString() +
                           QStringLiteral(", ") +
                           at.data(DeviceListModel::LastUpdateTextRole).toString();
            const QString contact = at.data(DeviceListModel::ContactRole).toString();
            if (!contact.isEmpty()) text += QStringLiteral(", contacto ") + contact;
            return text;
        }
        default:
            return source_.data(source_.index(source_.rowOf(row.key)), role);
    }
}

void FleetTreeModel::setGroups(std::vector<GroupModel> groups) {
    groups_ = std::move(groups);
    resolveParents();
    markDirty();
}

void FleetTreeModel::resolveParents() {
    groupNames_.clear();
    parentOf_.clear();
    for (const GroupModel& g : groups_) groupNames_.insert(g.id, g.name);
    QHash<qint64, qint64> raw;
    for (const GroupModel& g : groups_)
        raw.insert(g.id, groupNames_.contains(g.groupId) ? g.groupId : 0);
    for (const GroupModel& g : groups_) {
        // A chain of parents that comes back to the group puts it at the top.
        QSet<qint64> seen{g.id};
        qint64 up = raw.value(g.id);
        bool loops = false;
        while (up != 0) {
            if (seen.contains(up)) {
                loops = true;
                break;
            }
            seen.insert(up);
            up = raw.value(up);
        }
        parentOf_.insert(g.id, loops ? 0 : raw.value(g.id));
    }
}

void FleetTreeModel::setSearchText(const QString& text) {
    if (search_ == text) return;
    search_ = text;
    searchWords_ = foldForSearch(text).split(u' ', Qt::SkipEmptyParts);
    searchCollapsed_.clear();
    emit searchTextChanged();
    markDirty();
}

void FleetTreeModel::setSortOrder(Sort sort) {
    if (sort_ == sort) return;
    sort_ = sort;
    emit sortOrderChanged();
    markDirty();
}

void FleetTreeModel::setSortOrderValue(int value) {
    if (value < int(Sort::name) || value > int(Sort::speed)) return;
    setSortOrder(Sort(value));
}

QStringList FleetTreeModel::sortLabels() {
    return {QStringLiteral("Nombre"), QStringLiteral("Estado"),
            QStringLiteral("Última actualización"), QStringLiteral("Velocidad")};
}

void FleetTreeModel::setGeofenceFilter(qint64 geofenceId, const QString& name) {
    if (geofenceFilter_ && geofenceFilter_->first == geofenceId && geofenceFilter_->second == name)
        return;
    geofenceFilter_.emplace(geofenceId, name);
    emit geofenceFilterChanged();
    markDirty();
}

void FleetTreeModel::showGeofenceUnits(qint64 geofenceId, const QString& name) {
    clearSearch();
    setGeofenceFilter(geofenceId, name);
}

void FleetTreeModel::clearGeofenceFilter() {
    if (!geofenceFilter_) return;
    geofenceFilter_.reset();
    emit geofenceFilterChanged();
    markDirty();
}

QString FleetTreeModel::geofenceFilterText() const {
    return geofenceFilter_ ? QStringLiteral("En la geocerca «%1»").arg(geofenceFilter_->second)
                           : QString();
}

QString FleetTreeModel::emptyText() const {
    if (!rows_.empty()) return {};
    if (!search_.trimmed().isEmpty())
        return QStringLiteral("Sin resultados para «%1»").arg(search_.trimmed());
    if (filtering()) return QStringLiteral("Ninguna unidad con este filtro");
    return QStringLiteral("Sin unidades");
}

bool FleetTreeModel::filtering() const {
    return !searchWords_.isEmpty() || geofenceFilter_ || store_.fleetStates()->filter();
}

bool FleetTreeModel::expanded(qint64 groupId) const {
    return searchWords_.isEmpty() ? !collapsed_.contains(groupId)
                                  : !searchCollapsed_.contains(groupId);
}

const FleetTreeModel::DeviceKeys& FleetTreeModel::keysOf(qint64 deviceId) const {
    static const DeviceKeys none{QString(), QCollator().sortKey(QString()), {}, {}, {}, {}, {}};
    const DeviceModel* d = store_.getDeviceById(deviceId);
    if (!d) return none;
    auto it = keys_.find(deviceId);
    // The keys are made again when a field they are made of changed.
    if (it != keys_.end() && it->second.name == d->name && it->second.uniqueId == d->uniqueId &&
        it->second.phone == d->phone && it->second.model == d->model &&
        it->second.contact == d->contact)
        return it->second;
    DeviceKeys keys{
        joinedHaystack(*d), collator_.sortKey(d->name), d->name, d->uniqueId, d->phone, d->model,
        d->contact};
    if (it != keys_.end()) {
        it->second = std::move(keys);
        return it->second;
    }
    return keys_.emplace(deviceId, std::move(keys)).first->second;
}

bool FleetTreeModel::matchesSearch(qint64 deviceId) const {
    if (searchWords_.isEmpty()) return true;
    const QString& haystack = keysOf(deviceId).haystack;
    return std::all_of(searchWords_.begin(), searchWords_.end(),
                       [&](const QString& word) { return haystack.contains(word); });
}

bool FleetTreeModel::insideGeofence(qint64 deviceId) const {
    if (!geofenceFilter_) return true;
    const PositionModel* p = store_.getPosition(deviceId);
    if (!p || !p->geofenceIds) return false;
    const auto& ids = *p->geofenceIds;
    return std::find(ids.begin(), ids.end(), geofenceFilter_->first) != ids.end();
}

bool FleetTreeModel::hides(qint64 deviceId) const {
    return !matchesSearch(deviceId) || !insideGeofence(deviceId);
}

void FleetTreeModel::reveal(qint64 deviceId) {
    const DeviceModel* d = store_.getDeviceById(deviceId);
    if (!d) return;
    if (!matchesSearch(deviceId)) setSearchText(QString());
    if (!insideGeofence(deviceId)) clearGeofenceFilter();
    qint64 group = groupNames_.contains(d->groupId) ? d->groupId : 0;
    collapsed_.remove(group);
    searchCollapsed_.remove(group);
    for (int guard = 0; group != 0 && guard <= int(groups_.size()); ++guard) {
        group = parentOf_.value(group);
        collapsed_.remove(group);
        searchCollapsed_.remove(group);
    }
    currentKey_ = deviceId;
    markDirty();
}

void FleetTreeModel::toggleGroup(int row) {
    if (!isGroupRow(row)) return;
    const qint64 id = groupIdOf(rows_[std::size_t(row)].key);
    QSet<qint64>& closed = searchWords_.isEmpty() ? collapsed_ : searchCollapsed_;
    if (!closed.remove(id)) closed.insert(id);
    currentKey_ = rows_[std::size_t(row)].key;
    // The header changes at once; its devices come and go with the turn's changes.
    emit dataChanged(index(row), index(row), {ExpandedRole, AccessibleTextRole});
    markDirty();
}

bool FleetTreeModel::isGroupRow(int row) const {
    return row >= 0 && row < rowCount() && isGroupKey(rows_[std::size_t(row)].key);
}

qint64 FleetTreeModel::deviceAt(int row) const {
    if (row < 0 || row >= rowCount() || isGroupRow(row)) return 0;
    return rows_[std::size_t(row)].key;
}

int FleetTreeModel::rowOfDevice(qint64 deviceId) const {
    return deviceId > 0 ? rowOfKey_.value(deviceId, -1) : -1;
}

int FleetTreeModel::rowOfGroup(qint64 groupId) const {
    return rowOfKey_.value(groupKey(groupId), -1);
}

int FleetTreeModel::currentRow() const {
    return currentKey_ == 0 ? -1 : rowOfKey_.value(currentKey_, -1);
}

void FleetTreeModel::setCurrentRow(int row) {
    const qint64 key = row >= 0 && row < rowCount() ? rows_[std::size_t(row)].key : 0;
    if (key == currentKey_) return;
    currentKey_ = key;
    emit currentRowChanged();
}

void FleetTreeModel::moveCurrent(int delta) {
    if (rows_.empty()) return;
    const int at = currentRow();
    const int last = rowCount() - 1;
    const int next = at < 0 ? (delta > 0 ? 0 : last) : std::clamp(at + delta, 0, last);
    setCurrentRow(next);
}

void FleetTreeModel::selectionChanged(qint64 deviceId) {
    const qint64 before = std::exchange(selectedId_, deviceId);
    if (before == deviceId) return;
    for (qint64 id : {before, deviceId}) {
        if (const int row = rowOfDevice(id); row >= 0)
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

void FleetTreeModel::refreshTimes() {
    if (rows_.empty()) return;
    emit dataChanged(index(0), index(rowCount() - 1),
                     {DeviceListModel::LastUpdateTextRole, AccessibleTextRole});
}

void FleetTreeModel::stateFilterChanged() {
    markDirty();
}

void FleetTreeModel::sourceRowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!topLeft.isValid() || !bottomRight.isValid()) return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        changedDevices_.insert(source_.index(row).data(DeviceListModel::IdRole).toLongLong());
    markDirty(false);
}

void FleetTreeModel::markDirty(bool structural) {
    dirty_ = true;
    structural_ = structural_ || structural;
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

void FleetTreeModel::flush() {
    if (!dirty_) return;
    dirty_ = false;
    const bool structural = std::exchange(structural_, false);
    if (!structural && onlyRowsChanged()) {
        signalChangedRows();
        return;
    }
    apply(build());
    // The texts as last told: the search text is already the new one before the rows follow.
    const QString empty = emptyText();
    if (empty == toldEmpty_ && shownDevices_ == toldShown_) return;
    toldEmpty_ = empty;
    toldShown_ = shownDevices_;
    emit contentChanged();
}

bool FleetTreeModel::onlyRowsChanged() const {
    // Sorted by name with nothing filtering, a live position moves no row: only a new name or
    // a new group can.
    if (sort_ != Sort::name || filtering()) return false;
    for (qint64 id : changedDevices_) {
        const DeviceModel* d = store_.getDeviceById(id);
        const auto it = keys_.find(id);
        if (!d || it == keys_.end() || it->second.name != d->name) return false;
        const qint64 group = !groups_.empty() && groupNames_.contains(d->groupId) ? d->groupId : 0;
        if (it->second.builtGroup != group) return false;
    }
    return true;
}

void FleetTreeModel::signalChangedRows(const QSet<qint64>& also) {
    QSet<qint64> changed = also;
    for (qint64 id : std::as_const(changedDevices_))
        if (rowOfKey_.contains(id)) changed.insert(id);
    changedDevices_.clear();
    if (changed.isEmpty()) return;
    if (qsizetype(changed.size()) * 4 > qsizetype(rows_.size())) {
        emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    for (qint64 key : std::as_const(changed)) {
        const int row = rowOfKey_.value(key, -1);
        if (row >= 0) emit dataChanged(index(row), index(row));
    }
}

std::vector<FleetTreeModel::Row> FleetTreeModel::build() {
    const bool grouped = !groups_.empty();
    QHash<qint64, std::vector<Sorted>> buckets;
    int shown = 0;
    const FleetStateModel& states = *store_.fleetStates();
    for (const DeviceModel& d : store_.devices()) {
        const PositionModel* p = store_.getPosition(d.id);
        if (!states.accepts(d, p) || !matchesSearch(d.id) || !insideGeofence(d.id)) continue;
        Sorted item{d.id, 0, &keysOf(d.id).nameKey};
        switch (sort_) {
            case Sort::name:
                break;
            case Sort::status:
                item.primary = deviceActivity(d, p).rank;
                break;
            case Sort::lastUpdate:
                item.primary = d.lastUpdate ? -d.lastUpdate->toMSecsSinceEpoch()
                                            : std::numeric_limits<qint64>::max();
                break;
            case Sort::speed:
                // Fastest first, to the thousandth of a knot; no position last.
                item.primary = p ? -qint64(p->speed * 1000) : std::numeric_limits<qint64>::max();
                break;
        }
        const qint64 group = grouped && groupNames_.contains(d.groupId) ? d.groupId : 0;
        keys_.find(d.id)->second.builtGroup = group;
        buckets[group].push_back(item);
        ++shown;
    }
    for (auto& bucket : buckets) std::sort(bucket.begin(), bucket.end(), before);
    shownDevices_ = shown;

    std::vector<Row> out;
    out.reserve(std::size_t(shown) + groups_.size() + 1);
    const auto devicesOf = [&](qint64 group, int depth) {
        auto it = buckets.constFind(group);
        if (it == buckets.constEnd()) return;
        for (const Sorted& s : *it) out.push_back({s.id, depth, 0});
    };
    if (!grouped) {
        devicesOf(0, 0);
        return out;
    }

    // Subgroups in the order of their names.
    QHash<qint64, std::vector<qint64>> children;
    for (const GroupModel& g : groups_) children[parentOf_.value(g.id)].push_back(g.id);
    for (auto& list : children) {
        std::sort(list.begin(), list.end(), [this](qint64 a, qint64 b) {
            const int c = collator_.compare(groupNames_.value(a), groupNames_.value(b));
            return c != 0 ? c < 0 : a < b;
        });
    }
    // Each group counts its own devices and those of every group under it.
    QHash<qint64, int> totals;
    std::function<int(qint64)> total = [&](qint64 group) {
        int n = int(buckets.value(group).size());
        for (qint64 child : children.value(group)) n += total(child);
        totals.insert(group, n);
        return n;
    };
    for (qint64 top : children.value(0)) total(top);
    const bool hideEmpty = filtering();
    std::function<void(qint64, int)> emitGroup = [&](qint64 group, int depth) {
        const int n = totals.value(group);
        if (hideEmpty && n == 0) return;
        out.push_back({groupKey(group), depth, n});
        if (!expanded(group)) return;
        for (qint64 child : children.value(group)) emitGroup(child, depth + 1);
        devicesOf(group, depth + 1);
    };
    for (qint64 top : children.value(0)) emitGroup(top, 0);
    // The devices of no group the user can see.
    if (const int n = int(buckets.value(0).size()); n > 0) {
        out.push_back({groupKey(0), 0, n});
        if (expanded(0)) devicesOf(0, 1);
    }
    return out;
}

void FleetTreeModel::reindex() {
    rowOfKey_.clear();
    rowOfKey_.reserve(qsizetype(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) rowOfKey_.insert(rows_[i].key, int(i));
}

void FleetTreeModel::apply(std::vector<Row> next) {
    const int currentBefore = currentRow();
    QHash<qint64, int> nextRow;
    nextRow.reserve(qsizetype(next.size()));
    for (std::size_t i = 0; i < next.size(); ++i) nextRow.insert(next[i].key, int(i));

    // 1. The rows that leave, a run at a time from the end.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (nextRow.contains(rows_[std::size_t(i)].key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextRow.contains(rows_[std::size_t(first - 1)].key)) --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        reindex();
        endRemoveRows();
        i = first - 1;
    }

    // 2. The rows that stay, in their new order; the ones whose count or depth changed.
    QSet<qint64> stayed;
    stayed.reserve(qsizetype(rows_.size()));
    for (const Row& r : rows_) stayed.insert(r.key);
    std::vector<Row> staying;
    staying.reserve(rows_.size());
    for (const Row& r : next)
        if (stayed.contains(r.key)) staying.push_back(r);
    bool reordered = false;
    QSet<qint64> changed;
    for (std::size_t i = 0; i < staying.size(); ++i) {
        const Row& was = rows_[i];
        if (was.key != staying[i].key) reordered = true;
    }
    for (const Row& r : staying) {
        const Row& was = rows_[std::size_t(rowOfKey_.value(r.key))];
        if (was.count != r.count || was.depth != r.depth) changed.insert(r.key);
    }
    if (reordered) {
        // A sort: the delegates stay and read their rows again.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        std::vector<qint64> keysBefore;
        keysBefore.reserve(rows_.size());
        for (const Row& r : rows_) keysBefore.push_back(r.key);
        rows_ = std::move(staying);
        reindex();
        for (const QModelIndex& at : persistent) {
            const int row = rowOfKey_.value(keysBefore[std::size_t(at.row())], -1);
            changePersistentIndex(at, row < 0 ? QModelIndex() : index(row));
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        rows_ = std::move(staying);
    }

    // 3. The new rows, a run at a time in ascending order: everything before a run is where
    // it belongs by then.
    for (std::size_t k = 0; k < next.size();) {
        if (stayed.contains(next[k].key)) {
            ++k;
            continue;
        }
        std::size_t last = k;
        while (last + 1 < next.size() && !stayed.contains(next[last + 1].key)) ++last;
        beginInsertRows({}, int(k), int(last));
        rows_.insert(rows_.begin() + qsizetype(k), next.begin() + qsizetype(k),
                     next.begin() + qsizetype(last) + 1);
        reindex();
        endInsertRows();
        k = last + 1;
    }
    if (rows_.size() != next.size()) reindex();

    // 4. What changed in the rows that stayed (after a sort every delegate has read its row).
    if (!reordered) signalChangedRows(changed);
    changedDevices_.clear();

    // The keyboard's row stays with its device or group, or where it was when that left.
    if (currentKey_ != 0 && !rowOfKey_.contains(currentKey_)) {
        currentKey_ = 0;
        if (currentBefore >= 0 && !rows_.empty())
            currentKey_ = rows_[std::size_t(std::min(currentBefore, rowCount() - 1))].key;
    }
    if (currentRow() != currentBefore) emit currentRowChanged();
}
