#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/models/group_model.h"

class DevicesController;
class DeviceListModel;

// The fleet pane's list: the user's groups as the server nests them, each with the number of
// devices shown in it and under it, the devices of each group below its subgroups, and "Sin
// grupo" last for the devices of no group (or of a group the user cannot see). Without any
// group the devices are listed flat. A flat list of rows (a group header or a device), so a
// list view of 10,000 devices makes delegates only for what is on screen.
//
// What is shown: the devices the count bar's filter lets through, that match the search (case
// and accents ignored, every word of it in the name, uniqueId, phone, contact or model), and,
// while one is set, whose latest position is inside a geofence (its geofenceIds). Groups with
// nothing to show are left out while anything filters. Devices are sorted in their group by
// name, state, last update (newest first) or speed (fastest first).
//
// Changes of the store (a live position, a new list, a filter) are gathered and applied once
// at the end of the event loop's turn: rows that left are removed, rows that stayed are moved
// in one layout change that keeps their delegates, new rows are inserted, and the rows whose
// data changed are signalled. The keyboard's row (currentRow) follows its device or group.
class FleetTreeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the device store")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // A Sort value.
    Q_PROPERTY(int sortOrder READ sortOrderValue WRITE setSortOrderValue NOTIFY sortOrderChanged)
    // The Spanish names of the sort orders, in the enum's order.
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    // The devices listed (collapsed groups count theirs too).
    Q_PROPERTY(int shownDevices READ shownDevices NOTIFY contentChanged)
    // Why the list is empty ("Sin resultados para «grua»", ...), or "" when it is not.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY contentChanged)
    // The search finds nothing: the pane offers to clear it.
    Q_PROPERTY(bool noMatches READ noMatches NOTIFY contentChanged)
    Q_PROPERTY(bool hasGeofenceFilter READ hasGeofenceFilter NOTIFY geofenceFilterChanged)
    // "En la geocerca «Base Monterrey»".
    Q_PROPERTY(QString geofenceFilterText READ geofenceFilterText NOTIFY geofenceFilterChanged)
    // The row the keyboard is on, -1 for none.
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)
public:
    enum class Sort { name, status, lastUpdate, speed };
    Q_ENUM(Sort)

    // Rows of devices answer every role of DeviceListModel; these are the tree's own.
    enum Role {
        IsGroupRole = Qt::UserRole + 200,
        DepthRole,
        GroupIdRole,    // the group of a header row
        CountTextRole,  // "12" on a group's row
        ExpandedRole,
        SelectedRole,        // the store's selected device
        AccessibleTextRole,  // what a screen reader says for the row
    };

    FleetTreeModel(const DevicesController& store, DeviceListModel& source,
                   QObject* parent = nullptr);
    ~FleetTreeModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setGroups(std::vector<GroupModel> groups);
    const std::vector<GroupModel>& groups() const { return groups_; }

    QString searchText() const { return search_; }
    void setSearchText(const QString& text);
    Q_INVOKABLE void clearSearch() { setSearchText(QString()); }

    Sort sortOrder() const { return sort_; }
    void setSortOrder(Sort sort);
    int sortOrderValue() const { return int(sort_); }
    void setSortOrderValue(int value);
    static QStringList sortLabels();

    // Shows only the devices whose latest position is inside the geofence.
    Q_INVOKABLE void setGeofenceFilter(qint64 geofenceId, const QString& name);
    Q_INVOKABLE void clearGeofenceFilter();
    // The geofence list's "Ver ... unidades": the geofence's units, whatever was searched.
    Q_INVOKABLE void showGeofenceUnits(qint64 geofenceId, const QString& name);
    bool hasGeofenceFilter() const { return geofenceFilter_.has_value(); }
    QString geofenceFilterText() const;

    int shownDevices() const { return shownDevices_; }
    QString emptyText() const;
    bool noMatches() const { return !search_.isEmpty() && shownDevices_ == 0; }

    // Whether the search or the geofence filter leaves the device out (the count bar's filter
    // is the store's).
    bool hides(qint64 deviceId) const;
    // Whether the device passes the geofence filter (every device does while none is set).
    bool insideGeofenceFilter(qint64 deviceId) const { return insideGeofence(deviceId); }
    // Shows the device: the search and the geofence filter go when they leave it out, its
    // groups open, and the keyboard's row goes to it.
    void reveal(qint64 deviceId);

    // A group's row opens or closes it; any other row is left alone.
    Q_INVOKABLE void toggleGroup(int row);
    Q_INVOKABLE bool isGroupRow(int row) const;
    // The device of a row, 0 for a group's row or no row.
    Q_INVOKABLE qint64 deviceAt(int row) const;
    Q_INVOKABLE int rowOfDevice(qint64 deviceId) const;
    Q_INVOKABLE int rowOfGroup(qint64 groupId) const;

    int currentRow() const;
    void setCurrentRow(int row);
    // The arrows: the keyboard's row moves by `delta`, within the list.
    Q_INVOKABLE void moveCurrent(int delta);

    // Applies what changed now instead of at the end of the turn (tests, benchmarks).
    Q_INVOKABLE void flush();

    // The store tells the tree: the selected device (0 for none), the count bar's filter.
    void selectionChanged(qint64 deviceId);
    void stateFilterChanged();
    // The rows' "hace ..." texts are read again (the clock moved on).
    void refreshTimes();

