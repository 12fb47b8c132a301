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
        Request kept;
        for (const QString& id : QUrlQuery(request.url()).allQueryItemValues("id"))
            kept.ids << id.toLongLong();
        ++received;
        if (kept.all()) {
            ++receivedAll;
        } else {
            sizes << int(kept.ids.size());
            for (qint64 id : kept.ids) ++asked[id];
        }
        if (!redirectTo.isEmpty()) {
            responder.write(
                {{"Location",
                  (redirectTo + request.url().path() + u'?' + request.url().query()).toUtf8()}},
                QHttpServerResponder::StatusCode::Found);
            return;
        }
        if (!holding) {
            write(responder, kept, Answer::position);
            return;
        }
        QPointer<QTcpSocket> socket = responder.socket();
        held_.push_back({std::move(kept),
                         std::make_unique<QHttpServerResponder>(std::move(responder)), socket});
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

QList<PositionLoadServer::Request> PositionLoadServer::waiting() const {
    QList<Request> out;
    for (const Held& h : held_)
        if (open(h)) out << h.request;
    return out;
}

bool PositionLoadServer::allWaiting() const {
    const auto kept = waiting();
    return std::any_of(kept.begin(), kept.end(), [](const Request& r) { return r.all(); });
}

bool PositionLoadServer::isWaiting(qint64 positionId) const {
    const auto kept = waiting();
    return std::any_of(kept.begin(), kept.end(),
                       [positionId](const Request& r) { return r.ids.contains(positionId); });
}

bool PositionLoadServer::take(std::vector<Held>::iterator it, Answer kind) {
    if (it == held_.end()) return false;
    Held taken = std::move(*it);
    held_.erase(it);
    write(*taken.responder, taken.request, kind);
    return true;
}

bool PositionLoadServer::answerAll(Answer kind) {
    return take(std::find_if(held_.begin(), held_.end(),
                             [](const Held& h) { return h.request.all() && open(h); }),
                kind);
}

bool PositionLoadServer::answer(qint64 positionId, Answer kind) {
    return take(
        std::find_if(held_.begin(), held_.end(),
                     [&](const Held& h) { return h.request.ids.contains(positionId) && open(h); }),
        kind);
}

bool PositionLoadServer::answerFirst(Answer kind) {
    return take(std::find_if(held_.begin(), held_.end(), [](const Held& h) { return open(h); }),
                kind);
}

void PositionLoadServer::stopHolding() {
    holding = false;
    while (answerFirst()) {
    }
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

Json PositionLoadServer::positionOf(qint64 device) const {
    return positionJson(positionIdOf(device), device, fixes.value(device, defaultFix()),
                        loadedLatitude(device));
}

void PositionLoadServer::write(QHttpServerResponder& responder, const Request& request,
                               Answer kind) const {
    auto status = QHttpServerResponder::StatusCode::Ok;
    QByteArray type = "application/json";
    QByteArray body;
    const auto refusal = [&](const char* cause) {
        // A tracking server's refusal: 400 with its internal trace as plain text.
        status = QHttpServerResponder::StatusCode::BadRequest;
        type = "text/plain";
        body = QByteArray(cause) +
               " - SecurityException (PermissionsManager:212 < PositionResource:71 < ...)\n"
               "\tat PositionResource.get(PositionResource:71)\n";
    };
    const bool unknown = std::any_of(request.ids.begin(), request.ids.end(),
                                     [this](qint64 id) { return unknownIds.contains(id); });
    if (kind == Answer::position && request.all() && refuseAll) {
        refusal("Operation restricted");
    } else if (kind == Answer::position && !request.all() && refuseById) {
        refusal("Operation restricted");
    } else if (kind == Answer::position && unknown) {
        refusal("Position not found");
    } else {
        switch (kind) {
            case Answer::position: {
                Json list = Json::array();
                if (request.all()) {
                    for (qint64 device = 1; device <= fleetSize; ++device)
                        if (device != withoutPosition) list.push_back(positionOf(device));
                } else {
                    for (qint64 id : request.ids) list.push_back(positionOf(deviceOf(id)));
                }
                body = QByteArray::fromStdString(list.dump());
                break;
            }
            case Answer::serverError:
                status = QHttpServerResponder::StatusCode::InternalServerError;
                body = R"({"error":"fallo"})";
                break;
            case Answer::notFound:
                status = QHttpServerResponder::StatusCode::NotFound;
                body = R"({"error":"no existe"})";
                break;
            case Answer::unreadable:
                body = R"([{"id":1001,"deviceId":)";
                break;
            case Answer::emptyList:
                body = "[]";
                break;
            case Answer::sessionGone:
                status = QHttpServerResponder::StatusCode::Unauthorized;
                body = R"({"error":"sin sesión"})";
                break;
        }
    }
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}
