#include "modules/home/bindings/home_binding.h"

#include "core/container/service_container.h"
#include "modules/websocket/websocket_controller.h"

void HomeBinding::dependencies(ServiceContainer& c) {
    c.putInstance<WebSocketController>([&c] { return std::make_shared<WebSocketController>(c); },
                                       true);
}
