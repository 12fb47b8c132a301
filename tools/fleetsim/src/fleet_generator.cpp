#include "fleet_generator.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "category_catalog.h"
#include "city_catalog.h"
#include "geo.h"
#include "random.h"

namespace {
constexpr std::int64_t kHour = 3600LL * 1000;
constexpr std::int64_t kDay = 24 * kHour;

std::string digits(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Counts on range leaving out its upper bound, as a 10 would give a character past '9'.
        text.push_back(static_cast<char>('0' + random.range(0, 10)));
    }
    return text;
}

// A third of the devices carry the phone app, whatever they are: three of every nine, spread
// so that each account's share of the fleet (device i is account i mod N's) is a third phones
// too. The others carry a tracker that fits them: a personal one on animals, bicycles and
// people, a vehicle tracker of the family of the category's protocol on vehicles.
TrackerFamily trackerFor(int index, const CategoryProfile& category) {
    if (const int slot = index % 9; slot == 2 || slot == 4 || slot == 6)
        return TrackerFamily::Phone;
    if (!category.vehicleTracker) return TrackerFamily::Personal;
    if (category.protocol == "gt06") return TrackerFamily::VehicleCompact;
    return index % 4 == 3 ? TrackerFamily::VehicleText : TrackerFamily::VehicleIo;
}

const char* protocolOf(TrackerFamily family) {
    switch (family) {
        case TrackerFamily::Phone:
            return "osmand";
        case TrackerFamily::VehicleIo:
            return "teltonika";
        case TrackerFamily::VehicleCompact:
            return "gt06";
        case TrackerFamily::VehicleText:
            return "h02";
        case TrackerFamily::Personal:
            return "watch";
    }
    return "osmand";
}

std::pair<double, double> placeNear(Random& random, double lat, double lon, double radius) {
    const double angle = random.uniform(0, 2 * std::numbers::pi);
    // The square root spreads the points evenly over the disc instead of crowding them at the
    // centre. The lower bound of 0.02 keeps them at least 0.14 of the radius away from it.
    const double distance = radius * std::sqrt(random.uniform(0.02, 1.0));
    double outLat = 0;
    double outLon = 0;
    Geo::offset(lat, lon, distance * std::cos(angle), distance * std::sin(angle), outLat, outLon);
    return {outLat, outLon};
}
}  // namespace

std::vector<DeviceProfile> FleetGenerator::generate(const Options& options) {
    std::vector<DeviceProfile> devices;
    const auto& cities = CityCatalog::all();
    const auto& categories = CategoryCatalog::all();
    const int count = options.deviceCount;
    devices.reserve(static_cast<std::size_t>(count));

    // Availability classes: a few devices are offline or unknown, one never reported.
    // They are picked among the devices after the first few so that small fleets still
    // show moving vehicles first.
    Random picker({options.seed, 0xA5A1ULL});
    std::map<int, DeviceProfile::Availability> classes;
    if (count >= 4) {
        const int never = static_cast<int>(picker.range(count / 2, count));
        classes[never] = DeviceProfile::Availability::Never;
        const int offlineCount = std::max(1, count / 8);
        const int unknownCount = std::max(1, count / 12);
        for (int i = 0; i < offlineCount + unknownCount; ++i) {
            int index = 0;
            do {
                index = static_cast<int>(picker.range(1, count));
            } while (classes.count(index) != 0);
            classes[index] = i < offlineCount ? DeviceProfile::Availability::OfflineSince
                                              : DeviceProfile::Availability::UnknownSince;
        }
    }

    std::map<std::string, int> namesUsed;
    for (int index = 0; index < count; ++index) {
        Random random({options.seed, 0xD371CEULL, static_cast<std::uint64_t>(index)});
        DeviceProfile device;
        device.id = index + 1;
        device.ownerId =
            options.owners.empty()
                ? 1
                : options.owners[static_cast<std::size_t>(index) % options.owners.size()];

        std::string movement;
        if (index < static_cast<int>(categories.size())) {
            movement = categories[static_cast<std::size_t>(index)].value;
        } else {
            movement = random.pick(CategoryCatalog::common());
        }
        const CategoryProfile& category = CategoryCatalog::find(movement);
        device.movement = movement;
        // One device beyond the twenty categories carries no category at all.
        device.category = index == static_cast<int>(categories.size()) ? std::string() : movement;

        int cityIndex = index % static_cast<int>(cities.size());
        if (movement == "boat" || movement == "ship") {
            const auto& coastal = CityCatalog::coastal();
            cityIndex = coastal[static_cast<std::size_t>(index) % coastal.size()];
        }
        device.city = cityIndex;
        const City& city = cities[static_cast<std::size_t>(cityIndex)];

        const int number = ++namesUsed[category.namePrefix];
        char name[96];
        std::snprintf(name, sizeof name, "%s %02d", category.namePrefix.c_str(), number);
        device.name = name;
        device.uniqueId = "86" + digits(random, 13);
        device.tracker = trackerFor(index, category);
        static const std::vector<std::string> phoneModels = {"Android", "iPhone"};
        device.model =
            random.pick(device.tracker == TrackerFamily::Phone ? phoneModels : category.models);
        device.protocol = protocolOf(device.tracker);
        device.phone = random.chance(0.7) ? "+52" + digits(random, 10) : std::string();
        device.cruiseKnots = category.cruiseKnots * random.uniform(0.85, 1.15);
        device.speedLimitKnots = category.speedLimitKnots;
        device.rangeMetres = city.radius * category.rangeFactor;
        device.minParkMinutes = category.minParkMinutes;
        device.maxParkMinutes = category.maxParkMinutes;
        device.altitude = city.altitude + category.altitudeOffset + random.uniform(-15, 15);
        device.vehicleTracker = isVehicleFamily(device.tracker);
        device.engineCommands = device.vehicleTracker && category.engineCommands;
        device.initiallyBlocked = device.engineCommands && random.chance(0.08);
        device.hasAddress = random.chance(0.85);

        const auto home = placeNear(random, city.latitude, city.longitude, city.radius * 0.8);
        device.homeLatitude = home.first;
        device.homeLongitude = home.second;
        device.places.push_back(home);
        const int placeCount = static_cast<int>(random.range(4, 8));
        for (int i = 0; i < placeCount; ++i) {
            device.places.push_back(
                placeNear(random, city.latitude, city.longitude, device.rangeMetres));
        }

        device.dayPhaseMs = random.range(0, kDay / 60000) * 60000;
        device.odometerBase = std::round(random.uniform(5000, 350000)) * 1000.0;
        device.hoursBase = random.range(200, 12000) * kHour;

        const auto found = classes.find(index);
        if (found != classes.end()) {
            device.availability = found->second;
            switch (found->second) {
                case DeviceProfile::Availability::OfflineSince:
                    device.cutMs = options.startMs - random.range(2 * kHour, 3 * kDay);
                    break;
                case DeviceProfile::Availability::UnknownSince:
                    device.cutMs = options.startMs - random.range(20 * 60000, 5 * kHour);
                    break;
                default:
                    break;
            }
        }
        devices.push_back(std::move(device));
    }
    return devices;
}