signals:
    void searchTextChanged();
    void sortOrderChanged();
    void contentChanged();
    void geofenceFilterChanged();
    void currentRowChanged();

private:
    struct Row {
        qint64 key = 0;  // a device's id, or groupKey(id) for a group's row
        int depth = 0;
        int count = 0;  // a group's devices
    };
    // What the search and the sort by name read of a device, made once per change of it.
    struct DeviceKeys {
        QString haystack;
        QCollatorSortKey nameKey;
        // The fields they were made of.
        QString name;
        QString uniqueId;
        std::optional<QString> phone;
        std::optional<QString> model;
        nlohmann::ordered_json contact;
        // The group whose bucket the last build put the device in (-1: not shown).
        qint64 builtGroup = -1;
    };

    static qint64 groupKey(qint64 groupId) { return -1 - groupId; }
    static bool isGroupKey(qint64 key) { return key < 0; }
    static qint64 groupIdOf(qint64 key) { return -1 - key; }

    // `structural`: what is shown or its order may change (a filter, the sort, the groups, the
    // list); otherwise only devices' data changed.
    void markDirty(bool structural = true);
    // Only devices' data changed, and nothing they changed moves a row: the rows are signalled.
    bool onlyRowsChanged() const;
    void signalChangedRows(const QSet<qint64>& also = {});
    void sourceRowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    std::vector<Row> build();
    void apply(std::vector<Row> next);
    void reindex();
    const DeviceKeys& keysOf(qint64 deviceId) const;
    bool matchesSearch(qint64 deviceId) const;
    bool insideGeofence(qint64 deviceId) const;
    bool filtering() const;
    bool expanded(qint64 groupId) const;
    // The parent of each group the user can see (0 at the top, and for a group whose chain of
    // parents loops or leaves the visible groups).
    void resolveParents();

    const DevicesController& store_;
    DeviceListModel& source_;
    std::vector<GroupModel> groups_;
    QHash<qint64, qint64> parentOf_;
    QHash<qint64, QString> groupNames_;
    QString search_;
    QStringList searchWords_;
    Sort sort_ = Sort::name;
    std::optional<std::pair<qint64, QString>> geofenceFilter_;
    QSet<qint64> collapsed_;
    // Groups closed while the search runs (a new search opens them all again).
    QSet<qint64> searchCollapsed_;
    std::vector<Row> rows_;
    QHash<qint64, int> rowOfKey_;
    QSet<qint64> changedDevices_;
    mutable std::unordered_map<qint64, DeviceKeys> keys_;
    QCollator collator_;
    int shownDevices_ = 0;
    QString toldEmpty_ = QStringLiteral("Sin unidades");
    int toldShown_ = 0;
    qint64 currentKey_ = 0;  // 0: none
    qint64 selectedId_ = 0;
    bool dirty_ = false;
    bool structural_ = false;
    bool scheduled_ = false;
};
