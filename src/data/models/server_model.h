#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The tracking server's own settings (GET /api/server, before sign-in): its restrictions, which
// hold for every account that is not an administrator, and where its map opens. Keys not read
// here are not kept: the record is never written back.
struct ServerModel {
    bool readonly = false;
    bool deviceReadonly = false;
    bool limitCommands = false;
    bool disableReports = false;
    std::optional<QString> map;
    // A tile URL template of the server's own map, offered as a provider.
    std::optional<QString> mapUrl;
    // Where a map opens when there is nothing to show yet; a zoom of 0 means not set.
    double latitude = 0;
    double longitude = 0;
    qint64 zoom = 0;

    // Absent keys keep their defaults (servers of other versions leave some out); a key of the
    // wrong kind fails the whole record.
    static ServerModel fromJson(const nlohmann::ordered_json& json);
    // Whether the server gives a place for its map to open at.
    bool hasMapCentre() const { return zoom > 0 && (latitude != 0 || longitude != 0); }

    bool operator==(const ServerModel&) const = default;
};
