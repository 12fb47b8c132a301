#include <QtQuickTest/quicktest.h>
#include <QBuffer>
#include <QHttpServer>
#include <QImage>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "map/map_view.h"
#include "map/tile_cache.h"
#include "map/tile_layer.h"
#include "map_scene.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

// The colour that encodes a tile: red the zoom, green the column, blue the row.
QColor colourOf(int z, int x, int y) {
    // Tile 3/2/5 becomes (60, 70, 160). At zoom 3 columns and rows end at 7, which gives 220; from
    // 9 on the value would leave the range of a colour channel.
    return QColor(z * 20, x * 30 + 10, y * 30 + 10);
}

// PNG loses nothing, so a single-coloured tile can be compared with its exact colour after
// drawing.
QByteArray png(const QColor& c) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The letter follows from the tile: column 4 and row 3 give 7 % 3 = 1, so "b".
const QString kSubdomains = QStringLiteral("abc");

// A tile server that answers every request with 500, or never answers at all. Counts the
// requests it has seen.
struct FailingServer {
    QTcpServer tcp;
    // Requests are still read and counted, but nothing is written back and the connection stays
    // open.
    bool silent = false;
    bool healthy = false;  // answers every tile with a picture after all
    int requests = 0;

    FailingServer() {
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* s = tcp.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A connection is kept for further requests, and one read can bring more than
                    // one of them. Each gets its own answer: two "GET /" in a read lead to two
                    // responses.
                    const int n = int(s->readAll().count("GET /"));
                    requests += n;
                    if (silent) return;
                    for (int i = 0; i < n; ++i) {
                        if (!healthy) {
                            // The zero length tells the client that the answer is complete
                            // although the connection stays open. Without it the client would wait
                            // for a body.
                            s->write(
                                "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
                            continue;
                        }
                        const QByteArray body = png(Qt::green);
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    }
                });
            }
        });
        tcp.listen(QHostAddress::LocalHost, 0);
    }
};

}  // namespace

// All tests share the one server and its two request lists. A test that provokes wrong requests
// has to clear the lists before it checks them.
class TestTileRendering : public QObject {
    Q_OBJECT
public:
    // Qt Test calls this before the application object exists. The graphics API has to be chosen
    // before the first window is made, and software rendering needs no GPU.
    static void initMain() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    QHttpServer server_;
    int port_ = 0;
    QStringList wrongRequests_;
    QStringList requests_;  // "subdomain/style" of every tile asked for

    // A tile layer without a disk cache asking `server`, on the scene's view at zoom 3, shown.
    static TileLayer* showLayerOn(MapScene& scene, const FailingServer& server) {
        auto* layer = new TileLayer(scene.view);
        layer->setCache(std::make_shared<TileCache>(QString()));
        layer->setUrlTemplate(
            QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.tcp.serverPort()));
        // The view is shown but not waited for; callers wait for the window to be exposed before
        // they look at the counts.
        scene.view->moveTo(QGeoCoordinate(0, 0), 3);
        scene.window.show();
        return layer;
    }

