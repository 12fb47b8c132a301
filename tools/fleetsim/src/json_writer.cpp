#include "json_writer.h"

#include <cmath>

#include "geo.h"
#include "random.h"
#include "street_address.h"
#include "time_text.h"
#include "tracker_attributes.h"

namespace {
using Json = nlohmann::ordered_json;

// An absent time becomes an explicit null, so the key stays in the object instead of disappearing.
Json timeOrNull(const std::optional<std::int64_t>& ms) {
    return ms ? Json(TimeText::iso(*ms)) : Json(nullptr);
}

// Gives null for a profile without addresses, which lets callers assign the result without a check
// of their own.
Json addressOf(const DeviceProfile& profile, double latitude, double longitude) {
    if (!profile.hasAddress) {
        return nullptr;
    }
    return StreetAddress::of(profile, latitude, longitude);
}

// A parked device keeps the address of its place, whatever its GPS noise.
Json addressOf(const DeviceProfile& profile, const DeviceSample& sample) {
    // A negative place means that the sample belongs to no listed place and its own coordinates
    // are used. Any other value indexes profile.places without a bounds check, so it must be
    // smaller than the size of that list.
    if (sample.place >= 0) {
        const auto& place = profile.places[static_cast<std::size_t>(sample.place)];
        return addressOf(profile, place.first, place.second);
    }
    return addressOf(profile, sample.latitude, sample.longitude);
}

}  // namespace

// Scales, rounds and scales back, with halves going away from zero: 12.3456 to 2 decimals becomes
// 1234.56, then 1235, then 12.35, and -0.25 to 1 decimal becomes -0.3. The result is still a
// double, so a whole value is written with its fraction.
double JsonWriter::round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

Json JsonWriter::user(const UserRecord& user) {
    Json json;
    json["id"] = user.id;
    json["attributes"] = user.attributes;
    json["name"] = user.name;
    json["login"] = nullptr;
    json["email"] = user.email;
    json["password"] = nullptr;
    json["phone"] = user.phone;
    json["readonly"] = user.readonly;
    json["administrator"] = user.administrator;
    json["map"] = user.map;
    json["latitude"] = user.latitude;
    json["longitude"] = user.longitude;
    json["zoom"] = user.zoom;
    json["coordinateFormat"] = user.coordinateFormat;
    json["disabled"] = user.disabled;
    json["expirationTime"] = nullptr;
    json["deviceLimit"] = -1;
    json["userLimit"] = 0;
    json["deviceReadonly"] = user.deviceReadonly;
    json["limitCommands"] = user.limitCommands;
    json["disableReports"] = user.disableReports;
    json["fixedEmail"] = false;
    json["poiLayer"] = user.poiLayer;
    json["totpKey"] = user.totpKey;
    json["temporary"] = false;
    json["twelveHourFormat"] = user.twelveHourFormat;
    return json;
}

Json JsonWriter::device(const DeviceProfile& profile, const DeviceRecord& record,
                        const DeviceLive& live) {
    Json json;
    json["id"] = profile.id;
    json["attributes"] = record.attributes;
    json["groupId"] = record.groupId;
    json["calendarId"] = record.calendarId;
    json["name"] = record.name;
    json["uniqueId"] = record.uniqueId;
    json["status"] = live.status;
    json["lastUpdate"] = timeOrNull(live.lastUpdateMs);
    // A device that never reported has position 0.
    json["positionId"] = live.positionId.value_or(0);
    json["phone"] = record.phone;
    json["model"] = record.model;
    json["contact"] = record.contact;
    json["category"] = record.category;
    json["disabled"] = record.disabled;
    json["expirationTime"] = record.expirationTime;
    json["motionStreak"] = false;
    json["motionState"] = live.moving;
    json["motionTime"] = timeOrNull(live.lastUpdateMs);
    json["motionDistance"] = 0.0;
    json["overspeedState"] = record.overspeedState;
    json["overspeedTime"] = record.overspeedTime;
    json["overspeedGeofenceId"] = record.overspeedGeofenceId;
    return json;
}

Json JsonWriter::position(const DeviceProfile& profile, const DeviceSample& sample,
                          const PositionExtras& extras) {
    Random noise({static_cast<std::uint64_t>(profile.id), 0xA77ULL,
                  static_cast<std::uint64_t>(sample.ms / 1000)});
    Json attributes = TrackerAttributes::of(profile, sample, noise);
    if (extras.alarm) {
        attributes["alarm"] = *extras.alarm;
    }
    if (extras.blocked) {
        attributes["blocked"] = *extras.blocked;
    }
    if (extras.result) {
        attributes["result"] = *extras.result;
    }

    Json json;
    json["id"] = extras.id;
    json["attributes"] = std::move(attributes);
    json["deviceId"] = profile.id;
    json["protocol"] = profile.protocol;
    json["serverTime"] = TimeText::iso(extras.serverMs);
    json["deviceTime"] = TimeText::iso(sample.ms);
    json["fixTime"] = TimeText::iso(sample.ms);
    json["valid"] = true;
    json["latitude"] = round(sample.latitude, 6);
    json["longitude"] = round(sample.longitude, 6);
    json["altitude"] = round(sample.altitude, 1);
    json["speed"] = round(sample.speedKnots, 2);
    json["course"] = round(sample.course, 1);
    json["address"] = addressOf(profile, sample);
    json["accuracy"] = profile.vehicleTracker ? 0.0 : round(noise.uniform(4, 25), 1);
    json["network"] = TrackerAttributes::network(profile, sample, noise);
    json["geofenceIds"] = extras.geofenceIds.empty() ? Json(nullptr) : Json(extras.geofenceIds);
    return json;
}

