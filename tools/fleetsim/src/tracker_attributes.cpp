#include "tracker_attributes.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "geo.h"
#include "random.h"

namespace {
using Json = nlohmann::ordered_json;

double round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

bool heavyVehicle(const DeviceProfile& profile) {
    return profile.movement == "truck" || profile.movement == "bus" ||
           profile.movement == "trailer" || profile.movement == "crane" ||
           profile.movement == "tractor";
}

// A battery that drains over ten hours and starts full again.
int batteryPercent(const DeviceSample& sample) {
    const auto minute = sample.ms / 60000;
    return 100 - static_cast<int>(minute % 600) / 10;
}

// Metres covered in the 30 s before a moving fix.
double legDistance(const DeviceSample& sample) {
    return sample.phase == DeviceSample::Phase::Driving
               ? round(sample.speedKnots * Geo::kMetresPerKnotSecond * 30.0, 2)
               : 0.0;
}

double volts(const DeviceProfile& profile, const DeviceSample& sample, Random& noise) {
    const double nominal = heavyVehicle(profile) ? 24.4 : 12.5;
    return round(nominal * (sample.ignition ? 1.13 : 1.0) + noise.uniform(-0.2, 0.2), 2);
}

std::string macAddress(std::uint64_t value) {
    char text[24];
    std::snprintf(
        text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x",
        static_cast<unsigned>(value >> 40 & 0xff), static_cast<unsigned>(value >> 32 & 0xff),
        static_cast<unsigned>(value >> 24 & 0xff), static_cast<unsigned>(value >> 16 & 0xff),
        static_cast<unsigned>(value >> 8 & 0xff), static_cast<unsigned>(value & 0xff));
    return text;
}

// The cell of the square of about 500 m the fix is in.
std::uint64_t cellOf(const DeviceSample& sample) {
    return Random::hash({static_cast<std::uint64_t>(std::floor(sample.latitude * 200)),
                         static_cast<std::uint64_t>(std::floor(sample.longitude * 200))});
}
}  // namespace

Json TrackerAttributes::of(const DeviceProfile& profile, const DeviceSample& sample,
                           Random& noise) {
    const bool driving = sample.phase == DeviceSample::Phase::Driving;
    Json a = Json::object();
    switch (profile.tracker) {
        case TrackerFamily::Phone: {
            const int level = batteryPercent(sample);
            a["batteryLevel"] = static_cast<double>(level);
            a["charge"] = level < 50 && !sample.motion;
            a["motion"] = sample.motion;
            a["distance"] = legDistance(sample);
            a["totalDistance"] = round(sample.odometer, 2);
            break;
        }
        case TrackerFamily::Personal: {
            a["batteryLevel"] = batteryPercent(sample);
            a["steps"] = static_cast<int>(sample.ms / 60000 % 9000);
            a["rssi"] = static_cast<int>(noise.range(1, 5));
            a["sat"] = driving ? static_cast<int>(noise.range(4, 10)) : 0;
            a["motion"] = sample.motion;
            a["distance"] = legDistance(sample);
            a["totalDistance"] = round(sample.odometer, 2);
            break;
        }
        case TrackerFamily::VehicleIo:
            a["priority"] = 0;
            a["sat"] = static_cast<int>(noise.range(7, 15));
            a["event"] = driving ? 0 : 239;
            a["ignition"] = sample.ignition;
            a["motion"] = sample.motion;
            a["rssi"] = static_cast<int>(noise.range(2, 6));
            a["io200"] = 0;
            a["io69"] = 1;
            a["hdop"] = round(noise.uniform(0.6, 1.8), 1);
            a["power"] = volts(profile, sample, noise);
            a["battery"] = round(noise.uniform(4.0, 4.2), 2);
            a["odometer"] = static_cast<std::int64_t>(std::llround(sample.odometer));
            a["distance"] = legDistance(sample);
            a["totalDistance"] = round(sample.odometer, 2);
            a["hours"] = sample.engineMs;
            break;
        case TrackerFamily::VehicleCompact:
            // The status word: bit 1 ignition, bit 2 charging, bit 6 GPS fixed.
            a["status"] = (sample.ignition ? 2 : 0) | 4 | 64;
            a["ignition"] = sample.ignition;
            a["charge"] = true;
            a["batteryLevel"] = 100 - static_cast<int>(noise.range(0, 4)) * 17;
            a["rssi"] = static_cast<int>(noise.range(2, 5));
            a["sat"] = static_cast<int>(noise.range(6, 13));
            a["power"] = static_cast<int>(std::lround(volts(profile, sample, noise)));
            a["event"] = driving ? "0" : "239";
            a["distance"] = legDistance(sample);
            a["totalDistance"] = round(sample.odometer, 2);
            break;
        case TrackerFamily::VehicleText:
            a["status"] = sample.ignition ? "FFFFFBFF" : "FFFFFFFF";
            a["event"] = sample.ignition ? "ignitionOn" : "ignitionOff";
            a["ignition"] = sample.ignition;
            a["motion"] = sample.motion;
            a["sat"] = static_cast<int>(noise.range(6, 13));
            a["hdop"] = static_cast<int>(noise.range(1, 3));
            a["input"] = sample.ignition ? 1 : 0;
            a["output"] = 0;
            a["power"] = volts(profile, sample, noise);
            a["fuel"] = round(20 + noise.uniform(0, 40), 1);
            a["odometer"] = round(sample.odometer, 1);
            a["distance"] = legDistance(sample);
            a["totalDistance"] = round(sample.odometer, 2);
            a["hours"] = static_cast<double>(sample.engineMs);
            break;
    }
    return a;
}

Json TrackerAttributes::network(const DeviceProfile& profile, const DeviceSample& sample,
                                Random& noise) {
    const std::uint64_t cell = cellOf(sample);
    Json towers = Json::array({{{"cellId", static_cast<int>(cell % 268435456)},
                                {"locationAreaCode", static_cast<int>(cell % 65535)},
                                {"mobileCountryCode", 334},
                                {"mobileNetworkCode", 20},
                                {"signalStrength", -static_cast<int>(noise.range(60, 100))}}});
    switch (profile.tracker) {
        case TrackerFamily::VehicleCompact:
            return {{"radioType", "gsm"}, {"considerIp", false}, {"cellTowers", std::move(towers)}};
        case TrackerFamily::Personal: {
            // Standing (indoors, mostly) it sees only the Wi-Fi around it.
            Json points = Json::array();
            for (std::uint64_t i = 0; i < 3; ++i) {
                points.push_back({{"macAddress", macAddress(Random::hash({cell, i}))},
                                  {"signalStrength", -static_cast<int>(noise.range(40, 90))}});
            }
            Json network = {{"radioType", "gsm"}, {"considerIp", false}};
            if (sample.phase == DeviceSample::Phase::Driving) {
                network["cellTowers"] = std::move(towers);
            }
            network["wifiAccessPoints"] = std::move(points);
            return network;
        }
        default:
            return nullptr;
    }
}
