#include "modules/geofences/bindings/device_geofences_binding.h"

#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "repositories/permision_repository.h"

void DeviceGeofencesBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<PermisionRepository>(
        [&c] { return std::make_shared<PermisionRepository>(c.find<ApiService>()); }, true);
}