private slots:
    void initTestCase() {
        // The path is laid out like ESRI's: row before column; the subdomain and the style
        // are path parts, so that a wrong filling shows as a magenta tile.
        server_.route("/<arg>/<arg>/<arg>/<arg>/<arg>", [this](QString s, QString style, int z,
                                                               int row, int col) {
            // Every request is noted, right or wrong, so a test can also count how often the layer
            // asked.
            requests_ << s + "/" + style;
            const bool ok =
                style == QLatin1String("World_Imagery") && s == kSubdomains.at((col + row) % 3);
            if (!ok) wrongRequests_ << s + "/" + style;
            // A wrong request gets a 200 with a magenta picture, not an error, so it ends up on
            // screen instead of starting the layer's retries.
            return QHttpServerResponse(QByteArrayLiteral("image/png"),
                                       png(ok ? colourOf(z, col, row) : QColor(Qt::magenta)));
        });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port_ > 0);
    }

    void tilesLandWhereTheCameraPutsThem_data() {
        QTest::addColumn<double>("zoom");
        QTest::newRow("native zoom 3") << 3.0;
        // At 3.4 the layer still uses the tiles of zoom 3, drawn larger by 2^0.4, about 1.32. The
        // probes therefore count on z = 3 in both rows.
        QTest::newRow("fractional 3.4") << 3.4;
    }
    void tilesLandWhereTheCameraPutsThem() {
        QFETCH(double, zoom);
        MapScene scene({800, 600});
        auto& [scheduler, window, view] = scene;
        auto* layer = new TileLayer(view);
        layer->setCache(std::make_shared<TileCache>(QString()));
        layer->setOptions({QStringLiteral("World_Imagery"), {}});
        // {r} stands right behind {x}, and the route reads that part as a whole number. Any text
        // filled in for it would keep the route from matching.
        layer->setUrlTemplate(
            QStringLiteral("http://127.0.0.1:%1/{s}/{style}/{z}/{y}/{x}{r}").arg(port_));
        view->moveTo(QGeoCoordinate(20, -30), zoom);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both conditions are needed: before the first request nothing is pending either, and
        // after the first tile others may still be on their way.
        QTRY_VERIFY_WITH_TIMEOUT(layer->loadedTileCount() > 0 && layer->pendingTileCount() == 0,
                                 10000);
        scheduler.advance(200ms);  // past the fade-in
        const QImage frame = window.grabWindow();
        QVERIFY(!frame.isNull());
        QVERIFY2(wrongRequests_.isEmpty(), qPrintable(wrongRequests_.join(", ")));

        // Probe the middle of a few tiles that are on screen.
        const int z = 3, n = 8;
        int checked = 0;
        for (int ty = 0; ty < n; ++ty) {
            for (int tx = 0; tx < n; ++tx) {
                // World coordinates run from 0 to 1 over the whole map, so with 8 tiles a side the
                // middle of column 3 is 3.5 / 8 = 0.4375.
                const QPointF centre =
                    view->camera().worldToScreen(QPointF((tx + 0.5) / n, (ty + 0.5) / n));
                // Tiles whose middle is off screen or within 5 pixels of the edge are left out, as
                // there is no sure pixel to read.
                if (centre.x() < 5 || centre.y() < 5 || centre.x() > 795 || centre.y() > 595)
                    continue;
                // The camera works in logical pixels, the grabbed image in device pixels. At a
                // ratio of 2 the point (100, 50) is read at (200, 100).
                const QPoint px = (centre * frame.devicePixelRatio()).toPoint();
                const QColor got = frame.pixelColor(px);
                QCOMPARE(got.rgb(), colourOf(z, tx, ty).rgb());
                ++checked;
            }
        }
        // Guards against a pass without a check, should the camera put all the middles off screen.
        QVERIFY(checked >= 2);
    }

    void aChangeOfSourceRedrawsAtOnce() {
        MapScene scene({400, 300});
        auto& [scheduler, window, view] = scene;
        auto* layer = new TileLayer(view);
        layer->setCache(std::make_shared<TileCache>(QString()));
        layer->setUrlTemplate(
            QStringLiteral("http://127.0.0.1:%1/{s}/{style}/{z}/{y}/{x}").arg(port_));
        // The server knows only one style, so this one makes every tile magenta and the later
        // change visible.
        layer->setOptions({QStringLiteral("Other"), {}});
        view->moveTo(QGeoCoordinate(0, 0), 3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(layer->loadedTileCount() > 0 && layer->pendingTileCount() == 0,
                                 10000);
        scheduler.advance(200ms);
        QCOMPARE(window.grabWindow().pixelColor(200, 150).rgb(), QColor(Qt::magenta).rgb());
        // The first style filled this list. Cleared, it shows only what the layer asks for after
        // the change.
        wrongRequests_.clear();
        layer->setOptions({QStringLiteral("World_Imagery"), {}});
        // This holds only if the old tiles are dropped by the change itself. If they stayed, it
        // would be true at once and the frame below would still be magenta.
        QTRY_VERIFY_WITH_TIMEOUT(layer->loadedTileCount() > 0 && layer->pendingTileCount() == 0,
                                 10000);
        scheduler.advance(200ms);
        // No exact colour is expected, because the middle of the window is the point where tiles 3
        // and 4 meet in both directions. Anything but magenta will do.
        QVERIFY(window.grabWindow().pixelColor(200, 150).rgb() != QColor(Qt::magenta).rgb());
        QVERIFY(wrongRequests_.isEmpty());
    }
    // Virtual time only: the layer's waits run on the view's scheduler.
    void aFailedTileIsAskedForAgainWithBackOff_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("error status") << false;
        QTest::newRow("no answer within the time limit") << true;
    }
    void aFailedTileIsAskedForAgainWithBackOff() {
        QFETCH(bool, silent);
        FailingServer server;
        server.silent = silent;
        MapScene scene({256, 256});
        auto& [scheduler, window, view] = scene;
        TileLayer* layer = showLayerOn(scene, server);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Every tile on screen asked once: failed (an error) or waiting (no answer).
        QTRY_VERIFY_WITH_TIMEOUT(
            server.requests > 0 && layer->pendingTileCount() == (silent ? server.requests : 0),
            10000);
        // The number of tiles on screen, against which each later round is measured.
        const int tiles = server.requests;
        // Steps to one millisecond before the time limit, when every request must still be open,
        // and then onto it, when all are given up. Rows with an error status have failed already
        // and skip this.
        const auto giveUpIfSilent = [&] {
            if (!silent) return;
            scheduler.advance(std::chrono::milliseconds(TileLayer::kRequestTimeoutMs) - 1ms);
            QCOMPARE(layer->pendingTileCount(), tiles);
            scheduler.advance(1ms);
            QCOMPARE(layer->pendingTileCount(), 0);
        };
        giveUpIfSilent();
        int asked = tiles;
        // The wait doubles from one second up to 32 and then stops at 60 instead of 64; the second
        // 60 shows that it stays there.
        for (const auto delay : {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
            scheduler.advance(delay - 1ms);
            // The layer's outstanding polish has to run before the counts are read, or they could
            // show the state before the clock moved.
            QVERIFY(QQuickTest::qWaitForPolish(layer));
            QCOMPARE(layer->pendingTileCount(), 0);  // not yet
            scheduler.advance(1ms);
            QVERIFY(QQuickTest::qWaitForPolish(layer));
            QCOMPARE(layer->pendingTileCount(), tiles);  // asked again, every tile at once
            // With 4 tiles the server's total must be 8 after the first retry and 36 after the
            // eighth, so an extra or missing request shows in any round.
            asked += tiles;
            QTRY_COMPARE_WITH_TIMEOUT(server.requests, asked, 10000);
            // An error must have come back before the clock moves on, since the next wait follows
            // from it. Silent requests stay pending here and are ended by the time limit.
            QTRY_VERIFY_WITH_TIMEOUT(silent || layer->pendingTileCount() == 0, 10000);
            giveUpIfSilent();
        }
    }

    // The map's notice: on after the tiles failed twice in a row, off once a tile loads.
    void tilesThatKeepFailingAreSaidToFail() {
        FailingServer server;
        MapScene scene({256, 256});
        auto& [scheduler, window, view] = scene;
        TileLayer* layer = showLayerOn(scene, server);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(server.requests > 0 && layer->pendingTileCount() == 0, 10000);
        QVERIFY(!layer->failing());  // one failure may be a hiccup
        const int tiles = server.requests;
        // The first wait of the back-off. Each tile is asked for a second time, which doubles the
        // server's count.
        scheduler.advance(1s);
        QVERIFY(QQuickTest::qWaitForPolish(layer));
        QTRY_VERIFY_WITH_TIMEOUT(server.requests == 2 * tiles && layer->pendingTileCount() == 0,
                                 10000);
        QVERIFY(layer->failing());

        server.healthy = true;
        // The wait after a second failure in a row is two seconds, so a shorter step would send
        // nothing.
        scheduler.advance(2s);
        QVERIFY(QQuickTest::qWaitForPolish(layer));
        QTRY_VERIFY_WITH_TIMEOUT(layer->loadedTileCount() > 0, 10000);
        QVERIFY(!layer->failing());
    }

    void aProviderChangeRequestsTheNewTilesAtOnce() {
        MapScene scene({400, 300});
        auto& [scheduler, window, view] = scene;
        auto* layer = new TileLayer(view);
        layer->setCache(std::make_shared<TileCache>(QString()));
        // The first provider: a template of its own and no options.
        layer->setUrlTemplate(
            QStringLiteral("http://127.0.0.1:%1/{s}/Other/{z}/{y}/{x}").arg(port_));
        view->moveTo(QGeoCoordinate(0, 0), 3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(layer->loadedTileCount() > 0 && layer->pendingTileCount() == 0,
                                 10000);
        const int shown = layer->loadedTileCount();
        requests_.clear();
        wrongRequests_.clear();

        // The switch sets the new template and its options; the camera stays where it is and
        // no time passes.
        layer->setUrlTemplate(
            QStringLiteral("http://127.0.0.1:%1/{s}/{style}/{z}/{y}/{x}").arg(port_));
        // Two setters run in a row, but the tiles may be asked for only once. A request sent
        // between them would carry the new path with the old options and show up in both lists.
        layer->setOptions({QStringLiteral("World_Imagery"), {}});
        // Checked before the event loop runs, so the old tiles must be gone as soon as the setters
        // return.
        QCOMPARE(layer->loadedTileCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            layer->loadedTileCount() == shown && layer->pendingTileCount() == 0, 10000);
        QVERIFY2(wrongRequests_.isEmpty(), qPrintable(wrongRequests_.join(", ")));
        QCOMPARE(int(requests_.size()), shown);  // each tile of the view once, none of the old
        scheduler.advance(200ms);
        QVERIFY(window.grabWindow().pixelColor(200, 150).rgb() != QColor(Qt::magenta).rgb());
    }
};

VELMO_TEST_MAIN(TestTileRendering)
#include "tst_tile_rendering.moc"
