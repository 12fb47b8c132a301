#pragma once

// What the map's frame benchmarks share: fleetsim's tiles under the view, and the frame clock.
//
// BenchTileServer runs tools/fleetsim on a free port for the length of the program and gives
// the template of its tiles (GET /tiles/{z}/{x}/{y}.png). withTiles() puts a TileLayer with
// a cache in memory under a view and waits until the tiles of the first camera are on screen;
// VELMO_BENCH_NO_TILES=1 leaves them out, for comparison.
//
// FrameLoop moves the camera after every frame on screen and records the time from the move
// to the next frameSwapped (layout, scene-graph sync, software rendering), split into its
// parts; report() prints p50 and p99.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "map/map_view.h"
#include "map/tile_cache.h"
#include "map/tile_layer.h"

class BenchTileServer {
public:
    BenchTileServer() {
        process_.setProgram(QStringLiteral(VELMO_FLEETSIM_PATH));
        // A throw-away account with a random password: the benchmark only reads tiles.
        const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
        process_.setArguments({"--port", "0", "--devices", "1", "--account",
                               "bench@velmo.test:" + password, "--no-control"});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        QElapsedTimer waited;
        waited.start();
        const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        QByteArray out;
        while (waited.elapsed() < 20000 && url_.isEmpty()) {
            process_.waitForReadyRead(200);
            out += process_.readAll();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) url_ = m.captured(1) + QStringLiteral("/tiles/{z}/{x}/{y}.png");
        }
        if (url_.isEmpty()) {
            std::fprintf(stderr, "fleetsim did not start: %s\n", out.constData());
            std::exit(1);
        }
    }
    ~BenchTileServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString urlTemplate() const { return url_; }

private:
    QProcess process_;
    QString url_;
};

inline bool benchWithTiles() {
    return qEnvironmentVariableIntValue("VELMO_BENCH_NO_TILES") == 0;
}

// The tile layer under everything else of the view, once its first tiles are all there.
inline TileLayer* withTiles(MapView* view, const BenchTileServer& server) {
    auto* layer = new TileLayer(view);
    layer->setZ(-1);
    layer->setCache(std::make_shared<TileCache>(QString()));
    layer->setUrlTemplate(server.urlTemplate());
    layer->setProperty("fadeDuration", 0);
    return layer;
}

inline void waitForTiles(TileLayer* layer) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 &&
           (layer->loadedTileCount() == 0 || layer->pendingTileCount() > 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::fprintf(stderr, "tiles on screen: %d\n", layer->loadedTileCount());
}

inline double benchPercentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

class FrameLoop {
public:
    // `move` changes the camera for frame number `frame`.
    FrameLoop(QQuickWindow& window, int frames, std::function<void(int frame)> move)
        : window_(window), frames_(frames), move_(std::move(move)) {}

    void run() {
        const auto since = [this] { return double(clock_.nsecsElapsed()) / 1e6; };
        QObject::connect(
            &window_, &QQuickWindow::beforeSynchronizing, &window_,
            [this, since] { syncAt_ = since(); }, Qt::DirectConnection);
        QObject::connect(
            &window_, &QQuickWindow::beforeRendering, &window_,
            [this, since] { renderAt_ = since(); }, Qt::DirectConnection);
        QObject::connect(
            &window_, &QQuickWindow::afterRendering, &window_,
            [this, since] { renderedAt_ = since(); }, Qt::DirectConnection);
        QEventLoop loop;
        QObject::connect(&window_, &QQuickWindow::frameSwapped, &loop, [&, since] {
            const double ms = since();
            if (frame_ >= kWarmUp) {
                times.push_back(ms);
                layout.push_back(syncAt_);
                sync.push_back(renderAt_ - syncAt_);
                draw.push_back(renderedAt_ - renderAt_);
            }
            if (++frame_ >= frames_ + kWarmUp) {
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
                return;
            }
            // After this frame has been delivered, not inside it.
            QTimer::singleShot(0, &loop, [this] {
                move_(frame_);
                clock_.start();
            });
        });
        move_(0);
        clock_.start();
        window_.requestUpdate();
        loop.exec();
    }

    void report(const char* what) const {
        std::printf(
            "%s frames=%zu p50_ms=%.2f p99_ms=%.2f max_ms=%.2f\n"
            "%s p50 of the parts: layout_ms=%.2f sync_ms=%.2f draw_ms=%.2f\n",
            what, times.size(), benchPercentile(times, 0.5), benchPercentile(times, 0.99),
            benchPercentile(times, 1.0), what, benchPercentile(layout, 0.5),
            benchPercentile(sync, 0.5), benchPercentile(draw, 0.5));
    }

    std::vector<double> times, layout, sync, draw;

private:
    static constexpr int kWarmUp = 30;
    QQuickWindow& window_;
    int frames_;
    std::function<void(int)> move_;
    QElapsedTimer clock_;
    int frame_ = 0;
    double syncAt_ = 0, renderAt_ = 0, renderedAt_ = 0;
};
