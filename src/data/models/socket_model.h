#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "data/models/device_model.h"
#include "data/models/event_model.h"
#include "data/models/position_model.h"

// One message of the live channel: up to three lists. A key that is absent or null gives no
// list; other keys are ignored. Read whole: one unreadable element makes the message
// unreadable. There is no writer.
struct SocketModel {
    std::optional<std::vector<DeviceModel>> devices;
    std::optional<std::vector<PositionModel>> positions;
    std::optional<std::vector<EventModel>> events;

    static SocketModel fromJson(const nlohmann::ordered_json& json);

    // The live channel's entry point: a raw message text, which must be a JSON object.
    // Any fault in the text or in a record throws JsonReadError.
    static SocketModel fromText(std::string_view text);
    static SocketModel fromText(const QByteArray& text) {
        return fromText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    }
};