Json JsonWriter::event(std::int64_t id, int deviceId, const std::string& type, std::int64_t ms,
                       std::int64_t positionId, Json attributes, int geofenceId) {
    Json json;
    json["id"] = id;
    // Anything but an object, a null included, is replaced by an empty object, so readers can look
    // up keys in attributes without checking its type.
    json["attributes"] = attributes.is_object() ? std::move(attributes) : Json::object();
    json["deviceId"] = deviceId;
    json["type"] = type;
    json["eventTime"] = TimeText::iso(ms);
    json["positionId"] = positionId;
    json["geofenceId"] = geofenceId;
    json["maintenanceId"] = 0;
    return json;
}

// The area goes out as its stored text; the shape is not consulted, so a change made only to the
// shape would not appear here.
Json JsonWriter::geofence(const GeofenceRecord& geofence) {
    Json json;
    json["id"] = geofence.id;
    json["attributes"] = geofence.attributes;
    json["calendarId"] = geofence.calendarId;
    json["name"] = geofence.name;
    json["description"] = geofence.description;
    json["area"] = geofence.area;
    return json;
}

Json JsonWriter::notification(const NotificationRecord& rule) {
    Json json;
    json["id"] = rule.id;
    json["attributes"] = rule.attributes;
    json["calendarId"] = rule.calendarId;
    json["always"] = rule.always;
    json["type"] = rule.type;
    json["commandId"] = rule.commandId;
    json["notificators"] = rule.notificators;
    json["description"] = rule.description;
    return json;
}

Json JsonWriter::commandType(const std::string& type) {
    // The inner pair starts with a string, which makes nlohmann build an object with one key and
    // not an array.
    return Json{{"type", type}};
}

Json JsonWriter::trip(const ReportCalculator::Trip& trip, const DeviceProfile& profile,
                      const std::string& deviceName, std::int64_t startPositionId,
                      std::int64_t endPositionId) {
    Json json;
    json["deviceId"] = profile.id;
    json["deviceName"] = deviceName;
    json["distance"] = round(trip.distance, 2);
    // Report speeds are knots, like position speeds.
    json["averageSpeed"] = round(trip.averageKmh / Geo::kKmhPerKnot, 2);
    json["maxSpeed"] = round(trip.maxKmh / Geo::kKmhPerKnot, 2);
    json["spentFuel"] = 0.0;
    json["startOdometer"] = round(trip.start.odometer, 2);
    json["endOdometer"] = round(trip.end.odometer, 2);
    json["startTime"] = TimeText::iso(trip.start.ms);
    json["endTime"] = TimeText::iso(trip.end.ms);
    json["startPositionId"] = startPositionId;
    json["endPositionId"] = endPositionId;
    json["startLat"] = round(trip.start.latitude, 6);
    json["startLon"] = round(trip.start.longitude, 6);
    json["endLat"] = round(trip.end.latitude, 6);
    json["endLon"] = round(trip.end.longitude, 6);
    json["startAddress"] = addressOf(profile, trip.start);
    json["endAddress"] = addressOf(profile, trip.end);
    json["duration"] = trip.durationMs;
    json["driverUniqueId"] = nullptr;
    json["driverName"] = nullptr;
    return json;
}

// Distance and speeds are fixed at 0.0, written as reals to match the same keys in trip().
// Coordinates and address come from the start sample alone, so GPS noise during the stop does not
// matter.
Json JsonWriter::stop(const ReportCalculator::Stop& stop, const DeviceProfile& profile,
                      const std::string& deviceName, std::int64_t positionId) {
    Json json;
    json["deviceId"] = profile.id;
    json["deviceName"] = deviceName;
    json["distance"] = 0.0;
    json["averageSpeed"] = 0.0;
    json["maxSpeed"] = 0.0;
    json["spentFuel"] = 0.0;
    json["startOdometer"] = round(stop.start.odometer, 2);
    json["endOdometer"] = round(stop.end.odometer, 2);
    json["startTime"] = TimeText::iso(stop.start.ms);
    json["endTime"] = TimeText::iso(stop.end.ms);
    json["positionId"] = positionId;
    json["latitude"] = round(stop.start.latitude, 6);
    json["longitude"] = round(stop.start.longitude, 6);
    json["address"] = addressOf(profile, stop.start);
    json["duration"] = stop.durationMs;
    json["engineHours"] = stop.engineMs;
    return json;
}

Json JsonWriter::summary(const ReportCalculator::Summary& summary, int deviceId,
                         const std::string& deviceName) {
    Json json;
    json["deviceId"] = deviceId;
    json["deviceName"] = deviceName;
    json["distance"] = round(summary.distance, 2);
    json["averageSpeed"] = round(summary.averageKmh / Geo::kKmhPerKnot, 2);
    json["maxSpeed"] = round(summary.maxKmh / Geo::kKmhPerKnot, 2);
    json["spentFuel"] = 0.0;
    json["startOdometer"] = round(summary.first.odometer, 2);
    json["endOdometer"] = round(summary.last.odometer, 2);
    json["startTime"] = TimeText::iso(summary.first.ms);
    json["endTime"] = TimeText::iso(summary.last.ms);
    json["startHours"] = summary.first.engineMs;
    json["endHours"] = summary.last.engineMs;
    json["engineHours"] = summary.engineMs;
    return json;
}
