// The device edit form against fleetsim: the request body it sends (checked in the server's
// request log), what it refuses to send, a refused save, the category choices, and the store
// and the home map after a save.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "core/services/secure_store.h"
#include "data/repositories/auth_repository.h"
#include "fleetsim_process.h"
#include "map/map_view.h"
#include "modules/devices/controllers/device_form_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
// The same JSON values: key order aside (the client writes the keys it models first), and a
// number the same whether written 80 or 80.0.
bool sameJson(const Json& a, const Json& b) {
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}
}  // namespace

class TestDeviceForm : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;
    std::unique_ptr<TestHttpClient> control_;

    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }
    std::shared_ptr<DeviceFormController> form() {
        return h_->container.find<DeviceFormController>();
    }
    QQuickItem* item(const QString& name) { return findItem(h_->window->contentItem(), name); }

    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
    }
    void openForm(qint64 deviceId) {
        frame();  // a form closed before is gone with its controller
        store()->updateDeviceInList(*store()->getDeviceById(deviceId));
        QVERIFY(h_->navigator->toNamed("/device"));
        frame();
        QVERIFY(item("nameField"));
        QCOMPARE(control_->send("DELETE", "/fleetsim/requests").status, 204);
        // Toasts of an earlier case may still wait in the service's queue: shown and forgotten.
        h_->allToasts();
        h_->toasts.clear();
    }
    // The bodies of the device updates the server received since the form opened.
    QStringList updates(qint64 deviceId) {
        QStringList out;
        for (const auto& request : control_->get("/fleetsim/requests").json())
            if (request["method"] == "PUT" &&
                request["path"] == "/api/devices/" + std::to_string(deviceId))
                out << QString::fromStdString(request["body"].get<std::string>());
        return out;
    }
    // The first device whose record matches.
    qint64 deviceWhere(const std::function<bool(const DeviceModel&)>& wanted) {
        for (const DeviceModel& device : store()->devices())
            if (wanted(device)) return device.id;
        return 0;
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "30"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        QCOMPARE(control_->signIn(server_->account().email, server_->account().password).status,
                 200);
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-device-form-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        frame();
        auto auth = h_->container.find<AuthRepository>();
        QVERIFY(await(auth->login(server_->account().email, server_->account().password)));
        QVERIFY(await(store()->getDevices()));
        // The positions load behind the list; the cases pick devices by their position.
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 15000);
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        h_.reset();
    }

    void cleanup() {
        if (h_ && h_->navigator->currentRoute() == QStringLiteral("/device")) {
            h_->navigator->back();
            frame();
        }
        if (control_) control_->send("DELETE", "/fleetsim/faults");
    }

    void theBodyIsTheStoredRecordWithTheEditedValues() {
        // A device with a model, a contact and attributes, so that every key counts.
        const qint64 id = deviceWhere([](const DeviceModel& d) {
            return d.model && !d.contact.is_null() && !d.attributes.toJson().empty();
        });
        QVERIFY(id);
        openForm(id);
        const DeviceModel before = *store()->getDeviceById(id);
        QCOMPARE(form()->name(), before.name);
        QCOMPARE(form()->uniqueId(), before.uniqueId);
        QCOMPARE(form()->model(), *before.model);
        QVERIFY(!item("uniqueIdField")->isEnabled());

        // Spaces stay as typed, a cleared model goes as null; a double click saves once.
        form()->setName(QStringLiteral("  Reparto Norte  "));
        form()->setModel(QString());
        form()->submit();
        form()->submit();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        Json expected = before.toJson();
        expected["name"] = "  Reparto Norte  ";
        expected["model"] = nullptr;
        QCOMPARE(updates(id), QStringList{QString::fromStdString(expected.dump())});

        // The store holds the server's record, selected.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), QString::number(id));
        DeviceModel server = DeviceModel::fromJson(
            control_->get(QStringLiteral("/api/devices"), query).json().at(0));
        // What moves with the simulation, and the colour the store gives it.
        const DeviceModel& selected = *store()->selectedDevice();
        server.lastUpdate = selected.lastUpdate;
        server.status = selected.status;
        server.positionId = selected.positionId;
        for (const char* key : {"motionState", "motionTime"})
            server.unmodelled[key] = selected.unmodelled[key];
        server.statusColor = selected.statusColor;
        // As text first, so that a difference shows which key differs.
        QCOMPARE(QString::fromStdString(selected.toJson().dump()),
                 QString::fromStdString(server.toJson().dump()));
        QCOMPARE(*store()->selectedDevice(), server);
        QCOMPARE(h_->allToasts(), QStringList{"Éxito: Dispositivo actualizado correctamente"});
        QCOMPARE(store()->selectedDeviceId(), id);
        QCOMPARE(store()->selectedDevice()->name, QStringLiteral("  Reparto Norte  "));
        QVERIFY(!store()->selectedDevice()->model);
        QCOMPARE(*store()->getDeviceById(id), *store()->selectedDevice());
    }

    // fleetsim, as a tracking server, replaces the whole device on update: a rename keeps every
    // key it seeded (attributes other clients keep, nested ones, the server's own fields) as it
    // was. The device keeps its status colour; the server's record carries none.
    void aRenameKeepsEverythingElseOnTheServer() {
        const qint64 id = deviceWhere([this](const DeviceModel& d) {
            return d.attributes.unmodelled.contains("maintenance") &&
                   d.statusColor != StatusColor::grey && store()->getPosition(d.id);
        });
        QVERIFY2(id, "fleetsim seeds devices with attributes this client does not model");
        const auto serverRecord = [this, id] {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("id"), QString::number(id));
            return control_->get(QStringLiteral("/api/devices"), query).json().at(0);
        };
        const Json before = serverRecord();
        const StatusColor colour = store()->getDeviceById(id)->statusColor;
        openForm(id);
        form()->setName(QStringLiteral("Renombrado"));
        form()->submit();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        const Json after = serverRecord();
        Json expected = before;
        expected["name"] = "Renombrado";
        // What moves with the simulation is the server's own.
        for (const char* key : {"status", "lastUpdate", "positionId", "motionState", "motionTime"})
            expected[key] = after[key];
        QVERIFY2(sameJson(after, expected), qPrintable(QString::fromStdString(after.dump())));
        QCOMPARE(int(store()->getDeviceById(id)->statusColor), int(colour));
        QCOMPARE(int(store()->selectedDevice()->statusColor), int(colour));
    }

    // The save's answer arrives after the user left the form and chose another device: the
    // store takes the saved record, the choice stays.
    void aSaveEndingAfterTheFormWasLeftKeepsTheUsersChoice() {
        const qint64 saved = store()->devices().front().id;
        const qint64 other = deviceWhere([this, saved](const DeviceModel& d) {
            return d.id != saved && store()->getPosition(d.id);
        });
        QVERIFY(other);
        openForm(saved);
        form()->setName(QStringLiteral("Guardado tarde"));
        form()->submit();
        h_->navigator->back();  // before the server answers
        store()->selectDeviceById(other);
        QCOMPARE(store()->selectedDeviceId(), other);
        QTRY_COMPARE(store()->getDeviceById(saved)->name, QStringLiteral("Guardado tarde"));
        QCOMPARE(store()->selectedDeviceId(), other);
        // And with nothing chosen since: nothing is selected behind the user's back.
        openForm(saved);
        form()->setName(QStringLiteral("Guardado tarde 2"));
        form()->submit();
        h_->navigator->back();
        store()->unselectDevice();
        QTRY_COMPARE(store()->getDeviceById(saved)->name, QStringLiteral("Guardado tarde 2"));
        QVERIFY(!store()->hasSelection());
        h_->allToasts();
        h_->toasts.clear();
    }

    void anUntouchedNullCategoryIsSentAsNull() {
        // The server's device without a category: the form shows no choice and saving the
        // name alone sends null back, not a category the user never chose.
        const qint64 id = deviceWhere([](const DeviceModel& d) { return d.categoryNull; });
        QVERIFY(id);
        openForm(id);
        QCOMPARE(form()->selectedCategory(), std::optional<QString>());
        QCOMPARE(form()->selectedCategoryIndex(), -1);
        form()->submit();
        // The save is over when the form has closed (its toast shown, not left for the next case).
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(updates(id).size(), 1);
        QVERIFY(Json::parse(updates(id).first().toStdString())["category"].is_null());
    }

    void anExplicitDefaultCategoryIsSentAsItIs() {
        const qint64 id = deviceWhere([](const DeviceModel& d) {
            return !d.categoryNull && d.category == QStringLiteral("default");
        });
        QVERIFY(id);
        openForm(id);
        QCOMPARE(form()->selectedCategory(), std::optional<QString>(QStringLiteral("default")));
        form()->submit();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(updates(id).size(), 1);
        QCOMPARE(Json::parse(updates(id).first().toStdString())["category"], "default");
    }

    void anEmptyNameSendsNothing() {
        const qint64 id = store()->devices().front().id;
        openForm(id);
        form()->setName(QString());
        form()->submit();
        QCOMPARE(h_->allToasts(), QStringList{"Error: Todos los campos son obligatorios"});
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/device"));
        QVERIFY(updates(id).isEmpty());
    }

    void aRefusedSaveKeepsTheFormAndTheStore() {
        const qint64 id = store()->devices().front().id;
        openForm(id);
        const DeviceModel before = *store()->getDeviceById(id);
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/devices/" + std::to_string(id)},
                                 {"method", "PUT"},
                                 {"status", 400}})
                     .status,
                 204);
        form()->setName(QStringLiteral("Otro nombre"));
        form()->submit();
        QTRY_VERIFY(!form()->saving());
        QCOMPARE(h_->allToasts(),
                 QStringList{"Error: No se pudo actualizar el dispositivo: el servidor rechazó "
                             "la operación"});
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/device"));
        QCOMPARE(form()->name(), QStringLiteral("Otro nombre"));
        QCOMPARE(*store()->getDeviceById(id), before);
    }

    void theCategoriesAreOfferedInOrder() {
        openForm(store()->devices().front().id);
        QQuickItem* box = item("categoryBox");
        QVERIFY(box);
        QStringList names;
        for (int i = 0; i < box->property("count").toInt(); ++i) {
            QString text;
            QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            names << text;
        }
        QCOMPARE(names, (QStringList{"Animal",      "Bicicleta",   "Bote",    "Autobús",
                                     "Camper",      "Carro",       "Grúa",    "Predeterminado",
                                     "Helicóptero", "Motocicleta", "Persona", "Avión",
                                     "Scooter",     "Barco",       "Tractor", "Tráiler",
                                     "Tren",        "Tranvía",     "Camión",  "Furgoneta"}));
        // Choosing "Autobús" chooses "bus", and the box shows it.
        form()->setCategory(QStringLiteral("bus"));
        QCOMPARE(box->property("currentIndex").toInt(), 3);
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("Autobús"));
        // A category outside the twenty shows no choice.
        form()->setCategory(QStringLiteral("submarine"));
        QCOMPARE(box->property("currentIndex").toInt(), -1);
        QCOMPARE(box->property("displayText").toString(), QString());
    }

    void aFormWithoutSelectionSaysSo() {
        store()->unselectDevice();
        QVERIFY(h_->navigator->toNamed("/device"));
        frame();
        QVERIFY(!form()->hasDevice());
        QTRY_VERIFY(item("noDeviceMessage") && item("noDeviceMessage")->isVisible());
    }

    // Last: with the home screen beneath the form.
    void theHomeMarkerTakesTheNewName() {
        h_->navigator->offAllNamed("/home");
        frame();
        MapView* map = nullptr;
        QTRY_VERIFY((map = qobject_cast<MapView*>(item("homeMap"))) && map->isReady());
        h_->advance(5ms);  // the first camera
        frame();
        auto home = h_->container.find<HomeMapController>();
        // A parked device: no live position renames its marker meanwhile.
        DeviceMarker target;
        for (const DeviceMarker& marker : home->markerModel().markers()) {
            const PositionModel* position = store()->getPosition(marker.key);
            if (position && position->speed == 0.0 && !position->attributes.ignition)
                target = marker;
        }
        QVERIFY(target.key);
        store()->selectDeviceById(target.key);
        h_->advance(1100ms);
        frame();
        QTRY_COMPARE(store()->selectedDeviceId(), target.key);
        QVERIFY(h_->navigator->toNamed("/device"));
        frame();
        form()->setName(QStringLiteral("Nuevo nombre"));
        form()->submit();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/home"));
        int found = 0;
        for (const DeviceMarker& marker : home->markerModel().markers()) {
            if (marker.key != target.key) continue;
            ++found;
            QCOMPARE(marker.name, QStringLiteral("Nuevo nombre"));
        }
        QCOMPARE(found, 1);
    }
};

VELMO_TEST_MAIN(TestDeviceForm)
#include "tst_device_form.moc"
