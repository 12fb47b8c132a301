#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// The alarms that ring until someone answers them, newest first: what the home screen's
// "Alarmas sin atender" strip lists, and the fleet pane's queue: the device, the alarm in
// Spanish, how long ago it came and where the device was.
class UnansweredAlarmsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the alarm desk")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Alarm {
        qint64 eventId = 0;
        qint64 deviceId = 0;
        QString deviceName;
        QString alarmText;  // the kind's Spanish name
        QDateTime time;
        QString placeText;  // the position's address, or its coordinates
    };

    enum Role {
        EventIdRole = Qt::UserRole + 1,
        DeviceIdRole,
        DeviceNameRole,
        AlarmTextRole,
        TimeTextRole,
        AgeTextRole,  // "hace 2 minutos", from the clock given
        PlaceTextRole,
        AccessibleTextRole,
    };

    using Clock = std::function<QDateTime()>;

    using QAbstractListModel::QAbstractListModel;
    // The clock of the ages; the system clock until one is given.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // The ages are read again (the clock moved on).
    void refreshAges();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    const Alarm& at(int row) const { return rows_.at(std::size_t(row)); }
    bool contains(qint64 eventId) const;
    // Puts the alarm at the top.
    void add(Alarm alarm);
    void removeAt(int row);
    void clear();

signals:
    void countChanged();

private:
    std::vector<Alarm> rows_;
    Clock clock_;
};
