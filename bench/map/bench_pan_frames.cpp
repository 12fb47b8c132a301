// Frame time while panning over clustered markers, drawn by the software renderer.
//
// A 1280 x 800 MapView with a MarkerLayer over 10,000 random points (the region of
// bench_points.h), small QML delegates for markers and clusters. After every frame on screen
// the camera moves by a few pixels; the frame time is from that move to the next frameSwapped
// (layout of the markers, scene-graph sync, software rendering). Prints p50 and p99.
// Clusters are drawn as the application draws them, an Image of "image://cluster/" (one
// picture per count and colour); "shapes" as the fourth argument draws each one as a
// Rectangle with a Text instead, the way they were drawn before, for comparison.
//
// fleetsim's tiles are under the markers (bench_map_scene.h; VELMO_BENCH_NO_TILES=1 leaves them
// out); the frames start once the first view's tiles are all there.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_pan_frames [frames] [markers] [zoom] [images|shapes]

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_map_scene.h"
#include "bench_points.h"
#include "map/map_view.h"
#include "map/marker_layer.h"
#include "ui/cluster_image_provider.h"

namespace {

enum Role { CoordinateRole = Qt::UserRole + 1, KeyRole };

class PointModel : public QAbstractListModel {
public:
    explicit PointModel(int n) : points_(benchPoints(n)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(points_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& p = points_[std::size_t(index.row())];
        if (role == CoordinateRole) return QVariant::fromValue(QGeoCoordinate(p.lat, p.lon));
        if (role == KeyRole) return index.row();
        return {};
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{CoordinateRole, "coordinate"}, {KeyRole, "key"}};
    }

private:
    std::vector<BenchPoint> points_;
};

QQmlComponent* component(QQmlEngine& engine, const char* qml) {
    auto* c = new QQmlComponent(&engine);
    c->setData(QByteArray("import QtQuick\n") + qml, QUrl(QStringLiteral("bench:delegate.qml")));
    if (c->isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(c->errorString()));
        std::exit(1);
    }
    return c;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Draw as soon as a frame is asked for, not on the idle timer of platforms without vsync.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const int markers = argc > 2 ? std::atoi(argv[2]) : 10'000;
    const double zoom = argc > 3 ? std::atof(argv[3]) : 7.0;
    const bool shapes = argc > 4 && qstrcmp(argv[4], "shapes") == 0;
    const int warmUp = 30;

    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("cluster"), new ClusterImageProvider);
    PointModel model(markers);
    QQuickWindow window;
    window.resize(1280, 800);
    window.setColor(QColor(0xe8, 0xe4, 0xd8));
    auto* view = new MapView(window.contentItem());
    view->setSize({1280, 800});
    auto* layer = new MarkerLayer(view);
    QQmlEngine::setContextForObject(layer, engine.rootContext());  // where delegates are made
    layer->setSize({1280, 800});
    layer->setProperty("markerWidth", 22);
    layer->setProperty("markerHeight", 22);
    layer->setProperty(
        "delegate", QVariant::fromValue(
                        component(engine,
                                  "Rectangle { width: 22; height: 22; radius: 11; "
                                  "color: '#1e88e5'; border.color: 'white'; border.width: 2 }")));
    layer->setProperty(
        "clusterDelegate",
        QVariant::fromValue(
            shapes ? component(engine,
                               "Rectangle { required property QtObject cluster; "
                               "width: 30; height: 30; radius: 15; "
                               "color: '#e53935'; border.color: 'white'; border.width: 2;"
                               "Text { anchors.centerIn: parent; color: 'white'; "
                               "font.pixelSize: 11; text: cluster.count } }")
                   : component(engine,
                               "Image { required property QtObject cluster; "
                               "width: 30; height: 30; cache: true; "
                               "sourceSize: Qt.size(30, 30); "
                               "source: 'image://cluster/' + cluster.count + '/#e53935' }")));
    layer->setModel(&model);
    view->moveTo(QGeoCoordinate(kViewLat, kViewLon), zoom);
    std::unique_ptr<BenchTileServer> tileServer;
    TileLayer* tiles = nullptr;
    if (benchWithTiles()) {
        tileServer = std::make_unique<BenchTileServer>();
        tiles = withTiles(view, *tileServer);
    }
    window.show();
    if (tiles) waitForTiles(tiles);

    // Pans along a slow circle so that markers and clusters keep entering and leaving.
    QElapsedTimer clock;
    std::vector<double> times, polish, sync, render;
    times.reserve(std::size_t(frames));
    double syncAt = 0, renderAt = 0, renderedAt = 0;
    const auto since = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    int frame = 0;
    int maxMarkers = 0, maxClusters = 0;
    const QPointF middle(640, 400);
    const auto pan = [&] {
        const double a = frame * 0.02;
        const QPointF step(6.0 * std::cos(a), 6.0 * std::sin(a));
        view->setCenter(view->screenToCoordinate(middle + step));
        clock.start();
    };
    // Where the time goes: layout (polish), scene-graph sync, drawing and the swap.
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &app, [&] { syncAt = since(); },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::beforeRendering, &app, [&] { renderAt = since(); },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::afterRendering, &app, [&] { renderedAt = since(); },
        Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
        const double ms = since();
        if (frame >= warmUp) {
            times.push_back(ms);
            polish.push_back(syncAt);
            sync.push_back(renderAt - syncAt);
            render.push_back(renderedAt - renderAt);
        }
        maxMarkers = std::max(maxMarkers, layer->markerItemCount());
        maxClusters = std::max(maxClusters, layer->clusterItemCount());
        if (++frame >= frames + warmUp) {
            QTimer::singleShot(0, &app, &QGuiApplication::quit);
            return;
        }
        // After this frame has been delivered, not inside it.
        QTimer::singleShot(0, &app, pan);
    });
    pan();  // the first move starts the frames
    app.exec();

    if (times.empty()) return 1;
    double sum = 0;
    for (double t : times) sum += t;
    std::printf(
        "pan tiles=%s clusters_as=%s frames=%zu markers=%d zoom=%.1f p50_ms=%.2f p99_ms=%.2f "
        "mean_ms=%.2f "
        "max_ms=%.2f on_screen_markers<=%d clusters<=%d delegates_created=%d\n"
        "pan p50 of the parts: layout_ms=%.2f sync_ms=%.2f draw_ms=%.2f\n",
        tiles ? "fleetsim" : "none", shapes ? "shapes" : "images", times.size(), markers, zoom,
        percentile(times, 0.5), percentile(times, 0.99), sum / double(times.size()),
        percentile(times, 1.0), maxMarkers, maxClusters, layer->markerCreations(),
        percentile(polish, 0.5), percentile(sync, 0.5), percentile(render, 0.5));
    // The delegates go while their engine is still there.
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
