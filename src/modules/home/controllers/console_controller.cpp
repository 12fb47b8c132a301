#include "modules/home/controllers/console_controller.h"

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "ui/view_settings.h"

ConsoleController::ConsoleController(ServiceContainer& container)
    : devices_(container.find<DevicesController>()),
      scheduler_(container.find<Scheduler>()),
      settings_(container.find<ViewSettings>()) {
    GeofencesControllers* geofences = container.isRegistered<GeofencesControllers>()
                                          ? container.find<GeofencesControllers>().get()
                                          : nullptr;
    unitPanel_ = std::make_unique<UnitPanelModel>(*devices_, geofences,
                                                  [s = scheduler_] { return s->now(); });
}

ConsoleController::~ConsoleController() = default;

void ConsoleController::onInit() {
    FleetTreeModel* tree = devices_->fleetTree();
    // The sort order chosen in the pane is kept across starts.
    tree->setSortOrderValue(settings_->fleetSort());
    connect(tree, &FleetTreeModel::sortOrderChanged, this,
            [this, tree] { settings_->setFleetSort(tree->sortOrderValue()); });
    // A geofence's units chosen in the geofence list: the pane shows them.
    connect(tree, &FleetTreeModel::geofenceFilterChanged, this, [this, tree] {
        if (!tree->hasGeofenceFilter()) return;
        setAlarmQueue(false);
        settings_->setPaneCollapsed(false);
    });
    devices_->loadGroups();
    refreshTimer_ = scheduler_->periodic(kRefreshInterval, [this, tree] {
        unitPanel_->refresh();
        tree->refreshTimes();
    });
}

void ConsoleController::onClose() {
    refreshTimer_.reset();
    disconnect(devices_->fleetTree(), nullptr, this, nullptr);
}

void ConsoleController::setAlarmQueue(bool on) {
    if (alarmQueue_ == on) return;
    alarmQueue_ = on;
    emit paneViewChanged();
}

void ConsoleController::showAlarmQueue() {
    setAlarmQueue(true);
    settings_->setPaneCollapsed(false);
}

void ConsoleController::showFleet() {
    setAlarmQueue(false);
}

void ConsoleController::togglePane() {
    settings_->togglePane();
}
