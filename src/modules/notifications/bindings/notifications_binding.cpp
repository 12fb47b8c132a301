#include "modules/notifications/bindings/notifications_binding.h"

#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "data/repositories/permision_repository.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "modules/notifications/repositories/notifications_repository.h"

void NotificationsBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<NotificationsRepository>(
        [&c] { return std::make_shared<NotificationsRepository>(c.find<ApiService>()); }, true);
    c.lazyPut<PermisionRepository>(
        [&c] { return std::make_shared<PermisionRepository>(c.find<ApiService>()); }, true);
    c.lazyPut<NotificationsControllers>(
        [&c] { return std::make_shared<NotificationsControllers>(c); });
}
