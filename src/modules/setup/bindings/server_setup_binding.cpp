/*
 * Registers the setup screen's controller with a factory that keeps a reference to the container,
 * which must outlive it.
 */
#include "modules/setup/bindings/server_setup_binding.h"

#include "core/container/service_container.h"
#include "modules/setup/controllers/server_setup_controller.h"

void ServerSetupBinding::dependencies(ServiceContainer& c) {
    c.putInstance<ServerSetupController>(
        [&c] { return std::make_shared<ServerSetupController>(c); });
}
