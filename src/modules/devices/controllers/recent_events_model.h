#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <deque>

#include "records/models/event_model.h"

// The live events of the session, newest first, at most kCapacity (the oldest go): what the
// home screen's recent-events panel lists. Each row keeps the device's name as it was when the
// event arrived. `unseenCount` counts the events added since the panel was last opened.
class RecentEventsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the device store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int unseenCount READ unseenCount NOTIFY unseenCountChanged)
public:
    static constexpr int kCapacity = 500;

    enum Role {
        EventIdRole = Qt::UserRole + 1,
        DeviceIdRole,
        DeviceNameRole,
        EventTextRole,
        TimeTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Puts the event at the top.
    void add(const EventModel& event, const QString& deviceName);
    // The panel was opened: every event so far is seen.
    Q_INVOKABLE void markSeen();

    int count() const { return int(rows_.size()); }
    int unseenCount() const { return unseen_; }
    qint64 deviceIdAt(int row) const { return rows_.at(std::size_t(row)).deviceId; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void unseenCountChanged();

private:
    struct Row {
        qint64 eventId;
        qint64 deviceId;
        QString deviceName;
        QString eventText;
        QString timeText;
    };
    std::deque<Row> rows_;
    int unseen_ = 0;
};
