#include "data/models/device_model.h"

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

DeviceModel DeviceModel::fromJson(const Json& json) {
    requireObject(json);
    DeviceModel d;
    d.id = integer(json, "id");
    d.attributes = nested(json, "attributes", DeviceAttributes::fromJson);
    d.groupId = integer(json, "groupId");
    d.calendarId = integer(json, "calendarId");
    d.name = text(json, "name");
    d.uniqueId = text(json, "uniqueId");
    const QString statusText = text(json, "status");
    const auto status = statusValues().valueOf(statusText);
    // A text outside the status table fails the whole device, with "status" as the error's path.
    if (!status) {
        throw JsonReadError(QStringLiteral("status"),
                            QStringLiteral("expected \"offline\", \"online\" or \"unknown\""));
    }
    d.status = *status;
    d.lastUpdate = optionalDateTime(json, "lastUpdate");
    d.positionId = optionalInteger(json, "positionId");
    d.phone = optionalText(json, "phone");
    d.model = optionalText(json, "model");
    d.contact = any(json, "contact");
    const auto category = optionalText(json, "category");
    // A missing category gives category "default" and categoryNull true, so views have a usable
    // name while toJson() still writes null. Code that later assigns a category must also clear
    // categoryNull, or the new value is not written.
    d.category = category.value_or(QStringLiteral("default"));
    d.categoryNull = !category.has_value();
    d.disabled = boolean(json, "disabled");
    d.expirationTime = any(json, "expirationTime");
    // Must name every key read above; one left out would be carried in unmodelled as well as in
    // its field.
    d.unmodelled = otherKeys(json, {"id", "attributes", "groupId", "calendarId", "name", "uniqueId",
                                    "status", "lastUpdate", "positionId", "phone", "model",
                                    "contact", "category", "disabled", "expirationTime"});
    return d;
}

// Within this function text() is json_write::text, since the local using declaration hides the
// reader of that name used in fromJson().
Json DeviceModel::toJson() const {
    using json_write::orNull;
    using json_write::text;
    Json out = Json::object();
    out["id"] = id;
    out["attributes"] = attributes.toJson();
    out["groupId"] = groupId;
    out["calendarId"] = calendarId;
    out["name"] = text(name);
    out["uniqueId"] = text(uniqueId);
    out["status"] = text(statusValues().textOf(status));
    out["lastUpdate"] = orNull(lastUpdate);
    out["positionId"] = orNull(positionId);
    out["phone"] = orNull(phone);
    out["model"] = orNull(model);
    out["contact"] = contact;
    out["category"] = categoryNull ? Json() : text(category);
    out["disabled"] = disabled;
    out["expirationTime"] = expirationTime;
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}

std::vector<DeviceModel> deviceModelFromJson(std::string_view text, int* leftOut) {
    return recordsSkipping(parseText(text), DeviceModel::fromJson, "Dispositivos", leftOut);
}
