#pragma once

#include <QHttpServer>
#include <QObject>
#include <QString>
#include <memory>

#include "settings.h"
#include "sim_clock.h"

class ApiServer;
class ControlApi;
class FaultInjector;
class Fleet;
class LiveChannel;
class RequestLog;
class Simulator;
class Store;
class TileService;
struct ApiRequest;
struct HttpReply;

// Wires the simulated fleet to an HTTP server: /api/socket upgrades to the live
// channel, /fleetsim/... goes to the control endpoints, /tiles/... to the map tiles and
// everything else to the REST endpoints, after the injected faults and delays.
class FleetsimServer : public QObject {
    Q_OBJECT

public:
    explicit FleetsimServer(const Settings& settings, QObject* parent = nullptr);
    ~FleetsimServer() override;

    // Binds the configured host and port; returns the port, or 0 with error set.
    quint16 listen(QString& error);
    Fleet& fleet() { return *m_fleet; }

private:
    void dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    static ApiRequest readRequest(const QHttpServerRequest& request);
    static void write(QHttpServerResponder& responder, const HttpReply& reply);

    Settings m_settings;
    SimClock m_clock;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Fleet> m_fleet;
    std::unique_ptr<Simulator> m_simulator;
    std::unique_ptr<LiveChannel> m_channel;
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<ApiServer> m_api;
    std::unique_ptr<ControlApi> m_control;
    std::unique_ptr<RequestLog> m_requests;
    std::unique_ptr<TileService> m_tiles;
    QHttpServer m_server;
};
