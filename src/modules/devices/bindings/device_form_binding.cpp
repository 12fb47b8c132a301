/*
 * Registers the factory for the edit form's controller; it captures the container by reference, so
 * the container must outlive it.
 */
#include "modules/devices/bindings/device_form_binding.h"

#include "core/container/service_container.h"
#include "modules/devices/controllers/device_form_controller.h"

void DeviceFormBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<DeviceFormController>([&c] { return std::make_shared<DeviceFormController>(c); });
}
