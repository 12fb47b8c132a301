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
// list; other keys are ignored. A record that cannot be read is left out of its list with a
// console line naming it; the rest of the message is read. A text that is not a JSON object,
// or a member that is not a list, makes the message unreadable. There is no writer.
struct SocketModel {
    std::optional<std::vector<DeviceModel>> devices;
    std::optional<std::vector<PositionModel>> positions;
    std::optional<std::vector<EventModel>> events;

    bool operator==(const SocketModel&) const = default;

    static SocketModel fromJson(const nlohmann::ordered_json& json);

    // The live channel's entry point: a raw message text, which must be a JSON object.
    // A fault in the text or in the message's shape throws JsonReadError. The message is read
    // without its whole document where it can be (readStreaming), so a message with the last
    // positions of a whole fleet costs its records, not a document of them as well.
    static SocketModel fromText(std::string_view text);
    // The fast pass alone: the message's members are found by a scan of the text, "positions"
    // is read by PositionListReader's streaming pass and the other members' values each as a
    // document of its own. Nothing when the text needs the whole document (a repeated or
    // escaped key, anything unreadable, a record to leave out, nesting near the limit):
    // fromText then reads it so, and reports its errors as the record readers do.
    static std::optional<SocketModel> readStreaming(std::string_view text);
    static SocketModel fromText(const QByteArray& text) {
        return fromText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    }
};
