// The console's fleet pane with a large fleet, drawn by the software renderer (offscreen):
// frame times while the list scrolls, while live positions come during the scroll, and while
// a search is typed letter by letter.
//
// A device store of `devices` devices (default 10,000) in 4 regions of 10 cities each (two
// levels; one device in seven in no group), every device with a position; the real FleetPane
// view (Velmo.Home) at 360 x 1000 in a 1280 x 1000 window. Each phase moves one step after
// every frame on screen and times it from the step to the next frameSwapped (the tree's
// changes, the list's delegates made or reused, the scene graph synchronised and drawn):
//   scroll: the list moves 37 px a frame, down to the end and back up;
//   scroll+live: the same while `live` positions (default 80) of random devices are merged
//     before each step (5,000 positions a second at 60 frames a second), the pane sorted by
//     last update, so that rows move;
//   search: a search text typed a letter a frame ("grua 1", then erased), each letter
//     filtering the whole fleet.
// Prints p50, p99 and max per phase.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_fleet_pane [devices] [live]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/qt_scheduler.h"
#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "data/models/device_model.h"
#include "data/models/group_model.h"
#include "data/models/position_model.h"
#include "data/repositories/devices_repository.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/console_controller.h"
#include "ui/view_engine.h"
#include "ui/view_settings.h"

namespace {

using Json = nlohmann::ordered_json;

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

const char* const kNames[] = {"Grúa",    "Camión", "Camioneta", "Autobús", "Repartidor",
                              "Tractor", "Moto",   "Pipa",      "Van",     "Patrulla"};
const char* const kPeople[] = {"José Martínez", "María Hernández", "Ramón Núñez",
                               "Sofía Ibáñez",  "Juan Pérez",      nullptr};

DeviceModel device(int id) {
    const int city = id % 10;
    const qint64 group = id % 7 == 3 ? 0 : 5 + city;
    Json d = {{"id", id},
              {"attributes", Json::object()},
              {"groupId", group},
              {"calendarId", 0},
              {"name", std::string(kNames[id % 10]) + " " + std::to_string(id)},
              {"uniqueId", "86" + std::to_string(100000000 + id)},
              {"status", id % 9 == 0 ? "offline" : "online"},
              {"lastUpdate", "2024-01-15T11:59:00.000Z"},
              {"positionId", id},
              {"phone", "+5255" + std::to_string(10000000 + id)},
              {"model", "FMB920"},
              {"contact", kPeople[id % 6] ? Json(kPeople[id % 6]) : Json()},
              {"category", "truck"},
              {"disabled", false},
              {"expirationTime", nullptr}};
    return DeviceModel::fromJson(d);
}

PositionModel position(qint64 id, int deviceId, double speed, int second) {
    const double a = deviceId * 0.37;
    char time[40];
    std::snprintf(time, sizeof time, "2024-01-15T12:%02d:%02d.000Z", (second / 60) % 60,
                  second % 60);
    Json p = {{"id", id},
              {"attributes", {{"ignition", speed > 0}, {"motion", speed > 0.5}}},
              {"deviceId", deviceId},
              {"protocol", "teltonika"},
              {"serverTime", time},
              {"deviceTime", time},
              {"fixTime", time},
              {"valid", true},
              {"latitude", 19.4 + 0.5 * std::sin(a)},
              {"longitude", -99.1 + 0.5 * std::cos(a)},
              {"altitude", 2240.0},
              {"speed", speed},
              {"course", 90.0},
              {"address", nullptr},
              {"accuracy", 0.0},
              {"network", nullptr}};
    return PositionModel::fromJson(p);
}

std::vector<GroupModel> groups() {
    std::vector<GroupModel> out;
    const char* const regions[] = {"Región Centro", "Región Norte", "Región Occidente",
                                   "Región Sureste"};
    for (int r = 0; r < 4; ++r) out.push_back({r + 1, QString::fromUtf8(regions[r]), 0});
    for (int c = 0; c < 10; ++c)
        out.push_back({5 + c, QStringLiteral("Flota %1").arg(c + 1), 1 + c % 4});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int livePerFrame = argc > 2 ? std::atoi(argv[2]) : 80;

    ServiceContainer c;
    c.putInstance<AppConfig>([] { return std::make_shared<AppConfig>(); }, true);
    c.putInstance<Scheduler>([] { return std::make_shared<QtScheduler>(); }, true);
    c.lazyPut<ApiService>(
        [&c] { return std::make_shared<ApiService>(c, c.find<Scheduler>(), std::nullopt); });
    c.lazyPut<DevicesRepository>(
        [&c] { return std::make_shared<DevicesRepository>(c.find<ApiService>()); });
    QTemporaryDir settingsDir;
    c.putInstance<ViewSettings>(
        [&] {
            return std::make_shared<ViewSettings>(settingsDir.filePath(QStringLiteral("v.ini")));
        },
        true);
    auto store = c.putInstance<DevicesController>(
        [&c] { return std::make_shared<DevicesController>(c); }, true);
    auto console = c.putInstance<ConsoleController>(
        [&c] { return std::make_shared<ConsoleController>(c); }, true);
    auto desk = c.putInstance<AlarmDesk>([&c] { return std::make_shared<AlarmDesk>(c); }, true);

    std::vector<DeviceModel> devices;
    std::vector<PositionModel> positions;
    devices.reserve(std::size_t(count));
    for (int id = 1; id <= count; ++id) {
        devices.push_back(device(id));
        positions.push_back(position(id, id, (id % 3) * 12.0, id % 60));
    }
    store->updateDevices(std::move(devices));
    store->updatePositions(std::move(positions));
    FleetTreeModel& tree = *store->fleetTree();
    tree.setGroups(groups());
    tree.flush();

    QQmlEngine engine;
    prepareViewEngine(engine);
    QQuickWindow window;
    window.resize(1280, 1000);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Velmo.Home\nFleetPane { width: 360; height: 1000 }\n",
                      QUrl());
    QObject* made = component.createWithInitialProperties(
        {{"devicesController", QVariant::fromValue(store.get())},
         {"consoleController", QVariant::fromValue(console.get())},
         {"alarmDesk", QVariant::fromValue(desk.get())}});
    auto* pane = qobject_cast<QQuickItem*>(made);
    if (!pane) {
        std::fprintf(stderr, "the pane could not be made: %s\n",
                     qPrintable(component.errorString()));
        return 1;
    }
    pane->setParentItem(window.contentItem());
    window.show();
    auto* list = pane->findChild<QQuickItem*>(QStringLiteral("fleetList"));
    if (!list) return 1;

