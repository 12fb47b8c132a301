/*
 * Holds the fixed list of cities and derives from it the positions of the coastal ones. Each city
 * gets a shared set of street names followed by its own, so addresses can mix common and local
 * streets. Both lists are built on first use and never change afterwards, which keeps the derived
 * indexes in step with the cities.
 */
#include "city_catalog.h"

namespace {
// Read by makeCity while the city list is being built. It is initialised at program start, so
// all() must not be called from the initialiser of a static object in another source file, which
// might run earlier.
const std::vector<std::string> kCommonStreets = {
    "Av. Juárez",        "Calle Hidalgo",  "Av. Revolución",    "Calle Morelos",
    "Av. Independencia", "Calle Allende",  "Av. Universidad",   "Calle Zaragoza",
    "Av. Constitución",  "Calle Guerrero", "Blvd. Díaz Ordaz",  "Calle Madero",
    "Av. Insurgentes",   "Calle Aldama",   "Av. Benito Juárez", "Calle 5 de Mayo",
};

// Latitude comes before longitude, in degrees, with west negative; swapping them compiles without
// complaint.
City makeCity(std::string name, std::string state, double lat, double lon, double alt,
              double radius, bool coastal, std::vector<std::string> streets,
              std::vector<std::string> districts) {
    City city;
    city.name = std::move(name);
    city.state = std::move(state);
    city.latitude = lat;
    city.longitude = lon;
    city.altitude = alt;
    city.radius = radius;
    city.coastal = coastal;
    city.streets = kCommonStreets;
    // Appends after the 16 common streets, so Ciudad de México ends up with 20. Duplicates are
    // kept: "Av. Constitución" is both a common street and one of Monterrey's own, so it appears
    // twice there and an even pick would choose it twice as often.
    city.streets.insert(city.streets.end(), streets.begin(), streets.end());
    city.districts = std::move(districts);
    return city;
}
}  // namespace

const std::vector<City>& CityCatalog::all() {
    // A city's place in this list is its index, as used by coastal(). Inserting or reordering rows
    // shifts the indexes of the cities after them, so any index kept elsewhere would point to
    // another city; appending leaves the existing ones alone.
    static const std::vector<City> cities = {
        makeCity("Ciudad de México", "CDMX", 19.4326, -99.1332, 2240, 9000, false,
                 {"Paseo de la Reforma", "Av. Chapultepec", "Eje Central", "Calz. de Tlalpan"},
                 {"Centro", "Roma Norte", "Condesa", "Del Valle", "Polanco", "Narvarte"}),
        makeCity("Guadalajara", "Jalisco", 20.6597, -103.3496, 1566, 8000, false,
                 {"Av. Vallarta", "Av. López Mateos", "Calz. Independencia", "Av. Chapultepec"},
                 {"Centro", "Americana", "Providencia", "Chapalita", "Ladrón de Guevara"}),
        makeCity("Monterrey", "Nuevo León", 25.6866, -100.3161, 540, 8000, false,
                 {"Av. Constitución", "Av. Gonzalitos", "Av. Garza Sada", "Av. Lázaro Cárdenas"},
                 {"Centro", "Obispado", "Mitras Centro", "Cumbres", "Contry"}),
        makeCity("Puebla", "Puebla", 19.0414, -98.2063, 2135, 6000, false,
                 {"Blvd. 5 de Mayo", "Av. Reforma", "Blvd. Atlixco", "Av. Juan de Palafox"},
                 {"Centro", "La Paz", "Azcárate", "Anzures", "El Carmen"}),
        makeCity("Querétaro", "Querétaro", 20.5888, -100.3899, 1820, 6000, false,
                 {"Av. 5 de Febrero", "Av. Zaragoza", "Blvd. Bernardo Quintana"},
                 {"Centro", "Carretas", "Jurica", "Álamos", "El Pueblito"}),
        makeCity("Mérida", "Yucatán", 20.9674, -89.5926, 10, 7000, true,
                 {"Paseo de Montejo", "Calle 60", "Av. Itzáes", "Calle 59"},
                 {"Centro", "García Ginerés", "Itzimná", "Francisco de Montejo"}),
        makeCity("Tijuana", "Baja California", 32.5149, -117.0382, 20, 7000, true,
                 {"Av. Revolución", "Blvd. Agua Caliente", "Vía Rápida Oriente"},
                 {"Zona Centro", "Zona Río", "Chapultepec", "Otay"}),
        makeCity("León", "Guanajuato", 21.1250, -101.6860, 1815, 6000, false,
                 {"Blvd. Adolfo López Mateos", "Blvd. Campestre", "Calle Madero"},
                 {"Centro", "Jardines del Moral", "San Isidro", "Andrade"}),
        makeCity("Veracruz", "Veracruz", 19.1738, -96.1342, 10, 6000, true,
                 {"Blvd. Manuel Ávila Camacho", "Av. Díaz Mirón", "Calle Landero y Coss"},
                 {"Centro", "Ricardo Flores Magón", "Costa Verde", "Reforma"}),
        makeCity("Cancún", "Quintana Roo", 21.1619, -86.8515, 10, 7000, true,
                 {"Av. Tulum", "Av. Kabah", "Blvd. Kukulcán", "Av. Bonampak"},
                 {"Centro", "Zona Hotelera", "Supermanzana 15", "Puerto Cancún"}),
    };
    return cities;
}

const std::vector<int>& CityCatalog::coastal() {
    // The lambda runs once, on the first call, and its result is kept. With the present rows it
    // yields 5, 6, 8 and 9: Mérida, Tijuana, Veracruz and Cancún. Setting the coastal flag of a
    // row is enough to have it included here.
    static const std::vector<int> indexes = [] {
        std::vector<int> result;
        const auto& cities = all();
        for (std::size_t i = 0; i < cities.size(); ++i) {
            if (cities[i].coastal) {
                result.push_back(static_cast<int>(i));
            }
        }
        return result;
    }();
    return indexes;
}
