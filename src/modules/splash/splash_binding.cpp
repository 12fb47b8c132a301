#include "modules/splash/splash_binding.h"

#include "base/scheduler.h"
#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/session_user.h"
#include "core/services/storage_service.h"
#include "core/services/toast_service.h"
#include "data/repositories/auth_repository.h"
#include "data/repositories/devices_repository.h"
#include "data/repositories/geofence_repository.h"
#include "data/repositories/groups_repository.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/splash/splash_controller.h"

void SplashBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<ApiService>(
        [&c] {
            return std::make_shared<ApiService>(
                c, c.find<Scheduler>(), c.find<AppConfig>()->value(QStringLiteral("API_URL")));
        },
        true);
    c.lazyPut<StorageService>(
        [&c] { return std::make_shared<StorageService>(c.find<SecureStore>()); }, true);
    c.lazyPut<AuthRepository>(
        [&c] {
            return std::make_shared<AuthRepository>(c.find<ApiService>(), c.find<StorageService>(),
                                                    c.find<ToastService>(), c.find<Scheduler>());
        },
        true);
    c.putInstance<AuthController>([&c] { return std::make_shared<AuthController>(c); }, true);
    // The stores that ask for the signed-in user's records know the session only as this.
    c.putInstance<SessionUser>(
        [&c]() -> std::shared_ptr<SessionUser> { return c.find<AuthController>(); }, true);
    c.lazyPut<DevicesRepository>(
        [&c] { return std::make_shared<DevicesRepository>(c.find<ApiService>()); }, true);
    c.lazyPut<GeofenceRepository>(
        [&c] { return std::make_shared<GeofenceRepository>(c.find<ApiService>()); }, true);
    c.lazyPut<GroupsRepository>(
        [&c] { return std::make_shared<GroupsRepository>(c.find<ApiService>()); }, true);
    AuthBinding::registerSessionControllers(c);
    c.putInstance<SplashController>([&c] { return std::make_shared<SplashController>(c); });
}
