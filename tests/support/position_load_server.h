#pragma once

#include <QDateTime>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

// A tracking server on 127.0.0.1 for the load of the fleet's last positions, with a fleet of
// devices 1..fleetSize. GET /api/devices answers the fleet; every GET /api/positions?id= is kept
// with its connection until the test answers it (in the order, and with the answer, the test
// chooses), or, once `holding` is off, answered at once with the device's position.
//
// Device d's last position has the id 1000 + d and stands at loadedLatitude(d); the live
// channel's position of it that a test makes has the id 5000 + d and stands at liveLatitude(d),
// so that a marker shows which one it was made from.
class PositionLoadServer {
public:
    enum class Answer { position, serverError, notFound, unreadable, emptyList, sessionGone };

    static qint64 positionIdOf(qint64 device) { return 1000 + device; }
    static qint64 liveIdOf(qint64 device) { return 5000 + device; }
    static double loadedLatitude(qint64 device) { return 19.0 + 0.1 * double(device); }
    static double liveLatitude(qint64 device) { return 25.0 + 0.1 * double(device); }
    static constexpr double kLongitude = -99.1;
    // The fix of a loaded position the test gives no time.
    static QDateTime defaultFix();
    // A position record as the server writes it.
    static nlohmann::ordered_json positionJson(qint64 id, qint64 device, const QDateTime& fix,
                                               double latitude);

    PositionLoadServer();
    QString base() const;

    int fleetSize = 0;
    qint64 withoutPosition = 0;  // the device that never reported (its positionId is null)
    bool holding = true;
    QHash<qint64, int> asked;  // position id -> requests received for it
    int received = 0;          // position requests received
    int mostHeld = 0;          // the most kept at once
    int sessionsEnded = 0;     // DELETE /api/session received

    // The kept requests whose connection is still open, oldest first.
    QList<qint64> waiting() const;
    bool isWaiting(qint64 positionId) const { return waiting().contains(positionId); }
    // Answers the kept request for the position: with the device's position at `fix` (the
    // default fix when invalid), or with the failure `kind`. False when no such request waits.
    bool answer(qint64 positionId, Answer kind = Answer::position, const QDateTime& fix = {});
    // Answers what waits, and from now on every request at once.
    void stopHolding();
    // Every kept request that was not answered lost its connection: the client called it off.
    bool unansweredClosed() const { return waiting().isEmpty(); }
    int unansweredCount() const { return int(held_.size()); }

private:
    struct Held {
        qint64 positionId = 0;
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
    };

    static bool open(const Held& h);
    QByteArray fleet() const;
    static void write(QHttpServerResponder& responder, qint64 positionId, Answer kind,
                      const QDateTime& fix);

    QHttpServer server_;
    quint16 port_ = 0;
    std::vector<Held> held_;
};
