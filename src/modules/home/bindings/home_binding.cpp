#include "modules/home/bindings/home_binding.h"

#include "core/container/service_container.h"
#include "core/services/account_rights.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/alarms/controllers/alarm_settings.h"
#include "modules/home/controllers/console_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "ui/view_settings.h"

void HomeBinding::dependencies(ServiceContainer& c) {
    c.putInstance<WebSocketController>([&c] { return std::make_shared<WebSocketController>(c); },
                                       true);
    // The alarm settings outlive sessions (they are the user's, kept in the settings file); the
    // desk is the session's, removed with the live channel at sign-out.
    if (!c.isRegistered<AlarmSettings>())
        c.putInstance<AlarmSettings>([] { return std::make_shared<AlarmSettings>(); }, true);
    c.putInstance<AlarmDesk>([&c] { return std::make_shared<AlarmDesk>(c); }, true);
    // The screens' arrangement is the user's, for the whole run (main registers it).
    if (!c.isRegistered<ViewSettings>())
        c.putInstance<ViewSettings>([] { return std::make_shared<ViewSettings>(); }, true);
    c.lazyPut<HomeUiController>(
        [&c] { return std::make_shared<HomeUiController>(AccountRights::in(c)); });
    c.lazyPut<ConsoleController>([&c] { return std::make_shared<ConsoleController>(c); });
    c.lazyPut<HomeMapController>([&c] { return std::make_shared<HomeMapController>(c); });
    // The device store reaches the home map through this interface while the route lives.
    c.lazyPut<HomeMapLink>(
        [&c]() -> std::shared_ptr<HomeMapLink> { return c.find<HomeMapController>(); });
}
