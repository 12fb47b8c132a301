#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "data/models/device_attributes.h"
#include "data/models/status.h"
#include "data/utils/status_color.h"

// One tracked device as the server describes it, plus the client's status colour. Fields bear
// the names of their JSON keys and are read and written in this order.
struct DeviceModel {
    using Attributes = DeviceAttributes;

    qint64 id = 0;
    Attributes attributes;
    qint64 groupId = 0;
    qint64 calendarId = 0;
    QString name;
    QString uniqueId;
    Status status = Status::unknown;  // only "offline", "online" and "unknown" are readable
    std::optional<QDateTime> lastUpdate;
    std::optional<qint64> positionId;  // the device's last position; 0 when it has none
    std::optional<QString> phone;
    std::optional<QString> model;
    nlohmann::ordered_json contact;                // kept as received; null when absent
    QString category = QStringLiteral("default");  // absent or null reads as "default"
    bool categoryNull = false;                     // the server sent none: written back as null
    bool disabled = false;
    nlohmann::ordered_json expirationTime;  // kept as received (not parsed); null when absent
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    // Client field, never read or written: set by the device store from the last position.
    StatusColor statusColor = StatusColor::grey;

    // The id of the device's last position, if it has one (the server writes 0 for none).
    std::optional<qint64> lastPositionId() const {
        return positionId && *positionId > 0 ? positionId : std::nullopt;
    }

    static DeviceModel fromJson(const nlohmann::ordered_json& json);
    // All 15 keys in order, absent values written as null, then the unmodelled keys.
    // statusColor is not written.
    nlohmann::ordered_json toJson() const;

    bool operator==(const DeviceModel&) const = default;
};

// Reads JSON text holding an array of devices, in the array's order. A device that cannot be
// read is left out with a console line naming it, and counted in `leftOut` when given; a text
// that is not a JSON list fails (JsonReadError).
std::vector<DeviceModel> deviceModelFromJson(std::string_view text, int* leftOut = nullptr);
inline std::vector<DeviceModel> deviceModelFromJson(const QByteArray& text,
                                                    int* leftOut = nullptr) {
    return deviceModelFromJson(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                               leftOut);
}
