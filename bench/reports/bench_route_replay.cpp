// A day's route report (one position a second) from its reply to the first drawn frame, the
// memory it adds, and the frame time of one replay step, with the software renderer.
//
// The reply body is read from a file (bench/reports/run fetches it from fleetsim). Timed from
// the reading of the body's bytes (what the route repository does when the reply ends) through
// the streaming position reader and ReportsController::setPositions (route totals, the line thinned
// for the zoom) to the frameSwapped of a 1280 x 800 window showing the route line and the replay
// arrow. Then each replay step (ReplayController::next) is timed to its frameSwapped; p50 and p99
// are printed. Memory: resident size after the first frame minus before decoding (the body itself
// excluded), and the peak.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_route_replay route.json [steps]

#include <malloc.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

#include "base/qt_scheduler.h"
#include "core/container/service_container.h"
#include "core/services/toast_service.h"
#include "modules/reports/controllers/replay_controller.h"
#include "modules/reports/controllers/reports_controller.h"
#include "records/models/position_list_reader.h"
#include "repositories/positions_repository.h"
#include "repositories/reports_repository.h"
#include "ui/view_engine.h"

namespace {

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ')[0].toLong();
    return -1;
}

void waitFrame(QQuickWindow& window) {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

const char* kScene = R"(
import QtQuick
import Velmo.Map
MapView {
    id: map
    width: 1280; height: 800
    Component.onCompleted: map.moveTo(replay.currentLatLng, 13)
    Binding { target: reports.routeLine; property: "zoom"; value: map.zoom }
    MapPolyline { path: reports.routeLine.path; color: "blue"; strokeWidth: 4 }
    MapPointItem {
        width: 40; height: 40
        coordinate: replay.currentLatLng
        rotation: replay.currentCourseDegrees
        Text { anchors.centerIn: parent; text: "navigation"; font.family: "Material Icons"
               font.pixelSize: 40; color: "red" }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_route_replay route.json [steps]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QByteArray body = file.readAll();

    ServiceContainer c;
    c.putInstance<Scheduler>([] { return std::make_shared<QtScheduler>(); }, true);
    c.putInstance<ToastService>(
        [&c] { return std::make_shared<ToastService>(*c.find<Scheduler>()); }, true);
    c.lazyPut<ReportsRepository>([] { return std::make_shared<ReportsRepository>(nullptr); });
    c.lazyPut<PositionsRepository>([] { return std::make_shared<PositionsRepository>(nullptr); });
    c.lazyPut<ReportsController>([&c] { return std::make_shared<ReportsController>(c); });
    c.lazyPut<ReplayController>([&c] { return std::make_shared<ReplayController>(c); }, true);
    auto reports = c.find<ReportsController>();
    auto replay = c.find<ReplayController>();

    QQmlEngine engine;
    prepareViewEngine(engine);  // the QML modules and the icon font, as in the program
    engine.rootContext()->setContextProperty("reports", reports.get());
    engine.rootContext()->setContextProperty("replay", replay.get());
    QQuickWindow window;
    window.resize(1280, 800);
    window.show();
    waitFrame(window);

    const long rssBefore = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    // What the route repository does with the reply's bytes.
    std::vector<PositionModel> positions = PositionListReader::read(body);
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    reports->setPositions(std::move(positions));
    const double controllerMs = double(timer.nsecsElapsed()) / 1e6;
    // The route screen's body is built once the positions are in.
    QQmlComponent component(&engine);
    // A local URL: its imports resolve at once.
    component.setData(kScene, QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/scene.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* scene = qobject_cast<QQuickItem*>(component.create());
    if (!scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    scene->setParentItem(window.contentItem());
    waitFrame(window);
    const double firstFrameMs = double(timer.nsecsElapsed()) / 1e6;
    const long rssAfter = statusKb("VmRSS:");
    // What stays once the allocator hands the decoding's freed memory back.
    malloc_trim(0);
    const long rssTrimmed = statusKb("VmRSS:");

    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    std::vector<double> stepMs;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer step;
        step.start();
        replay->next();
        waitFrame(window);
        stepMs.push_back(double(step.nsecsElapsed()) / 1e6);
    }
    std::printf("positions=%d drawn_points=%d body_mb=%.1f\n", reports->positionCount(),
                int(reports->routeLine()->path().size()), double(body.size()) / 1e6);
    std::printf("reply_to_first_frame_ms=%.1f (positions read %.1f, controller %.1f, view %.1f)\n",
                firstFrameMs, readMs, controllerMs - readMs, firstFrameMs - controllerMs);
    std::printf("memory_added_mb=%.1f retained_after_trim_mb=%.1f peak_rss_mb=%.1f\n",
                double(rssAfter - rssBefore) / 1024.0, double(rssTrimmed - rssBefore) / 1024.0,
                double(statusKb("VmHWM:")) / 1024.0);
    std::printf("frames_drawn=%d arrow_index=%d\n", frames, replay->currentIndex());
    std::printf("replay_step_ms p50=%.2f p99=%.2f max=%.2f (%d steps)\n", percentile(stepMs, 0.5),
                percentile(stepMs, 0.99), percentile(stepMs, 1.0), steps);
    delete scene;
    return 0;
}
