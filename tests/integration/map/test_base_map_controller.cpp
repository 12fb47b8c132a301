/*
 * Checks which provider and style the base map controller selects at start, what it keeps in
 * storage after a choice, and when Google Maps and Mapbox are in its list. Each case gets empty
 * storage from init(), may write keys into it, and then calls started() for a controller over that
 * storage. A second controller in the same case therefore sees what the first one stored, and
 * stored() reads the keys back.
 */
#include <qcoro/qcorotask.h>
#include <QtTest>

#include "core/config/app_config.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "modules/maps/controller/base_map_controller.h"

namespace {

// Runs an event loop until the task is done, so that a case can use the coroutine calls of the
// storage in plain sequence.
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

AppConfig configWithToken(const QString& token) {
    return AppConfig({{QStringLiteral("MAPBOX_ACCESS_TOKEN"), token}});
}

}  // namespace

// Provider choice and its restore, over the real Secret Service of the test session.
class TestBaseMapController : public QObject {
    Q_OBJECT

    int run_ = 0;
    std::shared_ptr<StorageService> storage_;

    std::unique_ptr<BaseMapController> started(const AppConfig& config = configWithToken("pk.t")) {
        auto c = std::make_unique<BaseMapController>(storage_, config);
        // The spy is attached before start(), or a signal sent during start() would be missed.
        QSignalSpy done(c.get(), &BaseMapController::initialized);
        c->start();
        // With a map already selected the signal may have come and gone, and waiting for another
        // would cost the full ten seconds. After a timeout the controller is returned all the
        // same, and the case's own checks fail.
        if (!c->selectedMap()) done.wait(10000);
        return c;
    }
    std::optional<QString> stored(const QString& key) { return await(storage_->read(key)); }

private slots:
    // The process id keeps test runs apart and the counter keeps the cases of one run apart, so
    // leftovers of one case are not read by another.
    void init() {
        // A keychain item of its own per case: nothing stored.
        storage_ = std::make_shared<StorageService>(std::make_shared<SecureStore>(
            QStringLiteral("velmo-test-map-%1-%2").arg(QCoreApplication::applicationPid()).arg(++run_)));
    }
    // The keyring outlives the process, so each case removes what it wrote.
    void cleanup() { await(storage_->deleteAll()); }

    void firstStartSelectsOpenStreetMapWithoutStyles() {
        auto c = started();
        QVERIFY(c->selectedMap());
        QCOMPARE(c->selectedProviderName(), QStringLiteral("OpenStreetMap"));
        QVERIFY(c->currentStyles().isEmpty());
        QCOMPARE(c->currentStyleIndex(), -1);
        QCOMPARE(c->providerNames(),
                 (QStringList{"OpenStreetMap", "CartoDB", "Mapbox", "OpenTopoMap", "ESRI (ArcGIS)"}));
        QVERIFY(!c->cachePath().isEmpty());
    }

