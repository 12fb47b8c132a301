#include "modules/auth/bindings/auth_binding.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/account_rights.h"
#include "core/services/api_service.h"
#include "core/services/color_scheme_service.h"
#include "core/services/server_settings.h"
#include "core/services/session_user.h"
#include "core/services/session_watch.h"
#include "core/services/storage_service.h"
#include "data/repositories/auth_repository.h"
#include "data/repositories/devices_repository.h"
#include "data/repositories/geofence_repository.h"
#include "data/repositories/groups_repository.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/auth/controllers/session_dialog.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/websocket/websocket_controller.h"

void AuthBinding::registerProcessServices(ServiceContainer& c) {
    c.putInstance<SessionWatch>([] { return std::make_shared<SessionWatch>(); }, true);
    auto settings =
        c.putInstance<ServerSettings>([] { return std::make_shared<ServerSettings>(); }, true);
    c.putInstance<AccountRights>(
        [settings] { return std::make_shared<AccountRights>(settings.get()); }, true);
    c.putInstance<SessionDialog>([] { return std::make_shared<SessionDialog>(); }, true);
}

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
                auto maps = std::make_shared<BaseMapController>(c.find<StorageService>(),
                                                                *c.find<AppConfig>());
                // Dark maps in the dark scheme.
                if (c.isRegistered<ColorSchemeService>())
                    maps->followColorScheme(c.find<ColorSchemeService>());
                // The server's own map, once its settings are read.
                if (c.isRegistered<ServerSettings>()) maps->followServer(c.find<ServerSettings>());
                return maps;
            },
            true);
    }
}

void AuthBinding::dependencies(ServiceContainer& c) {
    registerSessionControllers(c);
}

void AuthBinding::dropServerSession(ServiceContainer& c) {
    // What the old server said of itself and of the account goes with it.
    if (c.isRegistered<ServerSettings>()) c.find<ServerSettings>()->setServer(std::nullopt);
    if (c.isRegistered<AccountRights>()) c.find<AccountRights>()->setAccount(std::nullopt);
    c.remove<WebSocketController>(true);
    c.remove<AlarmDesk>(true);
    c.remove<DevicesController>(true);
    c.remove<GeofencesControllers>(true);
    c.remove<BaseMapController>(true);
    c.remove<SessionUser>(true);
    c.remove<AuthController>(true);
    // Re-creatable: only their instances go; the next lookup makes them for the new server.
    c.remove<AuthRepository>(true);
    c.remove<DevicesRepository>(true);
    c.remove<GeofenceRepository>(true);
    c.remove<GroupsRepository>(true);
    c.remove<StorageService>(true);
    c.remove<ApiService>(true);
}
