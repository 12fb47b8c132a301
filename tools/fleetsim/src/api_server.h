#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_request.h"
#include "http_reply.h"

class Fleet;
class Simulator;
class Store;

// The REST endpoints under /api. Every endpoint but the session needs the session
// cookie; each account sees only its own devices, geofences and rules.
class ApiServer {
public:
    ApiServer(Store& store, Fleet& fleet, Simulator& simulator);

    HttpReply handle(const ApiRequest& request);

    // What a user may not do: the server's restrictions and the user's own; none for an
    // administrator.
    struct Restrictions {
        bool readonly = false;
        bool deviceReadonly = false;
        bool limitCommands = false;
        bool disableReports = false;
    };
    Restrictions restrictionsOf(int userId) const;
    // Each refuses (400, with the cause a tracking server names) what the restriction forbids.
    // checkReports is for reports, a route and positions asked for by id (not the fleet's
    // latest positions).
    void checkWrite(int userId) const;
    void checkDeviceWrite(int userId) const;
    void checkCommands(int userId) const;
    void checkReports(int userId) const;

private:
    HttpReply session(const ApiRequest& request);
    HttpReply server(const ApiRequest& request) const;
    HttpReply users(const ApiRequest& request, int userId, const std::vector<std::string>& path);
    HttpReply devices(const ApiRequest& request, int userId, const std::vector<std::string>& path);
    HttpReply positions(const ApiRequest& request, int userId);
    HttpReply reports(const ApiRequest& request, int userId, const std::string& kind);
    HttpReply commands(const ApiRequest& request, int userId, const std::vector<std::string>& path);
    HttpReply geofences(const ApiRequest& request, int userId,
                        const std::vector<std::string>& path);
    HttpReply permissions(const ApiRequest& request, int userId);
    HttpReply groups(const ApiRequest& request, int userId, const std::vector<std::string>& path);
    HttpReply notifications(const ApiRequest& request, int userId,
                            const std::vector<std::string>& path);

    // Held by reference, not owned: the three objects must outlive this one.
    Store& m_store;
    Fleet& m_fleet;
    Simulator& m_simulator;
};
