#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <vector>

class DevicesController;
class GeofencesControllers;

// The store's geofences as a list model, in the store's order: the list screen's and the
// device link screen's cards. Rows are read from the store when asked for. `linked` tells
// whether the geofence is among the selected device's links as the server confirmed them;
// `editable` whether the area is a polygon that the editor can draw (a circle or another
// shape is listed but not edited); `busy` whether a link or unlink of it is waiting for the
// server. `unitsInside` and `unitsInsideText` ("En la geocerca: Grúa 01, Camión 03 y 2 más",
// "Ninguna unidad en la geocerca") tell which of the store's devices have their latest position
// inside the geofence (its geofenceIds), following the device store's positions.
class GeofenceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a model of the geofence store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,  // the description, or "Sin descripción" when there is none
        EditableRole,
        LinkedRole,
        BusyRole,
        UnitsInsideRole,
        UnitsInsideTextRole,
    };

    explicit GeofenceListModel(const GeofencesControllers& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The store tells the model what changed.
    void reset();
    void linksChanged();
    // The devices whose positions tell which geofence they are in.
    void setDevices(DevicesController* devices);
    // The store's devices inside the geofence, in the store's order.
    const std::vector<qint64>& unitsInside(qint64 geofenceId) const;

signals:
    void countChanged();

private:
    void positionsMoved();

    const GeofencesControllers& store_;
    int rows_ = 0;
    QPointer<DevicesController> devices_;
    mutable QHash<qint64, std::vector<qint64>> inside_;
    mutable bool insideDirty_ = true;
    bool scheduled_ = false;
};
