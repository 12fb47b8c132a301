#pragma once

#include <QDateTime>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

// A tracking server on 127.0.0.1 for the load of the fleet's last positions, with a fleet of
// devices 1..fleetSize. GET /api/devices answers the fleet. Every GET /api/positions, the one
// for every position (no query) and those by id (?id=..&id=..), is kept with its connection
// until the test answers it (in the order, and with the answer, the test chooses), or, once
// `holding` is off, answered at once.
//
// As a tracking server does, it refuses with a 400 and a plain-text trace: a request by id
// that holds an id it does not know (`unknownIds`), every request by id while `refuseById` (a
// user without reports), and the request for every position while `refuseAll`.
//
// Device d's last position has the id 1000 + d and stands at loadedLatitude(d); the live
// channel's position of it that a test makes has the id 5000 + d and stands at liveLatitude(d),
// so that a marker shows which one it was made from.
class PositionLoadServer {
public:
    enum class Answer { position, serverError, notFound, unreadable, emptyList, sessionGone };

    static qint64 positionIdOf(qint64 device) { return 1000 + device; }
    static qint64 deviceOf(qint64 positionId) { return positionId - 1000; }
    static qint64 liveIdOf(qint64 device) { return 5000 + device; }
    // Loaded positions stand between 19 and 24 degrees north, live ones between 25 and 30.
    static double loadedLatitude(qint64 device) { return 19.0 + 0.1 * double(device % 50); }
    static double liveLatitude(qint64 device) { return 25.0 + 0.1 * double(device % 50); }
    static constexpr double kLongitude = -99.1;
    // The fix of a loaded position the test gives no time.
    static QDateTime defaultFix();
    // A position record as the server writes it.
    static nlohmann::ordered_json positionJson(qint64 id, qint64 device, const QDateTime& fix,
                                               double latitude);

    // A kept request: for every position (`ids` empty) or for these position ids.
    struct Request {
        QList<qint64> ids;
        bool all() const { return ids.isEmpty(); }
    };

    PositionLoadServer();
    QString base() const;

    int fleetSize = 0;
    qint64 withoutPosition = 0;  // the device that never reported (its positionId is null)
    bool holding = true;
    bool refuseAll = false;
    bool refuseById = false;
    QSet<qint64> unknownIds;
    QHash<qint64, QDateTime> fixes;  // device -> the fix of its loaded position (else the default)
    QString redirectTo;              // when set, every position request is redirected there (302)
    QHash<qint64, int> asked;        // position id -> requests by id that held it
    int received = 0;                // position requests received, of either form
    int receivedAll = 0;             // requests for every position
    int mostHeld = 0;                // the most kept at once
    QList<int> sizes;                // the number of ids of each request by id, in order
    int sessionsEnded = 0;           // DELETE /api/session received

    // The kept requests whose connection is still open, oldest first.
    QList<Request> waiting() const;
    // Whether a kept request for every position waits / one by id holds this position id.
    bool allWaiting() const;
    bool isWaiting(qint64 positionId) const;
    // Answers the kept request for every position, or the kept request by id that holds this
    // position id (all its ids), with the positions or the failure `kind`. False when no such
    // request waits.
    bool answerAll(Answer kind = Answer::position);
    bool answer(qint64 positionId, Answer kind = Answer::position);
    // Answers the oldest kept request.
    bool answerFirst(Answer kind = Answer::position);
    // Answers what waits, and from now on every request at once.
    void stopHolding();
    // Every kept request that was not answered lost its connection: the client called it off.
    bool unansweredClosed() const { return waiting().isEmpty(); }
    int unansweredCount() const { return int(held_.size()); }

private:
    struct Held {
        Request request;
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
    };

    static bool open(const Held& h);
    QByteArray fleet() const;
    nlohmann::ordered_json positionOf(qint64 device) const;
    void write(QHttpServerResponder& responder, const Request& request, Answer kind) const;
    bool take(std::vector<Held>::iterator it, Answer kind);

    QHttpServer server_;
    quint16 port_ = 0;
    std::vector<Held> held_;
};
