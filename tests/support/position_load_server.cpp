#include "position_load_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrlQuery>
#include <algorithm>

using Json = nlohmann::ordered_json;

QDateTime PositionLoadServer::defaultFix() {
    return QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
}

Json PositionLoadServer::positionJson(qint64 id, qint64 device, const QDateTime& fix,
                                      double latitude) {
    const std::string time = fix.toString(Qt::ISODateWithMs).toStdString();
    return {{"id", id},
            {"attributes", {{"ignition", true}, {"motion", false}}},
            {"deviceId", device},
            {"protocol", "osmand"},
            {"serverTime", time},
            {"deviceTime", time},
            {"fixTime", time},
            {"outdated", false},
            {"valid", true},
            {"latitude", latitude},
            {"longitude", kLongitude},
            {"altitude", 10.0},
            {"speed", 0.0},
            {"course", 90.0},
            {"address", nullptr},
            {"accuracy", 5.0},
            {"network", nullptr},
            {"geofenceIds", nullptr}};
}

PositionLoadServer::PositionLoadServer() {
    server_.route("/api/devices",
                  [this] { return QHttpServerResponse("application/json", fleet()); });
    // The route keeps the responder: the answer goes out when the test says.
    server_.route("/api/positions", [this](const QHttpServerRequest& request,
                                           QHttpServerResponder&& responder) {
        const qint64 positionId = QUrlQuery(request.url()).queryItemValue("id").toLongLong();
        ++received;
        ++asked[positionId];
        if (!holding) {
            write(responder, positionId, Answer::position, {});
            return;
        }
        QPointer<QTcpSocket> socket = responder.socket();
        held_.push_back(
            {positionId, std::make_unique<QHttpServerResponder>(std::move(responder)), socket});
        mostHeld = std::max(mostHeld, int(waiting().size()));
    });
    // A sign-out ends the session here.
    server_.route("/api/session", QHttpServerRequest::Method::Delete, [this] {
        ++sessionsEnded;
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
    });
    port_ = server_.listen(QHostAddress::LocalHost, 0);
}

QString PositionLoadServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<qint64> PositionLoadServer::waiting() const {
    QList<qint64> out;
    for (const Held& h : held_)
        if (open(h)) out << h.positionId;
    return out;
}

bool PositionLoadServer::answer(qint64 positionId, Answer kind, const QDateTime& fix) {
    const auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) {
        return h.positionId == positionId && open(h);
    });
    if (it == held_.end()) return false;
    Held taken = std::move(*it);
    held_.erase(it);
    write(*taken.responder, positionId, kind, fix);
    return true;
}

void PositionLoadServer::stopHolding() {
    holding = false;
    for (qint64 id : waiting()) answer(id);
}

bool PositionLoadServer::open(const Held& h) {
    return h.socket && h.socket->state() == QAbstractSocket::ConnectedState;
}

QByteArray PositionLoadServer::fleet() const {
    Json list = Json::array();
    for (qint64 id = 1; id <= fleetSize; ++id) {
        list.push_back({{"id", id},
                        {"attributes", Json::object()},
                        {"groupId", 0},
                        {"calendarId", 0},
                        {"name", QStringLiteral("Unidad %1").arg(id).toStdString()},
                        {"uniqueId", std::to_string(9000 + id)},
                        {"status", "online"},
                        {"lastUpdate", "2024-05-01T10:00:00.000Z"},
                        {"positionId", id == withoutPosition ? Json() : Json(positionIdOf(id))},
                        {"phone", nullptr},
                        {"model", nullptr},
                        {"contact", nullptr},
                        {"category", "truck"},
                        {"disabled", false}});
    }
    return QByteArray::fromStdString(list.dump());
}

void PositionLoadServer::write(QHttpServerResponder& responder, qint64 positionId, Answer kind,
                               const QDateTime& fix) {
    const qint64 device = positionId - 1000;
    auto status = QHttpServerResponder::StatusCode::Ok;
    QByteArray body;
    switch (kind) {
        case Answer::position:
            body = QByteArray::fromStdString(
                Json::array({positionJson(positionId, device, fix.isValid() ? fix : defaultFix(),
                                          loadedLatitude(device))})
                    .dump());
            break;
        case Answer::serverError:
            status = QHttpServerResponder::StatusCode::InternalServerError;
            body = R"({"error":"fallo"})";
            break;
        case Answer::notFound:
            status = QHttpServerResponder::StatusCode::NotFound;
            body = R"({"error":"no existe"})";
            break;
        case Answer::unreadable:
            body = R"([{"id":)" + QByteArray::number(positionId) + R"(,"deviceId":)";
            break;
        case Answer::emptyList:
            body = "[]";
            break;
        case Answer::sessionGone:
            status = QHttpServerResponder::StatusCode::Unauthorized;
            body = R"({"error":"sin sesión"})";
            break;
    }
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", "application/json");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}
