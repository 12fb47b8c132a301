#include "modules/auth/bindings/auth_binding.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "core/services/color_scheme_service.h"
#include "core/services/session_user.h"
#include "core/services/storage_service.h"
#include "data/repositories/auth_repository.h"
#include "data/repositories/devices_repository.h"
#include "data/repositories/geofence_repository.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/websocket/websocket_controller.h"

void AuthBinding::registerSessionControllers(ServiceContainer& c) {
    if (!c.isRegistered<DevicesController>()) {
        c.putInstance<DevicesController>([&c] { return std::make_shared<DevicesController>(c); },
                                         true);
    }
    if (!c.isRegistered<GeofencesControllers>()) {
        c.putInstance<GeofencesControllers>(
            [&c] { return std::make_shared<GeofencesControllers>(c); }, true);
    }
    if (!c.isRegistered<BaseMapController>()) {
        c.putInstance<BaseMapController>(
            [&c] {
                auto maps = std::make_shared<BaseMapController>(c.find<StorageService>(),
                                                                *c.find<AppConfig>());
                // Dark maps in the dark scheme.
                if (c.isRegistered<ColorSchemeService>())
                    maps->followColorScheme(c.find<ColorSchemeService>());
                return maps;
            },
            true);
    }
}

void AuthBinding::dependencies(ServiceContainer& c) {
    registerSessionControllers(c);
}

void AuthBinding::dropServerSession(ServiceContainer& c) {
    c.remove<WebSocketController>(true);
    c.remove<AlarmDesk>(true);
    c.remove<DevicesController>(true);
    c.remove<GeofencesControllers>(true);
    c.remove<BaseMapController>(true);
    c.remove<SessionUser>(true);
    c.remove<AuthController>(true);
    // Re-creatable: only their instances go; the next lookup makes them for the new server.
    c.remove<AuthRepository>(true);
    c.remove<DevicesRepository>(true);
    c.remove<GeofenceRepository>(true);
    c.remove<StorageService>(true);
    c.remove<ApiService>(true);
}
