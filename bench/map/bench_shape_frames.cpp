// Frame time of the map's shapes, drawn by the software renderer over fleetsim's tiles in a
// 1280 x 800 view (bench_map_scene.h).
//
//   geofences: 2,000 labelled polygons of 20 to 200 points, all on screen (the home map's
//              geofences over a city), while the camera pans along a slow circle;
//   track:     one polyline of 86,400 points (a day of one-second positions) across the view,
//              while the camera pans along a circle and zooms in and out over three levels.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_shape_frames geofences|track [frames]

#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "bench_map_scene.h"
#include "map/map_polygon.h"
#include "map/map_polyline.h"
#include "map/map_view.h"

namespace {

constexpr double kZoom = 12.0;
const QGeoCoordinate kCentre(19.43, -99.13);

// A star-like outline of `points` points around a screen point, 15 to 90 px across.
QList<QGeoCoordinate> outline(MapView* view, QRandomGenerator& random) {
    const int points = 20 + int(random.bounded(181));
    const QPointF centre(random.bounded(1280.0), random.bounded(800.0));
    const double radius = 8 + random.bounded(37.0);
    QList<QGeoCoordinate> out;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        const double r = radius * (0.7 + 0.3 * random.generateDouble());
        out << view->screenToCoordinate(centre + QPointF(r * std::cos(a), r * std::sin(a)));
    }
    return out;
}

// A day of positions: a vehicle wandering across the view at about 10 m/s.
QList<QGeoCoordinate> day(MapView* view) {
    QRandomGenerator random(11);
    QList<QGeoCoordinate> out;
    QPointF at(200, 200);
    double heading = 0.3;
    for (int i = 0; i < 86'400; ++i) {
        heading += (random.generateDouble() - 0.5) * 0.05;
        at += QPointF(std::cos(heading), std::sin(heading)) * 0.12;
        if (at.x() < 50 || at.x() > 1230 || at.y() < 50 || at.y() > 750) heading += 0.05;
        out << view->screenToCoordinate(at);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("geofences");
    const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    if (mode != "geofences" && mode != "track") {
        std::fprintf(stderr, "usage: bench_shape_frames geofences|track [frames]\n");
        return 2;
    }

    QQuickWindow window;
    window.resize(1280, 800);
    window.setColor(QColor(0xe8, 0xe4, 0xd8));
    auto* view = new MapView(window.contentItem());
    view->setSize({1280, 800});
    view->moveTo(kCentre, kZoom);

    qsizetype vertices = 0;
    int shapes = 0;
    if (mode == "geofences") {
        QRandomGenerator random(5);
        for (; shapes < 2000; ++shapes) {
            auto* polygon = new MapPolygon(view);
            const auto points = outline(view, random);
            vertices += points.size();
            polygon->setCoordinates(points);
            // The home map's look.
            polygon->setProperty("color", QColor(63, 81, 181, 77));
            polygon->setProperty("borderColor", QColor(0x3f, 0x51, 0xb5));
            polygon->setProperty("borderWidth", 2.0);
            polygon->setProperty("label", QStringLiteral("Geocerca %1").arg(shapes + 1));
            QFont font;
            font.setBold(true);
            font.setPixelSize(14);
            polygon->setProperty("labelFont", font);
        }
    } else {
        auto* line = new MapPolyline(view);
        const auto points = day(view);
        vertices = points.size();
        shapes = 1;
        line->setCoordinates(points);
        line->setProperty("color", QColor(0x21, 0x96, 0xf3));
        line->setProperty("strokeWidth", 4.0);
    }

    std::unique_ptr<BenchTileServer> tileServer;
    TileLayer* tiles = nullptr;
    if (benchWithTiles()) {
        tileServer = std::make_unique<BenchTileServer>();
        tiles = withTiles(view, *tileServer);
    }
    window.show();
    if (tiles) waitForTiles(tiles);

    const QPointF middle(640, 400);
    const bool zooming = mode == "track";
    FrameLoop loop(window, frames, [&](int frame) {
        const double a = frame * 0.02;
        const QPointF step(6.0 * std::cos(a), 6.0 * std::sin(a));
        view->setCenter(view->screenToCoordinate(middle + step));
        if (zooming) view->setZoom(kZoom + 1.5 * std::sin(frame * 0.015));
    });
    loop.run();
    const QByteArray what = mode + " tiles=" + (tiles ? "fleetsim" : "none") +
                            " shapes=" + QByteArray::number(shapes) +
                            " points=" + QByteArray::number(vertices);
    loop.report(what.constData());
    delete view;
    return 0;
}
