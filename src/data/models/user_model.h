#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/user_attributes.h"

// The signed-in account as the server describes it. Fields bear the names of their JSON keys
// and are read and written in this order. Keys not listed here are dropped on reading.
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

    static UserModel fromJson(const nlohmann::ordered_json& json);
    // Every present field in order; absent ones are left out (never written as null).
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserModel&) const = default;
};

// The JSON text of user.toJson(): the body of a user update.
QByteArray userModelToJson(const UserModel& user);
