#pragma once

#include <QObject>
#include <optional>

#include "data/models/server_model.h"

// The current server's own settings, as read before sign-in (GET /api/server): its
// restrictions and where its map opens. Nothing until they are read; process-wide, forgotten
// with the server (the server screen).
class ServerSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<ServerModel>& server() const { return server_; }
    bool isLoaded() const { return server_.has_value(); }
    void setServer(std::optional<ServerModel> server) {
        if (server_ == server) return;
        server_ = std::move(server);
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<ServerModel> server_;
};
