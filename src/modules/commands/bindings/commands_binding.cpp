/*
 * Registers the factories behind the command screen; the repository is needed because the
 * controller's constructor finds it in the same container.
 */
#include "modules/commands/bindings/commands_binding.h"

#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "modules/commands/controllers/commands_controller.h"
#include "modules/commands/repositories/commands_repository.h"

void CommandsBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<CommandsRepository>(
        [&c] { return std::make_shared<CommandsRepository>(c.find<ApiService>()); });
    c.lazyPut<CommandsController>([&c] { return std::make_shared<CommandsController>(c); });
}
