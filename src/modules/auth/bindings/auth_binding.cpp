#include "modules/auth/bindings/auth_binding.h"

#include "core/container/service_container.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"

void AuthBinding::registerSessionControllers(ServiceContainer& c) {
    if (!c.isRegistered<DevicesController>()) {
        c.putInstance<DevicesController>([&c] { return std::make_shared<DevicesController>(c); },
                                         true);
    }
    if (!c.isRegistered<GeofencesControllers>()) {
        c.putInstance<GeofencesControllers>(
            [&c] { return std::make_shared<GeofencesControllers>(c); }, true);
    }
}

void AuthBinding::dependencies(ServiceContainer& c) {
    registerSessionControllers(c);
}
