#include "fleetsim_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include "api_request.h"
#include "api_server.h"
#include "control_api.h"
#include "fault_injector.h"
#include "fleet.h"
#include "http_reply.h"
#include "live_channel.h"
#include "request_log.h"
#include "simulator.h"
#include "store.h"
#include "store_seeder.h"
#include "tile_service.h"

namespace {
std::string methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        default:
            // Methods not listed share this name, so a fault rule for a named method does not
            // match them, while a rule without a method does.
            return "OTHER";
    }
}
}  // namespace

FleetsimServer::FleetsimServer(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    const std::int64_t startMs = m_clock.now();
    m_store = std::make_unique<Store>(settings.accounts);
    m_store->setChannels(settings.server.notificators);
    m_fleet = std::make_unique<Fleet>(settings, *m_store, startMs);
    StoreSeeder::seed(*m_store, *m_fleet);
    m_simulator = std::make_unique<Simulator>(*m_fleet, *m_store);
    m_simulator->setClock([this] { return m_clock.now(); });
    m_channel =
        std::make_unique<LiveChannel>(*m_store, *m_simulator, m_clock, m_settings.socketSnapshot);
    connect(m_simulator.get(), &Simulator::advanced, m_channel.get(), &LiveChannel::check);
    m_faults = std::make_unique<FaultInjector>();
    m_faults->setDelay(settings.replyDelayMs);
    for (const auto& rule : settings.failRules) {
        FaultInjector::Rule fault;
        fault.path = rule.path;
        fault.status = rule.status;
        m_faults->add(fault);
    }
    m_api = std::make_unique<ApiServer>(*m_store, *m_fleet, *m_simulator);
    m_requests = std::make_unique<RequestLog>();
    m_control = std::make_unique<ControlApi>(*m_faults, *m_channel, *m_simulator, *m_fleet,
                                             *m_store, *m_requests, m_clock);
    m_tiles = std::make_unique<TileService>();

    m_simulator->setSink(
        [this](int userId, const std::string& message) { m_channel->send(userId, message); });
    m_channel->attach(m_server);

    // The upgrade request counts as handled when nothing is written back; the socket
    // then goes to newWebSocketConnection. Without a session the route answers 401.
    m_server.route(QStringLiteral("/api/socket"),
                   [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                       const ApiRequest api = readRequest(request);
                       const bool upgrade =
                           request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
                       if (!m_store->sessionUser(api.cookie)) {
                           write(responder, HttpReply::text(401, "Unauthorized"));
                       } else if (!upgrade) {
                           write(responder, HttpReply::text(400, "WebSocket upgrade expected"));
                       }
                   });
    m_server.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            dispatch(request, std::move(responder));
        });
}

// Defined here because unique_ptr needs the complete types to delete them, and the header only
// declares them.
FleetsimServer::~FleetsimServer() = default;

quint16 FleetsimServer::listen(QString& error) {
    QHostAddress address;
    if (!address.setAddress(m_settings.host)) {
        error = QStringLiteral("invalid host %1").arg(m_settings.host);
        return 0;
    }
    // A configured port of 0 lets the system choose a free one, which is why the bound port is
    // returned and not the setting.
    const quint16 port = m_server.listen(address, static_cast<quint16>(m_settings.port));
    if (port == 0) {
        error = QStringLiteral("cannot listen on %1:%2").arg(m_settings.host).arg(m_settings.port);
        return 0;
    }
    // Only after a successful bind, so a failed listen() leaves the simulator stopped.
    m_simulator->start();
    return port;
}

ApiRequest FleetsimServer::readRequest(const QHttpServerRequest& request) {
    ApiRequest api;
    api.method = methodName(request.method());
    // The path comes without the query and with percent escapes decoded; fault rules and delays
    // are compared with this form.
    api.path = request.url().path().toStdString();
    api.query = request.query();
    api.body = request.body();
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("cookie", Qt::CaseInsensitive) == 0) {
            // Several Cookie headers are joined into one: "a=1" and "b=2" become "a=1; b=2".
            api.cookie += (api.cookie.empty() ? "" : "; ") + value.toStdString();
        }
    }
    return api;
}

void FleetsimServer::write(QHttpServerResponder& responder, const HttpReply& reply) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    // A 204 reply has no content, so it gets neither a type nor a length.
    if (reply.status != 204) {
        if (!reply.contentType.isEmpty()) {
            responder.writeHeader("Content-Type", reply.contentType);
        }
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    }
    for (const auto& [name, value] : reply.headers) {
        responder.writeHeader(name, value);
    }
    // Must come last: status line, headers and body are written to the connection in the order of
    // the calls.
    responder.writeBody(reply.body);
}

void FleetsimServer::dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const ApiRequest api = readRequest(request);
    HttpReply reply;
    int delay = 0;
    if (api.path.rfind("/fleetsim/", 0) == 0) {
        reply = m_settings.control ? m_control->handle(api) : HttpReply::text(404, "Not found");
    } else if (TileService::handles(api.path)) {
        reply = m_tiles->handle(api.method, api.path);
    } else {
        m_requests->add({api.method, api.path, api.body.toStdString()});
        delay = m_faults->delayFor(api.path);
        if (const auto fault = m_faults->take(api.method, api.path, api.query)) {
            reply = HttpReply::text(fault->status, fault->body);
        } else {
            reply = m_api->handle(api);
        }
    }
    if (delay <= 0) {
        write(responder, reply);
        return;
    }
    auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = pending->socket();
    QTimer::singleShot(delay, this, [pending, socket, reply] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            write(*pending, reply);
        }
    });
}