    struct Phase {
        const char* name;
        std::vector<double> times;
    };
    std::vector<Phase> phases = {{"scroll", {}}, {"scroll+live", {}}, {"search", {}}};
    int phase = 0;
    int step = 0;
    int frame = 0;
    double direction = 1;
    qint64 nextPosition = count + 1;
    int second = 0;
    const QString typed = QStringLiteral("grua 1");
    QElapsedTimer clock;
    bool timing = false;
    const int warmUp = 20;

    const auto scrollStep = [&] {
        const double contentHeight = list->property("contentHeight").toDouble();
        const double height = list->height();
        double y = list->property("contentY").toDouble() + direction * 37;
        if (y > contentHeight - height) {
            y = contentHeight - height;
            direction = -1;
        } else if (y < 0) {
            y = 0;
            direction = 1;
        }
        list->setProperty("contentY", y);
    };
    const auto liveStep = [&] {
        std::vector<PositionModel> batch;
        batch.reserve(std::size_t(livePerFrame));
        ++second;
        for (int i = 0; i < livePerFrame; ++i) {
            const int id = 1 + int(QRandomGenerator::global()->bounded(count));
            batch.push_back(position(nextPosition++, id, 20.0 + i % 30, second));
        }
        store->updatePositions(std::move(batch));
    };
    const auto advance = [&] {
        ++step;
        // Each phase: its steps, then the next phase starts.
        const int steps = phase == 2 ? int(typed.size()) * 2 * 8 : 400;
        if (step > steps) {
            ++phase;
            step = 0;
            if (phase == 1) tree.setSortOrder(FleetTreeModel::Sort::lastUpdate);
            if (phase == 2) {
                tree.setSortOrder(FleetTreeModel::Sort::name);
                list->setProperty("contentY", 0);
            }
            if (phase == 3) {
                QTimer::singleShot(0, &app, &QGuiApplication::quit);
                return;
            }
        }
        timing = frame >= warmUp;
        clock.start();
        if (phase == 0) {
            scrollStep();
        } else if (phase == 1) {
            liveStep();
            scrollStep();
        } else {
            // Typed, then erased, eight times over.
            const int k = step % (int(typed.size()) * 2);
            const int letters = k < typed.size() ? k + 1 : int(typed.size()) * 2 - k - 1;
            tree.setSearchText(typed.left(letters));
        }
        window.update();
    };
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (timing && phase < int(phases.size())) phases[std::size_t(phase)].times.push_back(ms);
        ++frame;
        QTimer::singleShot(0, &app, advance);
    });
    clock.start();
    app.exec();

    std::printf(
        "fleet pane: %d devices, 44 groups, %d live positions a frame in scroll+live; "
        "software renderer, pane 360 x 1000\n",
        count, livePerFrame);
    for (const Phase& p : phases) {
        std::printf("%-12s frames=%zu p50_ms=%.2f p99_ms=%.2f max_ms=%.2f\n", p.name,
                    p.times.size(), percentile(p.times, 0.5), percentile(p.times, 0.99),
                    percentile(p.times, 1.0));
    }
    delete made;
    return 0;
}
