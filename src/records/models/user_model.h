#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "records/models/user_attributes.h"

// The signed-in account as the server describes it. Fields bear the names of their JSON keys
// and are read and written in this order. Other keys are kept as read and written back after
// these.
struct UserModel {
    using Attributes = UserAttributes;

    qint64 id = 0;
    QString name;
    QString email;
    bool readonly = false;
    bool administrator = false;
    std::optional<QString> map;
    double latitude = 0;   // strict real: must be written with a fraction or exponent
    double longitude = 0;  // strict real
    qint64 zoom = 0;
    Attributes attributes;
    std::optional<QString> coordinateFormat;
    bool disabled = false;
    std::optional<QDateTime> expirationTime;
    qint64 deviceLimit = 0;
    qint64 userLimit = 0;
    bool deviceReadonly = false;
    std::optional<QString> phone;
    bool limitCommands = false;
    std::optional<QString> login;
    std::optional<QString> poiLayer;
    bool disableReports = false;
    bool fixedEmail = false;
    std::optional<QString> totpKey;
    bool temporary = false;
    std::optional<QString> password;  // the server does not send it; set for a password change
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static UserModel fromJson(const nlohmann::ordered_json& json);
    // Every present field in order, absent ones left out (never written as null), then the
    // unmodelled keys.
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserModel&) const = default;
};

// The JSON text of user.toJson(): the body of a user update.
QByteArray userModelToJson(const UserModel& user);
