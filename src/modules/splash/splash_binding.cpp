#include "modules/splash/splash_binding.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "core/services/scheduler.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"

void SplashBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<ApiService>(
        [&c] {
            return std::make_shared<ApiService>(
                c, *c.find<Scheduler>(), c.find<AppConfig>()->value(QStringLiteral("API_URL")));
        },
        true);
    c.lazyPut<StorageService>(
        [&c] { return std::make_shared<StorageService>(c.find<SecureStore>()); }, true);
}
