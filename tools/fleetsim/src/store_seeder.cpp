#include "store_seeder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "city_catalog.h"
#include "fleet.h"
#include "geo.h"
#include "json_writer.h"
#include "store.h"

namespace {
// Places six corners 60 degrees apart on a circle, turned by 0.2 radians so that no side lines up
// with the axes: the angles are 0.2, about 1.25, and so on. The first corner is not repeated at
// the end.
std::vector<std::pair<double, double>> hexagon(double lat, double lon, double radius) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 6; ++i) {
        const double angle = i * std::numbers::pi / 3 + 0.2;
        std::pair<double, double> point;
        Geo::offset(lat, lon, radius * std::cos(angle), radius * std::sin(angle), point.first,
                    point.second);
        point.first = JsonWriter::round(point.first, 6);
        point.second = JsonWriter::round(point.second, 6);
        points.push_back(point);
    }
    return points;
}
}  // namespace

void StoreSeeder::seed(Store& store, const Fleet& fleet) {
    for (int userId : store.userIds()) {
        const auto devices = fleet.devicesOf(userId);
        int made = 0;
        for (int deviceId : devices) {
            if (made >= 3) {
                break;
            }
            const DeviceProfile& device = fleet.profile(deviceId);
            if (device.places.size() < 2 ||
                device.availability == DeviceProfile::Availability::Never) {
                continue;
            }
            const City& city = CityCatalog::all()[static_cast<std::size_t>(device.city)];
            GeofenceRecord geofence;
            geofence.ownerId = userId;
            const auto place = made == 0 ? device.places[0] : device.places[1];
            geofence.name = (made == 0 ? "Base " : "Cliente ") + city.name;
            geofence.description = made == 1 ? nlohmann::ordered_json(nullptr)
                                             : nlohmann::ordered_json("Zona de " + device.name);
            geofence.area = GeofenceArea::polygonText(hexagon(place.first, place.second, 350));
            geofence.shape = *GeofenceArea::parse(geofence.area);
            if (made == 0) {
                // What other clients keep on a geofence.
                geofence.calendarId = 7;
                geofence.attributes = {{"color", "#3f51b5"}, {"speedLimit", 43.2}};
            }
            const int id = store.addGeofence(geofence).id;
            store.link(deviceId, id);
            ++made;
        }
        if (!devices.empty()) {
            const DeviceProfile& device = fleet.profile(devices.front());
            const auto place = device.places.back();
            GeofenceRecord circle;
            circle.ownerId = userId;
            circle.name = "Radio de entrega";
            circle.description = "Geocerca circular";
            circle.area = GeofenceArea::circleText(JsonWriter::round(place.first, 6),
                                                   JsonWriter::round(place.second, 6), 500.0);
            circle.shape = *GeofenceArea::parse(circle.area);
            store.addGeofence(circle);
        }
        if (devices.size() > 1) {
            const DeviceProfile& device = fleet.profile(devices.back());
            GeofenceRecord circle;
            circle.ownerId = userId;
            circle.name = "Radio de almacén";
            circle.description = "Almacén y andenes";
            circle.area = GeofenceArea::circleText(
                JsonWriter::round(device.places.front().first, 6),
                JsonWriter::round(device.places.front().second, 6), 1200.0);
            circle.shape = *GeofenceArea::parse(circle.area);
            store.addGeofence(circle);
        }
        // Corridors along the usual places of the first two devices, in the order they are
        // visited.
        for (std::size_t i = 0; i < std::min<std::size_t>(devices.size(), 2); ++i) {
            const DeviceProfile& device = fleet.profile(devices[i]);
            if (device.places.size() < 2) {
                continue;
            }
            std::vector<std::pair<double, double>> points;
            for (std::size_t k = 0; k < std::min<std::size_t>(device.places.size(), 4); ++k) {
                points.emplace_back(JsonWriter::round(device.places[k].first, 6),
                                    JsonWriter::round(device.places[k].second, 6));
            }
            GeofenceRecord corridor;
            corridor.ownerId = userId;
            corridor.name = "Corredor " + device.name;
            corridor.description = "Ruta de " + device.name;
            corridor.area = GeofenceArea::lineText(points);
            corridor.shape = *GeofenceArea::parse(corridor.area);
            store.addGeofence(corridor);
        }

        // The rules decide which events reach the live channel: those of a rule with the web
        // channel. The first three are what the rule screens' tests edit.
        NotificationRecord sos;
        sos.ownerId = userId;
        sos.type = "alarm";
        sos.always = true;
        sos.notificators = "web,mail";
        sos.description = "Botón de pánico";
        sos.calendarId = 7;
        sos.attributes = {{"alarms", "sos,fallDown,accident,tampering,powerCut,lowBattery,tow"},
                          {"priority", "high"}};
        store.addNotification(sos);

        NotificationRecord enter;
        enter.ownerId = userId;
        enter.type = "geofenceEnter";
        enter.always = false;
        enter.notificators = "web";
        enter.description = "Entradas a clientes";
        const int enterId = store.addNotification(enter).id;
        if (!devices.empty()) {
            store.linkNotification(devices.front(), enterId);
        }

        // Pushed only (on a server without "firebase", which it names, the server fails while
        // notifying it): these events never reach the live channel.
        NotificationRecord ignition;
        ignition.ownerId = userId;
        ignition.type = "ignitionOn";
        ignition.always = true;
        ignition.notificators = "firebase";
        ignition.commandId = 4;
        ignition.attributes = {{"sound", "chime"}};
        store.addNotification(ignition);

        const auto web = [&](const char* type, nlohmann::ordered_json description,
                             const char* notificators = "web") {
            NotificationRecord rule;
            rule.ownerId = userId;
            rule.type = type;
            rule.always = true;
            rule.notificators = notificators;
            rule.description = std::move(description);
            store.addNotification(std::move(rule));
        };
        web("ignitionOff", "Apagados");
        web("deviceOverspeed", "Exceso de velocidad");
        web("geofenceExit", nullptr);
        web("commandResult", "Respuestas de comandos");
        web("deviceMoving", "Salidas", "mail");
        web("queuedCommandSent", "Comandos en cola enviados");
    }
}
