#pragma once

#include <QQuickWindow>
#include <QSize>

#include "base/manual_scheduler.h"
#include "map/map_view.h"

// The set-up of the map tests: a map view of the given size filling a window, on the manual
// clock. The view belongs to the window's content item and goes with the window, before the
// clock. Tests that read the parts by name: `auto& [scheduler, window, view] = scene;`.
struct MapScene {
    ManualScheduler scheduler;
    QQuickWindow window;
    MapView* view;

    explicit MapScene(QSize size = {800, 600}) {
        window.resize(size);
        view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        view->setSize(size);
    }
};
