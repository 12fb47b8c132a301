#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

class GeofencesControllers;

// The store's geofences as a list model, in the store's order: the list screen's and the
// device link screen's cards. Rows are read from the store when asked for. `linked` tells
// whether the geofence is among the selected device's links as the server confirmed them;
// `editable` whether the area is a polygon that the editor can draw (a circle or another
// shape is listed but not edited); `busy` whether a link or unlink of it is waiting for the
// server.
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
    };

    explicit GeofenceListModel(const GeofencesControllers& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The store tells the model what changed.
    void reset();
    void linksChanged();

signals:
    void countChanged();

private:
    const GeofencesControllers& store_;
    int rows_ = 0;
};
