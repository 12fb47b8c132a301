#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <functional>
#include <vector>

class DevicesController;

// The devices of the store as a list model, in the store's order. The model keeps only the
// device ids of its rows; every row is read from the store (device record and last position)
// when it is asked for, so the list never disagrees with the store. A change of one device or
// of its position signals that row only, so a view redraws one delegate, not the fleet.
// Besides the record's fields, each row carries the texts, colours and icons of the device
// list: category picture in the status colour, ignition and battery symbols, speed text and
// the Spanish time since the last update, computed when the row is read.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a model of its owner")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        StatusRole,
        StatusColorRole,
        CategoryRole,
        LastUpdateRole,
        HasPositionRole,
        LatitudeRole,
        LongitudeRole,
        SpeedKnotsRole,
        CourseDegreesRole,
        AddressRole,
        CategoryImageRole,   // "image://category/<category>/<status colour>"
        IgnitionIconRole,    // "question_mark" without position, "key" on, "key_off" off
        IgnitionColorRole,   // grey, green or red
        BatteryIconRole,     // Material icon name of the battery indicator
        BatteryColorRole,    // "" when the symbol keeps the view's colour
        BatteryTextRole,     // "" when there is no text
        SpeedTextRole,       // "18.52 km/h"; "-- km/h" without position
        LastUpdateTextRole,  // "hace 5 minutos"; "Desconocido" without last update
        ActivityTextRole,    // "En movimiento", "Detenido", "Fuera de línea", ...
        ContactRole,         // the device's contact as text; "" without one
        PhoneRole,           // "" without one
        UniqueIdRole,
        ModelRole,  // "" without one
    };

    // Where "now" comes from for the time since the last update.
    using Clock = std::function<QDateTime()>;

    explicit DeviceListModel(const DevicesController& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(ids_.size()); }

    // The store tells the model what changed: the whole list, one device added at the end, or
    // one device's record or position changed.
    void reset(std::vector<qint64> ids);
    void append(qint64 id);
    void changed(qint64 id);
    int rowOf(qint64 id) const { return rows_.value(id, -1); }

    // The clock of the relative times; the system clock until one is given.
    void setClock(Clock clock);

signals:
    void countChanged();

private:
    const DevicesController& store_;
    std::vector<qint64> ids_;
    QHash<qint64, int> rows_;
    Clock clock_;
};