    void storedChoiceIsRestored_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("styleOption");  // empty: none
        QTest::addColumn<QString>("styleName");    // empty: none
        QTest::newRow("Mapbox streets") << "Mapbox" << "streets-v12" << "Mapbox" << "streets-v12"
                                        << "Streets";
        QTest::newRow("style of a provider without styles")
            << "OpenStreetMap" << "dark_all" << "OpenStreetMap" << "" << "";
        // Google Maps joins the list only through updateMapsList(), which has not been called when
        // the choice is restored, so the first provider is used.
        QTest::newRow("Google before the list has it")
            << "Google Maps" << "s" << "OpenStreetMap" << "" << "";
        QTest::newRow("unknown provider") << "Bing" << "" << "OpenStreetMap" << "" << "";
        // The style belongs to Mapbox; CartoDB keeps its own provider choice but starts with its
        // first style, Voyager.
        QTest::newRow("style of another provider is not taken")
            << "CartoDB" << "streets-v12" << "CartoDB" << "rastertiles/voyager" << "Voyager";
        QTest::newRow("ESRI with a stored style")
            << "ESRI (ArcGIS)" << "World_Topo_Map" << "ESRI (ArcGIS)" << "World_Topo_Map"
            << "Topographic";
    }
    void storedChoiceIsRestored() {
        QFETCH(QString, provider);
        QFETCH(QString, style);
        QFETCH(QString, selected);
        QFETCH(QString, styleOption);
        QFETCH(QString, styleName);
        // The stored provider must survive even where it cannot be used: with "Bing" the
        // controller selects OpenStreetMap, and the key still says "Bing" afterwards.
        await(storage_->write(BaseMapController::kProviderKey, provider));
        // An empty style column leaves the key unwritten, which differs from storing an empty
        // style.
        if (!style.isEmpty()) await(storage_->write(BaseMapController::kStyleKey, style));
        auto c = started();
        QCOMPARE(c->selectedProviderName(), selected);
        // A map without a style option gives an empty string here, to match the empty column.
        QCOMPARE(c->selectedMap()->option("style").value_or(QString()), styleOption);
        QCOMPARE(c->getMapStyle() ? c->getMapStyle()->name : QString(), styleName);
        // Restoring never writes.
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>(provider));
    }

    void googleIsAppendedOnceForGoogleRoadUsersOnly() {
        auto c = started();
        QSignalSpy changed(c.get(), &BaseMapController::providersChanged);
        // Repeated calls with the same value must add one entry and send one signal.
        for (int i = 0; i < 3; ++i) c->updateMapsList(std::optional<QString>("googleRoad"));
        QCOMPARE(c->providerNames().last(), QStringLiteral("Google Maps"));
        QCOMPARE(c->providerNames().count(QStringLiteral("Google Maps")), 1);
        QCOMPARE(changed.count(), 1);

        auto other = started();
        other->updateMapsList(std::optional<QString>("osm"));
        other->updateMapsList(std::nullopt);
        QVERIFY(!other->providerNames().contains(QStringLiteral("Google Maps")));
    }

    void theTableStyleComesBackWithTheProvider() {
        auto c = started();
        c->selectMapProviderByName("CartoDB");
        c->selectStyleAt(1);  // Dark Matter
        QCOMPARE(c->tileOptions().value("style").toString(), QStringLiteral("dark_all"));
        c->selectMapProviderByName("OpenStreetMap");
        c->selectMapProviderByName("CartoDB");
        // Coming back to a provider starts from the style in its table, not from the one picked
        // earlier.
        QCOMPARE(c->getMapStyle()->name, QStringLiteral("Voyager"));
        QCOMPARE(c->currentStyleIndex(), 0);
        // Selecting a provider leaves the style key alone, so the style picked by hand is still
        // stored.
        QCOMPARE(stored(BaseMapController::kStyleKey), std::optional<QString>("dark_all"));
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>("CartoDB"));
    }

    void mapboxIsLeftOutWithoutAToken() {
        await(storage_->write(BaseMapController::kProviderKey, "Mapbox"));
        // A token of blanks counts as no token, so the stored Mapbox choice has nothing to match
        // and the first provider is used.
        auto c = started(configWithToken("  "));
        QVERIFY(!c->providerNames().contains(QStringLiteral("Mapbox")));
        QCOMPARE(c->selectedProviderName(), QStringLiteral("OpenStreetMap"));
    }

    void theTokenIsInTheMapboxOptionsOnly() {
        auto c = started(configWithToken("pk.secret"));
        c->selectMapProviderByName("Mapbox");
        QCOMPARE(c->tileOptions().value("access_token").toString(), QStringLiteral("pk.secret"));
        QVERIFY(!stored(BaseMapController::kProviderKey)->contains("pk."));
        // Only a provider was selected, and that alone writes no style.
        QCOMPARE(stored(BaseMapController::kStyleKey), std::optional<QString>());
    }

    void afterSignOutTheFirstProviderIsUsed() {
        auto c = started();
        c->selectMapProviderByName("OpenTopoMap");
        QCOMPARE(stored(BaseMapController::kProviderKey), std::optional<QString>("OpenTopoMap"));
        // Emptying the storage plays the part of the sign-out; the controller started next finds
        // no choice to restore.
        await(storage_->deleteAll());
        auto next = started();
        QCOMPARE(next->selectedProviderName(), QStringLiteral("OpenStreetMap"));
    }
};

QTEST_GUILESS_MAIN(TestBaseMapController)
#include "test_base_map_controller.moc"
