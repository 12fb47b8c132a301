#include <qcoro/qcorotask.h>
#include <QStandardPaths>
#include <QtTest>

#include "await.h"
#include "core/config/app_config.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "modules/maps/controller/base_map_controller.h"
#include "test_program.h"

namespace {

// Leaves TILE_SERVER_URL out of the map altogether, which is a different input from an empty
// value; the "unset" row depends on that.
AppConfig configWithToken(const QString& token) {
    return AppConfig({{QStringLiteral("MAPBOX_ACCESS_TOKEN"), token}});
}

const QString kLocalTemplate = QStringLiteral("http://127.0.0.1:8082/tiles/{z}/{x}/{y}.png");

// The token is there so that Mapbox stays in the list; without it the comparison with kFixedNames
// would fail whatever the URL.
AppConfig configWithTileServer(const QString& url) {
    return AppConfig({{QStringLiteral("MAPBOX_ACCESS_TOKEN"), QStringLiteral("pk.t")},
                      {QStringLiteral("TILE_SERVER_URL"), url}});
}

// Order matters: QStringList equality compares position by position, and the first entry is also
// the fallback when a stored choice can't be used.
const QStringList kFixedNames{"OpenStreetMap", "CartoDB", "Mapbox", "OpenTopoMap", "ESRI (ArcGIS)"};

}  // namespace

// Provider choice and its restore, over the real Secret Service of the test session.
class TestBaseMapController : public QObject {
    Q_OBJECT

    int run_ = 0;
    // Replaced in init() and handed to each controller as a shared pointer, so the test can seed
    // and read the very storage the controller works on.
    std::shared_ptr<StorageService> storage_;

    // The spy is attached before start() so the signal can't be missed. If a provider is already
    // selected when start() returns, there is nothing to wait for, and waiting would cost the full
    // ten seconds. A wait that times out isn't reported here: the controller comes back with no
    // selected map, and it is the caller's checks that fail.
    std::unique_ptr<BaseMapController> started(const AppConfig& config = configWithToken("pk.t")) {
        auto c = std::make_unique<BaseMapController>(storage_, config);
        QSignalSpy done(c.get(), &BaseMapController::initialized);
        c->start();
        if (!c->selectedMap()) done.wait(10000);
        return c;
    }
    // Tells a key that was never written (nullopt) from one holding an empty string; several cases
    // check that nothing was written at all.
    std::optional<QString> stored(const QString& key) { return await(storage_->read(key)); }

private slots:
    // Qt Test runs this before every test function and every data row. The process id keeps
    // parallel runs apart and the counter keeps cases apart: the third case of process 4711 uses
    // "velmo-test-map-4711-3".
    void init() {
        // A keychain item of its own per case: nothing stored.
        storage_ = std::make_shared<StorageService>(
            std::make_shared<SecureStore>(QStringLiteral("velmo-test-map-%1-%2")
                                              .arg(QCoreApplication::applicationPid())
                                              .arg(++run_)));
    }
    // Runs after failed cases too, so entries don't pile up in the session's keychain under names
    // no later case would reuse.
    void cleanup() { await(storage_->deleteAll()); }

