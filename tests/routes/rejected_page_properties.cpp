// Route table entries that must not compile; the test builds one case at a time and expects the
// compiler to name the fault. Each case is what a slip in the table would look like.
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "page_properties.h"

QVariantMap properties(HomeMapController* map, DevicesController* devices) {
#if defined(VELMO_CASE_MISSPELT)
    return DetailsPageProperties{.devicesControler = devices}.toMap();
#elif defined(VELMO_CASE_MISSING)
    return CommandsPageProperties{.devicesController = devices}.toMap();
#elif defined(VELMO_CASE_MISTYPED)
    return DetailsPageProperties{.devicesController = map}.toMap();
#endif
    Q_UNUSED(map);
    Q_UNUSED(devices);
    return {};
}
