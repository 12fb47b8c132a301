#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <memory>

#include "base/scheduler_timer.h"
#include "core/container/controller.h"
#include "modules/home/controllers/unit_panel_model.h"
#include "ui/view_settings.h"

class DevicesController;
class Scheduler;
class ServiceContainer;

// The dispatch console of windows 1280 px wide and more: the fleet pane at the left (the
// fleet's groups, or the queue of unanswered alarms), the map, and the selected unit's panel
// docked at the right. Loads the user's groups when the home screen opens, keeps the pane's
// sort order in the view settings, and reads the "hace ..." texts again every 30 s.
class ConsoleController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(UnitPanelModel* unitPanel READ unitPanel CONSTANT)
    Q_PROPERTY(ViewSettings* viewSettings READ viewSettings CONSTANT)
    // What the fleet pane shows: "fleet" (the groups and their devices) or "alarms" (every
    // unanswered alarm, newest first).
    Q_PROPERTY(QString paneView READ paneView NOTIFY paneViewChanged)
public:
    static constexpr std::chrono::seconds kRefreshInterval{30};

    explicit ConsoleController(ServiceContainer& container);
    ~ConsoleController() override;

    UnitPanelModel* unitPanel() const { return unitPanel_.get(); }
    ViewSettings* viewSettings() const { return settings_.get(); }
    QString paneView() const {
        return alarmQueue_ ? QStringLiteral("alarms") : QStringLiteral("fleet");
    }

    // "y N más": the pane shows the whole queue (and opens when it was folded away).
    Q_INVOKABLE void showAlarmQueue();
    Q_INVOKABLE void showFleet();
    // Ctrl+B: folds the pane away or brings it back.
    Q_INVOKABLE void togglePane();

signals:
    void paneViewChanged();

protected:
    void onInit() override;
    void onClose() override;

private:
    void setAlarmQueue(bool on);

    std::shared_ptr<DevicesController> devices_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<ViewSettings> settings_;
    std::unique_ptr<UnitPanelModel> unitPanel_;
    std::unique_ptr<SchedulerTimer> refreshTimer_;
    bool alarmQueue_ = false;
};
