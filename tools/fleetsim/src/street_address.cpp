/*
 * Builds the address from a generator seeded with the point's grid cell, so nothing is stored and
 * points of one city in the same cell share an address.
 */
#include "street_address.h"

#include <cmath>

#include "city_catalog.h"
#include "random.h"

std::string StreetAddress::of(const DeviceProfile& device, double latitude, double longitude) {
    const City& city = CityCatalog::all()[static_cast<std::size_t>(device.city)];
    // Blocks of about 100 m.
    const auto row = static_cast<std::int64_t>(std::floor(latitude * 1000));
    // Rounding down keeps cells equal across zero: -99.1332 gives -99134, where a cast would give
    // -99133.
    const auto column = static_cast<std::int64_t>(std::floor(longitude * 1000));
    Random random({0xADD7ULL, static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(column)});
    const std::string& street = random.pick(city.streets);
    const std::string& district = random.pick(city.districts);
    const auto number = random.range(1, 3200);
    return street + " " + std::to_string(number) + ", " + district + ", " + city.name + ", " +
           city.state + ", MX";
}
