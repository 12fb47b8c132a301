#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The session's alarms, newest first: every alarm event that came on the live channel, when
// it came, and, for a critical one, when it was answered and from where ("la franja de
// alarmas", "la cola de alarmas"). Kept for the session only.
class AlarmHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the alarm desk")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Entry {
        qint64 eventId = 0;
        qint64 deviceId = 0;
        QString deviceName;
        QString alarmText;
        QString placeText;
        QDateTime cameAt;  // when the client received it
        bool critical = false;
        std::optional<QDateTime> answeredAt;
        QString answeredFrom;
    };

    enum Role {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        AlarmTextRole,
        PlaceTextRole,
        CameTextRole,    // "Llegó a las 14:02:10"
        AnswerTextRole,  // "Atendida a las 14:03:12 desde la franja de alarmas", "Sin atender",
                         // "No crítica"
        AnsweredRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    const Entry& at(int row) const { return rows_.at(std::size_t(row)); }
    bool contains(qint64 eventId) const;
    // Puts the alarm at the top.
    void add(Entry entry);
    // The alarm of this event was answered at `when`, from `where`.
    void answered(qint64 eventId, const QDateTime& when, const QString& where);

signals:
    void countChanged();

private:
    std::vector<Entry> rows_;
};
