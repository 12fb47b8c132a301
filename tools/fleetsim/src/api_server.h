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

private:
    HttpReply session(const ApiRequest& request);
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

    Store& m_store;
    Fleet& m_fleet;
    Simulator& m_simulator;
};
