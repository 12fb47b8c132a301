#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QGeoCoordinate>
#include <QList>
#include <deque>

// The selected device's live trail: the points received since the selection, for at most
// 30 minutes, as bands of 3 minutes of receipt time, each drawn as one line whose opacity fades
// with its age. A band's path begins with the last point of the band before it, so the bands
// join into one line. A new point changes only the newest band's row (a line of thousands of
// points rebuilds a few minutes of it, not all of it); the fade is a change of opacity only.
class LiveTrailModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home map")
public:
    static constexpr qint64 kSpanMs = 30 * 60 * 1000;
    static constexpr qint64 kBandMs = 3 * 60 * 1000;
    static constexpr double kOldestOpacity = 0.15;

    enum Role { PathRole = Qt::UserRole + 1, OpacityRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A point received at `nowMs` (the clock's milliseconds since the epoch). A point where
    // the trail already ends adds nothing.
    void add(const QGeoCoordinate& point, qint64 nowMs);
    // Drops what is older than 30 minutes and fades the rest to their age at `nowMs`.
    void age(qint64 nowMs);
    void clear();

    int pointCount() const;
    // The opacity of a band whose newest point is `ageMs` old.
    static double opacityFor(qint64 ageMs);

private:
    struct Band {
        qint64 start = 0;  // the band's first receipt time, a multiple of kBandMs
        QList<QGeoCoordinate> path;
        QList<qint64> times;  // receipt time of each point of `path` (the join point included)
        double opacity = 1;
    };
    std::deque<Band> bands_;
};