    void firstStartSelectsOpenStreetMapWithoutStyles() {
        auto c = started();
        // Must come first: it stops the case here if the start timed out, before the checks that
        // rely on a selection.
        QVERIFY(c->selectedMap());
        QCOMPARE(c->selectedProviderName(), QStringLiteral("OpenStreetMap"));
        QVERIFY(c->currentStyles().isEmpty());
        QCOMPARE(c->currentStyleIndex(), -1);
        QCOMPARE(c->providerNames(), (QStringList{"OpenStreetMap", "CartoDB", "Mapbox",
                                                  "OpenTopoMap", "ESRI (ArcGIS)"}));
        // The user's own cache directory, not the shared temporary one.
        QCOMPARE(QFileInfo(c->cachePath()).fileName(), QStringLiteral("velmo"));
        // absolutePath() is the parent directory, so this rejects a "velmo" folder placed directly
        // under the temporary location, which the name check above would accept.
        QVERIFY(QFileInfo(c->cachePath()).absolutePath() !=
                QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    }

    void storedChoiceIsRestored_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("styleOption");  // empty: none
        QTest::addColumn<QString>("styleName");    // empty: none
        QTest::newRow("Mapbox streets") << "Mapbox"
                                        << "streets-v12"
                                        << "Mapbox"
                                        << "streets-v12"
                                        << "Streets";
        QTest::newRow("style of a provider without styles") << "OpenStreetMap"
                                                            << "dark_all"
                                                            << "OpenStreetMap"
                                                            << ""
                                                            << "";
        // Google Maps enters the list only through updateMapsList(), which hasn't run at restore
        // time, so the stored name matches nothing and the first provider is used.
        QTest::newRow("Google before the list has it") << "Google Maps"
                                                       << "s"
                                                       << "OpenStreetMap"
                                                       << ""
                                                       << "";
        QTest::newRow("unknown provider") << "Bing"
                                          << ""
                                          << "OpenStreetMap"
                                          << ""
                                          << "";
        // The two keys are judged separately: the provider is kept, and the style it doesn't know
        // gives way to its first one, Voyager at index 0.
        QTest::newRow("style of another provider is not taken") << "CartoDB"
                                                                << "streets-v12"
                                                                << "CartoDB"
                                                                << "rastertiles/voyager"
                                                                << "Voyager";
        QTest::newRow("ESRI with a stored style") << "ESRI (ArcGIS)"
                                                  << "World_Topo_Map"
                                                  << "ESRI (ArcGIS)"
                                                  << "World_Topo_Map"
                                                  << "Topographic";
    }
    void storedChoiceIsRestored() {
        QFETCH(QString, provider);
        QFETCH(QString, style);
        QFETCH(QString, selected);
        QFETCH(QString, styleOption);
        QFETCH(QString, styleName);
        await(storage_->write(BaseMapController::kProviderKey, provider));
        // An empty column leaves the key absent instead of storing an empty string.
        if (!style.isEmpty()) await(storage_->write(BaseMapController::kStyleKey, style));
        auto c = started();
        QCOMPARE(c->selectedProviderName(), selected);
        // A missing option and an empty one both read as "", which is how the rows express "none".
        QCOMPARE(c->selectedMap()->option("style").value_or(QString()), styleOption);
        QCOMPARE(c->getMapStyle() ? c->getMapStyle()->name : QString(), styleName);
        // Restoring never writes.
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>(provider));
    }

    void googleIsAppendedOnceForGoogleRoadUsersOnly() {
        auto c = started();
        QSignalSpy changed(c.get(), &BaseMapController::providersChanged);
        for (int i = 0; i < 3; ++i) c->updateMapsList(std::optional<QString>("googleRoad"));
        QCOMPARE(c->providerNames().last(), QStringLiteral("Google Maps"));
        QCOMPARE(c->providerNames().count(QStringLiteral("Google Maps")), 1);
        // Three calls, one signal: repeated calls that leave the list as it was stay silent.
        QCOMPARE(changed.count(), 1);

        auto other = started();
        other->updateMapsList(std::optional<QString>("osm"));
        other->updateMapsList(std::nullopt);
        QVERIFY(!other->providerNames().contains(QStringLiteral("Google Maps")));
    }

    // Style choice isn't remembered per provider within a session. Coming back to CartoDB shows
    // Voyager, yet the stored style remains "dark_all", since choosing a provider by name doesn't
    // rewrite the style key.
    void theTableStyleComesBackWithTheProvider() {
        auto c = started();
        c->selectMapProviderByName("CartoDB");
        c->selectStyleAt(1);  // Dark Matter
        QCOMPARE(c->tileOptions().style, QStringLiteral("dark_all"));
        c->selectMapProviderByName("OpenStreetMap");
        c->selectMapProviderByName("CartoDB");
        QCOMPARE(c->getMapStyle()->name, QStringLiteral("Voyager"));
        QCOMPARE(c->currentStyleIndex(), 0);
        QCOMPARE(stored(BaseMapController::kStyleKey), std::optional<QString>("dark_all"));
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>("CartoDB"));
    }

    void mapboxIsLeftOutWithoutAToken() {
        await(storage_->write(BaseMapController::kProviderKey, "Mapbox"));
        // A token of blanks counts as no token, so the stored "Mapbox" finds no entry and the
        // first provider is taken.
        auto c = started(configWithToken("  "));
        QVERIFY(!c->providerNames().contains(QStringLiteral("Mapbox")));
        QCOMPARE(c->selectedProviderName(), QStringLiteral("OpenStreetMap"));
    }

    void theTokenIsInTheMapboxOptionsOnly() {
        auto c = started(configWithToken("pk.secret"));
        c->selectMapProviderByName("Mapbox");
        QCOMPARE(c->tileOptions().accessToken, QStringLiteral("pk.secret"));
        QVERIFY(!stored(BaseMapController::kProviderKey)->contains("pk."));
        // Choosing a provider stores its name only; the style key stays unwritten until a style is
        // picked.
        QCOMPARE(stored(BaseMapController::kStyleKey), std::optional<QString>());
        c->selectMapProviderByName("CartoDB");
        // The second member is the access token: comparing the whole struct proves it was dropped
        // on leaving Mapbox.
        QCOMPARE(c->tileOptions(), (TileOptions{QStringLiteral("rastertiles/voyager"), QString()}));
    }

    // Empty and blank values behave like a missing key and stay silent. A value that is filled in
    // but unusable (a placeholder missing, a scheme other than http or https, no host) adds no
    // entry and logs a warning.
    void tileServerKeyAddsTheLocalEntry_data() {
        QTest::addColumn<bool>("present");  // the key is in the file at all
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("warned");
        QTest::newRow("unset") << false << "" << false << false;
        QTest::newRow("empty") << true << "" << false << false;
        QTest::newRow("blank") << true << "   " << false << false;
        QTest::newRow("http") << true << kLocalTemplate << true << false;
        QTest::newRow("https with a query")
            << true << "https://tiles.example.test/base/{z}/{x}/{y}.png?k=1" << true << false;
        QTest::newRow("no {y}") << true << "http://127.0.0.1:8082/tiles/{z}/{x}.png" << false
                                << true;
        QTest::newRow("ftp") << true << "ftp://127.0.0.1/tiles/{z}/{x}/{y}.png" << false << true;
        QTest::newRow("no scheme")
            << true << "127.0.0.1:8082/tiles/{z}/{x}/{y}.png" << false << true;
        QTest::newRow("no host") << true << "http:///tiles/{z}/{x}/{y}.png" << false << true;
    }
    void tileServerKeyAddsTheLocalEntry() {
        QFETCH(bool, present);
        QFETCH(QString, value);
        QFETCH(bool, added);
        QFETCH(bool, warned);
        const QRegularExpression warning(QStringLiteral("^TILE_SERVER_URL "));
        // Has to be registered before the controller is built. Qt Test also fails the case if the
        // expected message never arrives, so this checks that the warning is really given.
        if (warned) QTest::ignoreMessage(QtWarningMsg, warning);
        QTest::failOnWarning(warning);  // beyond the one expected
        auto c = started(present ? configWithTileServer(value) : configWithToken("pk.t"));
        const QStringList expected =
            added ? kFixedNames + QStringList{QStringLiteral("Servidor local")} : kFixedNames;
        QCOMPARE(c->providerNames(), expected);
        // Nothing stored yet: the .env's own tile server is where the map starts.
        QCOMPARE(c->selectedProviderName(),
                 added ? QStringLiteral("Servidor local") : QStringLiteral("OpenStreetMap"));
        if (!added) return;
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>());
        // Moves away first, so that picking the local entry is a real change; until then its
        // selection was only a default and nothing was stored.
        c->selectMapProviderByName("OpenStreetMap");
        c->selectMapProviderByName("Servidor local");
        QCOMPARE(c->urlTemplate(), value.trimmed());
        QCOMPARE(c->currentStyleNames(), QStringList{"Predeterminado"});
        // The local entry has one style, hence index 0 and not the -1 of a provider without
        // styles.
        QCOMPARE(c->currentStyleIndex(), 0);
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>("Servidor local"));
    }

    // Google is inserted before the local entry, not appended after it, and the second call adds
    // nothing.
    void theLocalEntryStaysLastWhenGoogleIsAdded() {
        auto c = started(configWithTileServer(kLocalTemplate));
        c->updateMapsList(std::optional<QString>("googleRoad"));
        c->updateMapsList(std::optional<QString>("googleRoad"));
        const QStringList expected = kFixedNames + QStringList{"Google Maps", "Servidor local"};
        QCOMPARE(c->providerNames(), expected);
    }

    void aStoredLocalChoiceIsRestored_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("selected");
        QTest::newRow("server configured") << kLocalTemplate << "Servidor local";
        QTest::newRow("server no longer configured") << ""
                                                     << "OpenStreetMap";
    }
    void aStoredLocalChoiceIsRestored() {
        QFETCH(QString, url);
        QFETCH(QString, selected);
        await(storage_->write(BaseMapController::kProviderKey, "Servidor local"));
        await(storage_->write(BaseMapController::kStyleKey, "default"));
        auto c = started(configWithTileServer(url));
        QCOMPARE(c->selectedProviderName(), selected);
        // Compares two booleans: the local template must be in use exactly when the local entry is
        // the one selected.
        QCOMPARE(c->urlTemplate() == kLocalTemplate, selected == "Servidor local");
        // Falling back doesn't overwrite the stored name, so the choice is still there if the
        // server is configured again.
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>("Servidor local"));
    }

    // In the dark scheme a map shows its provider's dark style in place of a street style, or
    // dimmed tiles when there is none; imagery stays as chosen, and nothing is stored.
    void theDarkSchemeShowsADarkMap_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("styleIndex");  // -1: the provider's default
        QTest::addColumn<QString>("darkStyle");
        QTest::addColumn<bool>("dim");
        QTest::newRow("CartoDB Voyager") << "CartoDB" << -1 << "dark_all" << false;
        QTest::newRow("CartoDB Dark Matter") << "CartoDB" << 1 << "dark_all" << false;
        QTest::newRow("Mapbox streets") << "Mapbox" << 1 << "navigation-night-v1" << false;
        QTest::newRow("Mapbox satellite") << "Mapbox" << 2 << "satellite-v9" << false;
        QTest::newRow("ESRI imagery") << "ESRI (ArcGIS)" << -1 << "World_Imagery" << false;
        QTest::newRow("ESRI streets")
            << "ESRI (ArcGIS)" << 0 << "Canvas/World_Dark_Gray_Base" << false;
        QTest::newRow("OpenStreetMap") << "OpenStreetMap" << -1 << "" << true;
        QTest::newRow("OpenTopoMap") << "OpenTopoMap" << -1 << "" << true;
        QTest::newRow("local server with styles") << "Servidor local" << -1 << "dark" << false;
    }
    void theDarkSchemeShowsADarkMap() {
        QFETCH(QString, provider);
        QFETCH(int, styleIndex);
        QFETCH(QString, darkStyle);
        QFETCH(bool, dim);
        auto c = started(configWithTileServer("http://127.0.0.1:9/tiles/{style}/{z}/{x}/{y}.png"));
        c->selectMapProviderByName(provider);
        if (styleIndex >= 0) c->selectStyleAt(styleIndex);
        const TileOptions light = c->tileOptions();
        const int chosenIndex = c->currentStyleIndex();
        const auto storedStyle = stored(BaseMapController::kStyleKey);
        QVERIFY(!c->dimTiles());
        QSignalSpy changed(c.get(), &BaseMapController::tileLookChanged);
        c->setDarkScheme(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c->tileOptions().style, darkStyle);
        QCOMPARE(c->tileOptions().accessToken, light.accessToken);
        QCOMPARE(c->dimTiles(), dim);
        // The choice itself is the user's: the drop-down and the store keep it.
        QCOMPARE(c->currentStyleIndex(), chosenIndex);
        QCOMPARE(stored(BaseMapController::kStyleKey), storedStyle);
        c->setDarkScheme(false);
        QCOMPARE(c->tileOptions(), light);
        QVERIFY(!c->dimTiles());
    }

    // A local tile server whose template has no {style} has no dark style: its tiles dim.
    void aLocalServerWithoutStylesIsDimmed() {
        auto c = started(configWithTileServer("http://127.0.0.1:9/tiles/{z}/{x}/{y}.png"));
        c->selectMapProviderByName("Servidor local");
        c->setDarkScheme(true);
        QVERIFY(c->dimTiles());
        QCOMPARE(c->tileOptions().style, QStringLiteral("default"));
    }

    // Signing out is represented by emptying the storage. The first controller still lives; only
    // the one started afterwards sees the empty storage and goes back to the first provider.
    void afterSignOutTheFirstProviderIsUsed() {
        auto c = started();
        c->selectMapProviderByName("OpenTopoMap");
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>("OpenTopoMap"));
        await(storage_->deleteAll());
        auto next = started();
        QCOMPARE(next->selectedProviderName(), QStringLiteral("OpenStreetMap"));
    }
};

VELMO_TEST_GUILESS_MAIN(TestBaseMapController)
#include "tst_base_map_controller.moc"
