/*
 * Reads a device's attributes into optional fields and writes them back without losing keys this
 * client does not know. Known keys go to typed fields, and the rest are collected in unmodelled,
 * which toJson() appends at the end. A key therefore appears in three places here: its read, the
 * exclusion list and its write.
 */
#include "data/models/device_attributes.h"

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

DeviceAttributes DeviceAttributes::fromJson(const Json& json) {
    requireObject(json);
    DeviceAttributes a;
    // The dot is part of the key's name, not a step into a nested object.
    a.commandSender = optionalText(json, "command.sender");
    a.devicePassword = optionalText(json, "devicePassword");
    a.deviceImage = optionalText(json, "deviceImage");
    a.reportIgnoreOdometer = optionalBoolean(json, "report.ignoreOdometer");
    a.deviceInactivityStart = optionalInteger(json, "deviceInactivityStart");
    a.speedLimit = optionalAnyReal(json, "speedLimit");
    a.notificationTokens = optionalText(json, "notificationTokens");
    a.deviceInactivityPeriod = optionalInteger(json, "deviceInactivityPeriod");
    a.processingCopyAttributes = optionalText(json, "processing.copyAttributes");
    a.forwardUrl = optionalText(json, "forward.url");
    a.fuelDropThreshold = optionalInteger(json, "fuelDropThreshold");
    a.fuelIncreaseThreshold = optionalInteger(json, "fuelIncreaseThreshold");
    a.webReportColor = optionalText(json, "web.reportColor");
    a.decoderTimezone = optionalText(json, "decoder.timezone");
    // This list has to match the keys read above. A key that is read but not listed would land
    // both in its field and in unmodelled, so toJson() would handle it twice, and a changed field
    // could compete with the old value. A key listed but not read would be lost on writing.
    a.unmodelled =
        otherKeys(json, {"command.sender", "devicePassword", "deviceImage", "report.ignoreOdometer",
                         "deviceInactivityStart", "speedLimit", "notificationTokens",
                         "deviceInactivityPeriod", "processing.copyAttributes", "forward.url",
                         "fuelDropThreshold", "fuelIncreaseThreshold", "web.reportColor",
                         "decoder.timezone"});
    return a;
}

// An empty optional leaves its key out instead of writing null, unlike DeviceModel::toJson(): with
// only speedLimit set and nothing unmodelled, the result is an object with that single key.
Json DeviceAttributes::toJson() const {
    using json_write::putIfPresent;
    Json out = Json::object();
    putIfPresent(out, "command.sender", commandSender);
    putIfPresent(out, "devicePassword", devicePassword);
    putIfPresent(out, "deviceImage", deviceImage);
    putIfPresent(out, "report.ignoreOdometer", reportIgnoreOdometer);
    putIfPresent(out, "deviceInactivityStart", deviceInactivityStart);
    putIfPresent(out, "speedLimit", speedLimit);
    putIfPresent(out, "notificationTokens", notificationTokens);
    putIfPresent(out, "deviceInactivityPeriod", deviceInactivityPeriod);
    putIfPresent(out, "processing.copyAttributes", processingCopyAttributes);
    putIfPresent(out, "forward.url", forwardUrl);
    putIfPresent(out, "fuelDropThreshold", fuelDropThreshold);
    putIfPresent(out, "fuelIncreaseThreshold", fuelIncreaseThreshold);
    putIfPresent(out, "web.reportColor", webReportColor);
    putIfPresent(out, "decoder.timezone", decoderTimezone);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}
