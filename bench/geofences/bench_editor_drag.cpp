// Frame time while the geofence editor drags one vertex of a large polygon, drawn by the
// software renderer.
//
// A 1280 x 800 MapView with the editor's layers as the editor screen stacks them: the polygon
// (blue fill at 30 %, border 3) following the editor's points, and the PolygonEditorLayer with a
// handle per vertex and per edge. A mouse press on a vertex handle, then after every frame on
// screen the mouse moves a few pixels; the frame time is from that move to the next
// frameSwapped (the editor's change, the handles re-placed, the polygon redrawn, rendering).
// Prints p50 and p99.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_editor_drag [frames] [points]

#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/qt_scheduler.h"
#include "map/map_polygon.h"
#include "map/map_view.h"
#include "map/polygon_editor.h"
#include "map/polygon_editor_layer.h"

namespace {

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const int count = argc > 2 ? std::atoi(argv[2]) : 500;
    const int warmUp = 30;

    QtScheduler scheduler;
    QQuickWindow window;
    window.resize(1280, 800);
    window.setColor(QColor(0xe8, 0xe4, 0xd8));
    auto* view = new MapView(window.contentItem());
    view->setScheduler(&scheduler);
    view->setSize({1280, 800});
    const QGeoCoordinate centre(19.43, -99.13);
    view->moveTo(centre, 13);

    // A ring of `count` points, about 5 km across, all on screen.
    PolygonEditor editor;
    QList<QGeoCoordinate> ring;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        const double r = 0.02 * (1 + 0.15 * std::sin(7 * a));
        ring.append(QGeoCoordinate(centre.latitude() + r * std::sin(a),
                                   centre.longitude() + 1.2 * r * std::cos(a)));
    }
    editor.setPoints(ring);

    // The polygon under the handles, set through its QML properties as the editor screen does.
    auto* polygon = new MapPolygon(view);
    polygon->setZ(1);
    polygon->setProperty("color", QColor::fromRgbF(0.13f, 0.59f, 0.95f, 0.3f));
    polygon->setProperty("borderColor", QColor(0x21, 0x96, 0xf3));
    polygon->setProperty("borderWidth", 3);
    const auto follow = [&] { polygon->setProperty("path", editor.property("points")); };
    QObject::connect(&editor, &PolygonEditor::pointsChanged, polygon, follow);
    follow();
    auto* layer = new PolygonEditorLayer(view);
    layer->setSize({1280, 800});
    layer->setZ(2);
    layer->setEditor(&editor);

    window.show();
    // Lets the view lay out and draw once before the drag starts.
    QElapsedTimer clock;
    std::vector<double> times;
    times.reserve(std::size_t(frames));
    const auto since = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    int frame = 0;
    bool pressed = false;
    QPoint at;
    const auto move = [&] {
        if (!pressed) {
            // The handles are placed at the first frames; the press comes once they are.
            if (frame < warmUp / 2) {
                window.update();
                return;
            }
            at = view->coordinateToScreen(editor.points().first()).toPoint();
            QTest::mousePress(&window, Qt::LeftButton, {}, at);
            pressed = true;
        }
        const double a = frame * 0.05;
        at += QPoint(int(std::lround(4 * std::cos(a))), int(std::lround(4 * std::sin(a))));
        clock.start();
        QTest::mouseMove(&window, at);
        window.update();  // a frame even if the move changed nothing
    };
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
        const double ms = since();
        if (frame >= warmUp) times.push_back(ms);
        if (++frame >= frames + warmUp) {
            QTimer::singleShot(0, &app, &QGuiApplication::quit);
            return;
        }
        QTimer::singleShot(0, &app, move);
    });
    clock.start();
    app.exec();
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);

    if (times.empty()) return 1;
    double sum = 0;
    for (double t : times) sum += t;
    std::printf(
        "editor drag frames=%zu points_after=%d handles=%zu p50_ms=%.2f p99_ms=%.2f "
        "mean_ms=%.2f max_ms=%.2f moved=%s\n",
        times.size(), int(editor.points().size()), layer->handles().size(), percentile(times, 0.5),
        percentile(times, 0.99), sum / double(times.size()), percentile(times, 1.0),
        editor.points() == ring ? "no" : "yes");
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
