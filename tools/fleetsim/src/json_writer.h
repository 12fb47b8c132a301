#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "device_profile.h"
#include "device_record.h"
#include "device_sample.h"
#include "geofence_record.h"
#include "notification_record.h"
#include "report_calculator.h"
#include "user_record.h"

// The server's JSON, written the way a tracking server writes it: record fields of a real type
// always carry a fraction (nlohmann writes 12.0 for a double), integer fields never do, times
// are ISO-8601 UTC with milliseconds and "+00:00", nulls are written, a position's attributes
// are typed by the device's tracker (TrackerAttributes), and records carry the extra keys real
// servers add.
class JsonWriter {
public:
    using Json = nlohmann::ordered_json;

    // What the caller knows about a position beyond the sample itself.
    struct PositionExtras {
        std::int64_t id = 0;
        // Becomes serverTime; the device and fix times come from the sample instead.
        std::int64_t serverMs = 0;
        // Unset is different from false: unset omits the key, false writes it.
        std::optional<bool> blocked;
        std::optional<std::string> result;
        std::optional<std::string> alarm;
        std::vector<int> geofenceIds;
    };

    // The changing part of a device, kept apart from its stored record.
    struct DeviceLive {
        std::string status;
        std::optional<std::int64_t> lastUpdateMs;
        std::optional<std::int64_t> positionId;
        bool moving = false;
    };

    static Json user(const UserRecord& user);
    static Json device(const DeviceProfile& profile, const DeviceRecord& record,
                       const DeviceLive& live);
    static Json position(const DeviceProfile& profile, const DeviceSample& sample,
                         const PositionExtras& extras);
    // Attributes are taken by value so that the writer can move them into the result.
    static Json event(std::int64_t id, int deviceId, const std::string& type, std::int64_t ms,
                      std::int64_t positionId, Json attributes, int geofenceId);
    static Json geofence(const GeofenceRecord& geofence);
    static Json notification(const NotificationRecord& rule);
    static Json commandType(const std::string& type);
    static Json trip(const ReportCalculator::Trip& trip, const DeviceProfile& profile,
                     const std::string& deviceName, std::int64_t startPositionId,
                     std::int64_t endPositionId);
    static Json stop(const ReportCalculator::Stop& stop, const DeviceProfile& profile,
                     const std::string& deviceName, std::int64_t positionId);
    static Json summary(const ReportCalculator::Summary& summary, int deviceId,
                        const std::string& deviceName);

    // Expects few decimals: the value is multiplied by 10 to that power first.
    static double round(double value, int decimals);
};
