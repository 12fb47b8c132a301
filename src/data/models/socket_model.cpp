/*
 * Turns a live channel message into optional lists of devices, positions and events, from parsed
 * JSON or, by way of recordFromText, from raw text.
 */
#include "data/models/socket_model.h"

#include "data/utils/json_readers.h"

using namespace json_read;

namespace {
template <class Record>
std::optional<std::vector<Record>> optionalList(const Json& json, std::string_view key) {
    const Json* value = find(json, key);
    // Stopping here keeps "not sent" apart from a sent but empty array, which goes on to list().
    if (value == nullptr || value->is_null()) return std::nullopt;
    return list(json, key, Record::fromJson);
}
}  // namespace

SocketModel SocketModel::fromJson(const Json& json) {
    requireObject(json);
    SocketModel m;
    m.devices = optionalList<DeviceModel>(json, "devices");
    m.positions = optionalList<PositionModel>(json, "positions");
    m.events = optionalList<EventModel>(json, "events");
    return m;
}

SocketModel SocketModel::fromText(std::string_view text) {
    return recordFromText<SocketModel>(text);
}
