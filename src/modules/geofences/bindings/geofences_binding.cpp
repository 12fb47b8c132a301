/*
 * Registers a factory that hands the container itself to the map controller, so the container must
 * outlive the factory.
 */
#include "modules/geofences/bindings/geofences_binding.h"

#include "core/container/service_container.h"
#include "modules/geofences/controller/geofences_map_controller.h"

void GeofencesBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<GeofencesMapController>([&c] { return std::make_shared<GeofencesMapController>(c); },
                                      true);
}
