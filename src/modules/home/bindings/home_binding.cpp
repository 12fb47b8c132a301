#include "modules/home/bindings/home_binding.h"

#include "core/container/service_container.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "modules/websocket/websocket_controller.h"

void HomeBinding::dependencies(ServiceContainer& c) {
    c.putInstance<WebSocketController>([&c] { return std::make_shared<WebSocketController>(c); },
                                       true);
    c.lazyPut<HomeUiController>([] { return std::make_shared<HomeUiController>(); });
    c.lazyPut<HomeMapController>([&c] { return std::make_shared<HomeMapController>(c); });
    // The device store reaches the home map through this interface while the route lives.
    c.lazyPut<HomeMapLink>(
        [&c]() -> std::shared_ptr<HomeMapLink> { return c.find<HomeMapController>(); });
}
