/*
 * Keeps a fixed table of movement and tracker profiles and looks them up by category name. The
 * table is built on first use and then shared, so lookups hand out references into it instead of
 * copies. A name without a row of its own falls back to the "default" row, so a lookup does not
 * fail. A separate list of names, with repeats, gives the mix of everyday categories.
 */
#include "category_catalog.h"

namespace {
// Arguments are positional, and neighbours of the same type (cruise and limit, vehicle and
// commands, minPark and maxPark) can be swapped without a compile error. Check their order when
// adding a row.
CategoryProfile make(std::string value, std::string prefix, double cruise, double limit,
                     bool vehicle, bool commands, double range, int minPark, int maxPark,
                     double altitude, std::string protocol, std::vector<std::string> models) {
    CategoryProfile profile;
    profile.value = std::move(value);
    profile.namePrefix = std::move(prefix);
    profile.cruiseKnots = cruise;
    profile.speedLimitKnots = limit;
    profile.vehicleTracker = vehicle;
    profile.engineCommands = commands;
    profile.rangeFactor = range;
    profile.minParkMinutes = minPark;
    profile.maxParkMinutes = maxPark;
    profile.altitudeOffset = altitude;
    profile.protocol = std::move(protocol);
    profile.models = std::move(models);
    return profile;
}
}  // namespace

const std::vector<CategoryProfile>& CategoryCatalog::all() {
    // Initialised once, on the first call, even if several threads arrive together. The references
    // returned here and by find() stay valid until static objects are destroyed at exit.
    static const std::vector<CategoryProfile> categories = {
        make("animal", "Ganado", 1.5, 0, false, false, 0.15, 20, 90, 0, "osmand",
             {"Collar GPS C2", "Digitanimal"}),
        make("bicycle", "Bici", 8, 0, false, false, 0.4, 10, 60, 0, "osmand",
             {"Invoxia Bike", "PowUnity"}),
        make("boat", "Lancha", 14, 25, true, true, 0.8, 30, 120, 0, "teltonika",
             {"FMB920", "FMM130"}),
        make("bus", "Autobús", 18, 35, true, true, 1.0, 3, 12, 0, "teltonika",
             {"FMC130", "FMB130"}),
        make("camper", "Camper", 24, 50, true, true, 1.6, 60, 240, 0, "gt06", {"GT06N", "JM-VL01"}),
        make("car", "Auto", 24, 43, true, true, 1.0, 5, 40, 0, "teltonika",
             {"FMB920", "FMB003", "FMC920"}),
        make("crane", "Grúa", 16, 32, true, true, 1.0, 10, 50, 0, "gt06", {"GT06N", "JM-VL02"}),
        make("default", "Unidad", 20, 43, true, true, 1.0, 5, 40, 0, "gt06", {"GT06N"}),
        make("helicopter", "Helicóptero", 100, 0, true, true, 4.0, 60, 180, 300, "teltonika",
             {"FMB640"}),
        make("motorcycle", "Moto", 22, 43, true, true, 0.9, 5, 30, 0, "teltonika",
             {"FMB900", "FMB010"}),
        make("person", "Repartidor", 2.5, 0, false, false, 0.2, 5, 30, 0, "osmand",
             {"Android", "iPhone"}),
        make("plane", "Avioneta", 110, 0, true, false, 5.0, 90, 240, 900, "teltonika", {"FMB640"}),
        make("scooter", "Scooter", 12, 22, true, true, 0.5, 5, 30, 0, "gt06", {"JM-VL03"}),
        make("ship", "Barco", 10, 0, true, true, 1.2, 60, 240, 0, "teltonika", {"FMM640"}),
        make("tractor", "Tractor", 8, 16, true, true, 0.4, 10, 60, 0, "gt06", {"GT06N"}),
        make("trailer", "Tráiler", 30, 43, true, true, 2.5, 20, 90, 0, "teltonika",
             {"FMC640", "FMB640"}),
        make("train", "Tren", 35, 0, true, true, 3.0, 10, 40, 0, "teltonika", {"FMB640"}),
        make("tram", "Tranvía", 14, 27, true, true, 0.6, 2, 8, 0, "teltonika", {"FMB130"}),
        make("truck", "Camión", 22, 38, true, true, 1.4, 10, 50, 0, "teltonika",
             {"FMC130", "FMB140", "FMC640"}),
        make("van", "Furgoneta", 22, 43, true, true, 1.0, 5, 30, 0, "teltonika",
             {"FMB920", "FMC130"}),
    };
    return categories;
}

// The match is exact and case-sensitive: "car" gives the car row, while "Car" falls back to
// "default", with a cruise of 20 knots and a limit of 43.
const CategoryProfile& CategoryCatalog::find(const std::string& value) {
    for (const auto& category : all()) {
        if (category.value == value) {
            return category;
        }
    }
    // Runs only when the first pass found nothing, so the position of the "default" row in the
    // table does not matter.
    for (const auto& category : all()) {
        if (category.value == "default") {
            return category;
        }
    }
    // Reached only if the "default" row is removed. It needs a table with at least one row.
    return all().front();
}

const std::vector<std::string>& CategoryCatalog::common() {
    // Repeats act as weights: car, truck, van and motorcycle stand twice, bus, crane and person
    // once. An even pick over the 11 entries gives a car 2 times in 11. Each name should match a
    // row of the table, or find() turns it into "default".
    static const std::vector<std::string> values = {"car",   "car",        "truck", "truck",
                                                    "van",   "van",        "bus",   "motorcycle",
                                                    "crane", "motorcycle", "person"};
    return values;
}
