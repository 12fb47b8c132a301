#include "data/models/device_attributes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

namespace {

constexpr std::array<std::string_view, 14> kKeys = {
    "command.sender",        "devicePassword",         "deviceImage",
    "report.ignoreOdometer", "deviceInactivityStart",  "speedLimit",
    "notificationTokens",    "deviceInactivityPeriod", "processing.copyAttributes",
    "forward.url",           "fuelDropThreshold",      "fuelIncreaseThreshold",
    "web.reportColor",       "decoder.timezone"};

// Each field with its key and the reading that takes its value (the same one serves both ways:
// the writer sends back the received value while it still reads as the field holds).
template <class Visit>
void eachField(Visit&& visit, auto& a) {
    visit("command.sender", a.commandSender, attributeText);
    visit("devicePassword", a.devicePassword, attributeText);
    visit("deviceImage", a.deviceImage, attributeText);
    visit("report.ignoreOdometer", a.reportIgnoreOdometer, attributeBoolean);
    visit("deviceInactivityStart", a.deviceInactivityStart, attributeNumber);
    visit("speedLimit", a.speedLimit, attributeNumber);
    visit("notificationTokens", a.notificationTokens, attributeText);
    visit("deviceInactivityPeriod", a.deviceInactivityPeriod, attributeNumber);
    visit("processing.copyAttributes", a.processingCopyAttributes, attributeText);
    visit("forward.url", a.forwardUrl, attributeText);
    visit("fuelDropThreshold", a.fuelDropThreshold, attributeNumber);
    visit("fuelIncreaseThreshold", a.fuelIncreaseThreshold, attributeNumber);
    visit("web.reportColor", a.webReportColor, attributeText);
    visit("decoder.timezone", a.decoderTimezone, attributeText);
}

}  // namespace

DeviceAttributes DeviceAttributes::fromJson(const Json& json) {
    requireObject(json);
    DeviceAttributes a;
    for (const auto& [key, value] : json.items()) {
        if (std::find(kKeys.begin(), kKeys.end(), std::string_view(key)) == kKeys.end())
            a.unmodelled[key] = value;
        else
            a.asReceived[key] = value;
    }
    eachField(
        [&json](const char* key, auto& field, auto read) {
            if (const Json* value = find(json, key)) field = read(*value);
        },
        a);
    return a;
}

Json DeviceAttributes::toJson() const {
    Json out = Json::object();
    eachField(
        [this, &out](const char* key, const auto& field, auto read) {
            const auto received = asReceived.find(key);
            if (received != asReceived.end() && read(*received) == field) {
                out[key] = *received;  // unchanged since read: in its own form
            } else if (field) {
                out[key] = json_write::orNull(field);
            }
        },
        *this);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}
