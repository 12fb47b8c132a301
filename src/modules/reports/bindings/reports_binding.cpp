#include "modules/reports/bindings/reports_binding.h"

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "modules/reports/controllers/dates_form_controller.h"
#include "modules/reports/controllers/replay_controller.h"
#include "modules/reports/controllers/reports_controller.h"
#include "repositories/positions_repository.h"
#include "repositories/reports_repository.h"

void ReportsBinding::dependencies(ServiceContainer& c) {
    c.lazyPut<DatesFormController>(
        [&c] { return std::make_shared<DatesFormController>(c.find<Scheduler>()); });
    c.lazyPut<ReportsRepository>(
        [&c] { return std::make_shared<ReportsRepository>(c.find<ApiService>()); });
    c.lazyPut<PositionsRepository>(
        [&c] { return std::make_shared<PositionsRepository>(c.find<ApiService>()); });
    c.lazyPut<ReportsController>([&c] { return std::make_shared<ReportsController>(c); });
    c.lazyPut<ReplayController>([&c] { return std::make_shared<ReplayController>(c); }, true);
}
