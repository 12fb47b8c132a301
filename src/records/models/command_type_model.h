#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// One command type the server offers for a device: {"type": ...}, the text required.
struct CommandTypeModel {
    QString type;

    static CommandTypeModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const CommandTypeModel&) const = default;
};
