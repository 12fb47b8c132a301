#include "modules/auth/bindings/auth_binding.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/storage_service.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"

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
                return std::make_shared<BaseMapController>(c.find<StorageService>(),
                                                           *c.find<AppConfig>());
            },
            true);
    }
}

void AuthBinding::dependencies(ServiceContainer& c) {
    registerSessionControllers(c);
}
