// The server's own map settings end to end against fleetsim: with no position yet (the
// positions' replies are held back), the home map opens where `GET /api/server` says, and its
// `mapUrl` is offered and chosen as "Mapa del servidor" in the home screen's map panel. A server
// that gives none of them, or an unusable one, leaves the default view and providers. Virtual
// time, real screens offscreen, real network, keyring and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QGeoCoordinate>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "map/map_view.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/maps/controller/base_map_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
const QString kServerMap = QStringLiteral("Mapa del servidor");
// A loopback tile server where nothing listens: the tiles fail at once, nothing leaves the host.
const char* const kServerTiles = "http://127.0.0.1:1/servidor/{z}/{x}/{y}.png";
QByteArray text(const Json& settings) {
    return QByteArray::fromStdString(settings.dump());
}
}  // namespace

class TestServerMapE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;

    QQuickItem* root() { return h_->window->contentItem(); }
    MapView* map() { return qobject_cast<MapView*>(findVisibleItem(root(), "homeMap")); }
    std::shared_ptr<BaseMapController> maps() { return h_->container.find<BaseMapController>(); }

    // fleetsim with these server settings; sign-in on the real screens, with every position
    // reply held back for longer than the case lasts, so the home map has nothing to show.
    void signInTo(const Json& settings) {
        server_ = std::make_unique<FleetsimProcess>(QStringList{
            "--devices", "6", "--rate", "0", "--tick-ms", "60000", "--no-socket-snapshot"});
        server_->setServerSettings(settings);
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        TestHttpClient control(server_->baseUrl());
        QCOMPARE(
            control.sendJson("POST", "/fleetsim/delay", {{"ms", 60000}, {"path", "/api/positions"}})
                .status,
            204);
        static int run = 0;
        h_ = std::make_unique<SessionHarness>(server_->baseUrl().toString(QUrl::StripTrailingSlash),
                                              QStringLiteral("velmo-server-map-%1-%2")
                                                  .arg(QCoreApplication::applicationPid())
                                                  .arg(++run),
                                              true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->signIn(server_->account().email, server_->account().password);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(map() && map()->isReady(), 10000);
        h_->advance(5ms);
        h_->frame();
        QVERIFY(h_->container.find<DevicesController>()->positions().empty());
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
    }

    void cleanup() {
        if (h_) {
            if (h_->container.isRegistered<DevicesController>())
                h_->container.find<DevicesController>()->stopPositionLoad();
            await(h_->store->deleteAll());
        }
        h_.reset();
        server_.reset();
    }

    void theHomeMapOpensWhereTheServerSays_data() {
        QTest::addColumn<QByteArray>("settings");  // JSON
        QTest::addColumn<bool>("placed");          // the map opens at 40.4168, -3.7038, zoom 11
        QTest::addColumn<bool>("offered");         // "Mapa del servidor" is offered
        QTest::addColumn<bool>(
            "refused");  // a mapUrl that is no tile template: said on the console
        const Json centre = {{"latitude", 40.4168}, {"longitude", -3.7038}, {"zoom", 11}};
        Json both = centre;
        both["mapUrl"] = kServerTiles;
        QTest::newRow("centre and map") << text(both) << true << true << false;
        QTest::newRow("centre only") << text(centre) << true << false << false;
        QTest::newRow("map only") << text({{"mapUrl", kServerTiles}}) << false << true << false;
        QTest::newRow("nothing") << text(Json::object()) << false << false << false;
        // A zoom of 0 is no place; a map without {x} or of another scheme is no map.
        QTest::newRow("no zoom, no {x}") << text({{"latitude", 40.4168},
                                                  {"longitude", -3.7038},
                                                  {"zoom", 0},
                                                  {"mapUrl", "http://127.0.0.1:1/{z}/{y}.png"}})
                                         << false << false << true;
        QTest::newRow("not http") << text({{"mapUrl", "ftp://127.0.0.1/{z}/{x}/{y}.png"}}) << false
                                  << false << true;
        QTest::newRow("not a url")
            << text({{"mapUrl", "mapa {z} {x} {y}"}}) << false << false << true;
        QTest::newRow("blank") << text({{"mapUrl", "  "}}) << false << false << false;
    }
    void theHomeMapOpensWhereTheServerSays() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, placed);
        QFETCH(bool, offered);
        QFETCH(bool, refused);
        if (refused)
            QTest::ignoreMessage(QtWarningMsg,
                                 "mapUrl del servidor no es una URL http(s) con {z}, "
                                 "{x} y {y}; se ignora");
        signInTo(Json::parse(settings.toStdString()));
        if (QTest::currentTestFailed()) return;

        MapView* view = map();
        const auto defaultCentre = view->property("defaultCenter").value<QGeoCoordinate>();
        const double defaultZoom = view->property("defaultZoom").toDouble();
        const QGeoCoordinate expected = placed ? QGeoCoordinate(40.4168, -3.7038) : defaultCentre;
        QVERIFY2(view->center().distanceTo(expected) < 1, qPrintable(view->center().toString()));
        QCOMPARE(view->zoom(), placed ? 11.0 : defaultZoom);

        // The map panel lists the providers; the server's comes before the local tile server.
        // (The button slides in: it is clicked where it is until the panel takes its place.)
        QQuickItem* box = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            if ((box = findVisibleItem(root(), "mapProviderBox"))) return true;
            if (QQuickItem* button = findVisibleItem(root(), "mapsButton"))
                QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(button));
            return false;
        }));
        const QStringList names = box->property("model").toStringList();
        QCOMPARE(names, maps()->providerNames());
        QCOMPARE(names.contains(kServerMap), offered);
        QVERIFY(names.contains(QStringLiteral("OpenStreetMap")));
        QCOMPARE(names.last(), QStringLiteral("Servidor local"));
        // The local tile server stays chosen: the server's map is offered, never imposed.
        QCOMPARE(maps()->selectedProviderName(), names.last());
        if (!offered) return;
        QCOMPARE(names.indexOf(kServerMap), names.size() - 2);

        // Chosen by keyboard, its tiles come from the server's template.
        box->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasActiveFocus());
        QTest::keyClick(h_->window.get(), Qt::Key_Up);
        QTRY_COMPARE(maps()->selectedProviderName(), kServerMap);
        QCOMPARE(maps()->urlTemplate(), QString::fromLatin1(kServerTiles));
        QCOMPARE(box->property("currentText").toString(), kServerMap);
    }
};

VELMO_TEST_MAIN(TestServerMapE2e)
#include "tst_server_map_e2e.moc"
