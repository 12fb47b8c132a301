// The engine command screen against fleetsim: what the engine card says for the selected
// device's newest position, the outcomes of a send, the one-minute wait on the manual clock,
// the confirmation dialog (checked against the server's request log), and one engine stop end
// to end with the device's answer arriving over the live channel.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "core/services/secure_store.h"
#include "data/models/socket_model.h"
#include "data/repositories/auth_repository.h"
#include "fleetsim_process.h"
#include "map/map_view.h"
#include "modules/commands/controllers/commands_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "store_fixture.h"
#include "test_http_client.h"
#include "test_program.h"
#include "ui/theme.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

const QString kWaiting = QStringLiteral("Comando enviado, esperando respuesta...");
const QString kNoAnswer = QStringLiteral("No se recibió respuesta del dispositivo");
// Counted in the captured console output, not read from the screen: 1 means the wait's timer
// fired, 0 that the wait was ended before its minute was up.
const QString kMinuteLine = QStringLiteral("⏰ Se cumplió el minuto");
const QString kOn = QStringLiteral("El motor está actualmente encendido.");
const QString kOff = QStringLiteral("El motor está actualmente apagado.");

}  // namespace

class TestCommandsFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;
    std::unique_ptr<TestHttpClient> control_;
    std::unique_ptr<ConsoleCapture> console_;
    qint64 deviceId_ = 0;      // online, parked, engine commands, engine running
    qint64 noPositionId_ = 0;  // never reported
    qint64 otherId_ = 0;       // any other placed device
    // Raised before each use, so every made-up position has its own id, larger than the one
    // before; the first is 8000000001.
    qint64 nextPositionId_ = 8'000'000'000;

    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }
    // Looked up on each call and not kept, because the controller is closed together with its
    // screen. A case that needs it beyond that point holds the pointer itself, as
    // closingTheScreenEndsTheWait does.
    std::shared_ptr<CommandsController> commands() {
        return h_->container.find<CommandsController>();
    }
    QQuickItem* root() { return h_->window->contentItem(); }
    QQuickItem* item(const QString& name) { return findItem(root(), name); }
    // What a label of the engine card shows ("" when hidden).
    QString shown(const QString& name) {
        QQuickItem* label = item(name);
        // A missing label, a hidden one and a visible one with no text all compare equal to
        // QString(), so such a check says that nothing can be read there, not why.
        return label && label->isVisible() ? label->property("text").toString() : QString();
    }
    // Sends a real mouse click through the window, hence the mapping from the item's own
    // coordinates to the scene's. A failed QVERIFY returns from this helper only: the case is
    // marked as failed, but its next lines still run.
    void click(QQuickItem* target) {
        QVERIFY(target && target->isVisible());
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Reached through the card's property because a popup is a plain QObject and not an item of
    // the tree that findItem searches. Null when the card is not there, which is why cases check
    // it before using it.
    QObject* dialog() {
        QQuickItem* card = item(QStringLiteral("engineCard"));
        return card ? qvariant_cast<QObject*>(card->property("confirmDialog")) : nullptr;
    }

    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
    }
    void select(qint64 id) {
        // With no home map the selection is immediate; a device without a position can only
        // become the selected one through an update.
        if (store()->getPosition(id)) {
            store()->selectDeviceById(id);
        } else {
            store()->updateDeviceInList(*store()->getDeviceById(id));
        }
        QCOMPARE(store()->selectedDeviceId(), id);
    }
    void openCommands() {
        QVERIFY(h_->navigator->toNamed("/commands"));
        frame();
        QVERIFY(item("engineLine"));
    }
    void closeCommands() {
        QVERIFY(h_->navigator->back());
        frame();
        frame();
    }
    QString name(qint64 deviceId) {
        const DeviceModel* device = store()->getDeviceById(deviceId);
        return device ? device->name : QString();
    }
    void givePosition(qint64 deviceId, const QByteArray& attributes) {
        SocketModel message = SocketModel::fromText(
            StoreFixture::positionMessage(++nextPositionId_, deviceId, attributes, 0.0));
        store()->updatePositions(std::move(*message.positions));
    }
    // Answers every send with this status instead of fleetsim's own (which would also act
    // on the simulated vehicle).
    void answerSendsWith(int status) {
        QCOMPARE(control_->send("DELETE", "/fleetsim/faults").status, 204);
        if (status)
            QCOMPARE(control_
                         ->sendJson("POST", "/fleetsim/faults",
                                    {{"path", "/api/commands/send"}, {"status", status}})
                         .status,
                     204);
    }
    // The commands the server received since the log was last cleared.
    QStringList sentCommands() {
        QStringList out;
        for (const auto& request : control_->get("/fleetsim/requests").json())
            if (request["path"] == "/api/commands/send")
                out << QString::fromStdString(request["body"].get<std::string>());
        return out;
    }
    void clearRequestLog() { QCOMPARE(control_->send("DELETE", "/fleetsim/requests").status, 204); }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(
            QStringList{"--devices", "30", "--command-delay-ms", "200"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-commands-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        frame();
        // Signed in and loaded, without the live channel: positions come from the tests.
        auto auth = h_->container.find<AuthRepository>();
        QVERIFY(await(auth->login(server_->account().email, server_->account().password)));
        QVERIFY(await(store()->getDevices()));
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 15000);
        for (const DeviceModel& device : store()->devices()) {
            const PositionModel* p = store()->getPosition(device.id);
            if (!p) {
                noPositionId_ = device.id;
            } else if (!deviceId_ && device.status == Status::online && p->attributes.blocked &&
                       !*p->attributes.blocked && p->speed == 0.0 && !p->attributes.ignition) {
                deviceId_ = device.id;
            } else if (!otherId_) {
                otherId_ = device.id;
            }
        }
        QVERIFY(deviceId_ && noPositionId_ && otherId_);
        console_ = std::make_unique<ConsoleCapture>();
    }

    void cleanupTestCase() {
        console_.reset();
        // The harness is null when initTestCase ended before building it, for example when it was
        // skipped for want of a session bus.
        if (h_) await(h_->store->deleteAll());
        h_.reset();
    }

    void cleanup() {
        // Runs after a failed case too, so the next one does not start with the old screen and its
        // wait still open. A case that closed the screen itself is on another route by now and is
        // left alone.
        if (h_ && h_->navigator->currentRoute() == QStringLiteral("/commands")) closeCommands();
    }

    // The answer is looked up by its exact text. A different case or one trailing blank is enough
    // for the fallback "Tipo desconocido", and an empty text still counts as an answer and gets
    // the same fallback.
    void theAnswerIsShownThroughTheTable_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known") << "Cut off fuel supply: Success!"
                               << "¡Corte del suministro de combustible: Éxito!";
        QTest::newRow("other case") << "cut off fuel supply: success!"
                                    << "Tipo desconocido";
        QTest::newRow("extra space") << "Cut off fuel supply: Success! "
                                     << "Tipo desconocido";
        QTest::newRow("empty") << ""
                               << "Tipo desconocido";
    }
    void theAnswerIsShownThroughTheTable() {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        select(deviceId_);
        // Replaces whatever position the row before left, whose "result" would otherwise show the
        // heading from the start.
        givePosition(deviceId_, R"({"blocked": false})");
        openCommands();
        // The this-> is needed: QFETCH declares a local variable named shown, which hides the
        // method.
        QCOMPARE(this->shown("resultHeading"), QString());
        // The answer arrives while the screen is open.
        givePosition(deviceId_,
                     QByteArray::fromStdString(Json{{"result", answer.toStdString()}}.dump()));
        QCOMPARE(this->shown("resultHeading"), QStringLiteral("Resultado de la última acción:"));
        QCOMPARE(this->shown("resultText"), shown);
        QCOMPARE(this->shown("statusMessage"), QString());
        // A newer position without an answer: back to the status text.
        givePosition(deviceId_, "{}");
        QCOMPARE(this->shown("resultHeading"), QString());
        QCOMPARE(this->shown("resultText"), QString());
    }

    void theEngineLineFollowsBlocked_data() {
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("colour");
        QTest::newRow("blocked") << true << QByteArray(R"({"blocked": true})") << kOff << "#f44336";
        QTest::newRow("not blocked")
            << true << QByteArray(R"({"blocked": false})") << kOn << "#4caf50";
        QTest::newRow("no blocked")
            << true << QByteArray(R"({"ignition": true})") << kOn << "#4caf50";
        QTest::newRow("no position") << false << QByteArray() << kOn << "#4caf50";
    }
    void theEngineLineFollowsBlocked() {
        QFETCH(bool, placed);
        QFETCH(QByteArray, attributes);
        QFETCH(QString, line);
        QFETCH(QString, colour);
        const qint64 id = placed ? deviceId_ : noPositionId_;
        if (placed) givePosition(id, attributes);
        select(id);
        openCommands();
        QCOMPARE(shown("engineLine"), line);
        // The status colour, in its shade that reads as text on the light scheme's surface.
        QCOMPARE(commands()->engineLineColor().name(), colour);
        QCOMPARE(item("engineLine")->property("color").value<QColor>().name(),
                 Theme().readable(QColor(colour), false).name());
        QCOMPARE(shown("unitLabel"), "Unidad: " + store()->getDeviceById(id)->name);
        // Both buttons, always usable.
        QVERIFY(item("engineStopButton")->isEnabled() && item("engineResumeButton")->isEnabled());
    }

    void aSendSucceedsOn201AndFailsOn400() {
        select(deviceId_);
        givePosition(deviceId_, R"({"blocked": false})");
        openCommands();
        answerSendsWith(201);
        await(commands()->toggleEngine(deviceId_, "engineStop"));
        QCOMPARE(commands()->statusMessage(), kWaiting);
        QCOMPARE(shown("statusMessage"), kWaiting);
        QVERIFY(commands()->isWaitingResponse());
        QCOMPARE(commands()->engineState(), EngineState::unknown);

        // A refused send changes nothing, the running wait included.
        answerSendsWith(400);
        h_->toasts.clear();
        h_->advance(30s);
        await(commands()->toggleEngine(deviceId_, "engineResume"));
        QCOMPARE(h_->allToasts(), QStringList{"Error: No se pudo enviar el comando: el servidor "
                                              "rechazó la operación"});
        QCOMPARE(commands()->statusMessage(), kWaiting);
        QVERIFY(commands()->isWaitingResponse());
        h_->advance(30s);
        QCOMPARE(commands()->statusMessage(), kNoAnswer);
        answerSendsWith(0);
    }

    void noAnswerWithinAMinute() {
        select(deviceId_);
        givePosition(deviceId_, R"({"blocked": false})");
        openCommands();
        answerSendsWith(200);
        await(commands()->toggleEngine(deviceId_, "engineStop"));
        // Lines of earlier cases must not count towards the single one expected below.
        console_->lines().clear();
        // Tries both sides of the limit: at 59,999 ms the wait still runs, and 1 ms more makes the
        // full 60,000.
        h_->advance(59999ms);
        QCOMPARE(commands()->statusMessage(), kWaiting);
        QVERIFY(commands()->isWaitingResponse());
        h_->advance(1ms);
        QCOMPARE(commands()->statusMessage(), kNoAnswer);
        QCOMPARE(shown("statusMessage"), kNoAnswer);
        QVERIFY(!commands()->isWaitingResponse());
        QCOMPARE(ConsoleCapture::count(kMinuteLine), 1);
        answerSendsWith(0);
    }

    void aSecondSendRestartsTheWaitAndAnAnswerEndsIt() {
        select(deviceId_);
        givePosition(deviceId_, R"({"blocked": false})");
        openCommands();
        answerSendsWith(200);
        console_->lines().clear();
        await(commands()->toggleEngine(deviceId_, "engineStop"));
        h_->advance(40s);
        // The first wait was due at 60 s. This send replaces it with one due at 40 + 60 = 100 s,
        // so at 80 s the controller must still be waiting.
        await(commands()->toggleEngine(deviceId_, "engineStop"));
        h_->advance(40s);  // 80 s after the first send, 40 s after the second
        QVERIFY(commands()->isWaitingResponse());
        QCOMPARE(commands()->statusMessage(), kWaiting);
        // Another device's answer is not this one's.
        givePosition(otherId_, R"({"result": "Cut off fuel supply: Success!"})");
        QVERIFY(commands()->isWaitingResponse());
        givePosition(deviceId_, R"({"blocked": true, "result": "Cut off fuel supply: Success!"})");
        QVERIFY(!commands()->isWaitingResponse());
        QVERIFY(!commands()->hasResponseTimer());
        QCOMPARE(shown("engineLine"), kOff);
        // Goes far past both 60 s and 100 s, so a timer left over from either send would have
        // written its line.
        h_->advance(5min);
        QCOMPARE(ConsoleCapture::count(kMinuteLine), 0);
        // The answer leaves the status text as it was; the card only shows the result in its
        // place. That is why the same text can be seen again below, once the result is gone.
        QCOMPARE(commands()->statusMessage(), kWaiting);
        // And when a newer position drops the answer, the no-answer text does not come back.
        givePosition(deviceId_, R"({"blocked": true})");
        QCOMPARE(shown("statusMessage"), kWaiting);
        answerSendsWith(0);
    }

    // The device can answer before the server's reply to the send is in: that answer ends the
    // wait before it starts, and a minute later the no-answer text does not appear.
    void anAnswerBeforeTheSendsReplyEndsTheWait() {
        select(deviceId_);
        givePosition(deviceId_, R"({"blocked": false})");
        openCommands();
        answerSendsWith(200);
        console_->lines().clear();
        // The task is kept and not awaited yet. No event loop runs between here and the position
        // below, so the server's reply cannot be handled before the device's answer is in the
        // store.
        auto send = commands()->toggleEngine(deviceId_, "engineStop");
        givePosition(deviceId_, R"({"blocked": true, "result": "Cut off fuel supply: Success!"})");
        await(std::move(send));
        QVERIFY(!commands()->isWaitingResponse());
        QVERIFY(!commands()->hasResponseTimer());
        h_->advance(2min);
        QCOMPARE(ConsoleCapture::count(kMinuteLine), 0);
        // Only the no-answer text is ruled out; which other text stands there is left open.
        QVERIFY(commands()->statusMessage() != kNoAnswer);
        QCOMPARE(shown("engineLine"), kOff);
        answerSendsWith(0);
    }

    void closingTheScreenEndsTheWait() {
        select(deviceId_);
        openCommands();
        answerSendsWith(200);
        // Held here so that the controller outlives its screen and can still be asked for its
        // state after closeCommands().
        auto controller = commands();
        await(controller->toggleEngine(deviceId_, "engineStop"));
        QVERIFY(controller->hasResponseTimer());
        console_->lines().clear();
        closeCommands();
        QVERIFY(controller->isClosed());
        QVERIFY(!controller->hasResponseTimer());
        // Twice the length of the wait, so a timer that survived the closing would have fired.
        h_->advance(2min);
        QCOMPARE(ConsoleCapture::count(kMinuteLine), 0);
        QCOMPARE(controller->statusMessage(), kWaiting);
        answerSendsWith(0);
    }

    void theDialogSendsOnlyWhenConfirmed() {
        select(deviceId_);
        openCommands();
        answerSendsWith(200);
        clearRequestLog();
        QVERIFY(dialog());

        // "Cancelar".
        click(item("engineStopButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QCOMPARE(dialog()->property("title").toString(), QStringLiteral("Confirmar"));
        QQuickItem* question = dialog()->findChild<QQuickItem*>("confirmQuestion");
        QVERIFY(question);
        QCOMPARE(question->property("text").toString(),
                 QStringLiteral("¿Estás seguro de que deseas apagar el motor de %1?")
                     .arg(name(deviceId_)));
        click(dialog()->findChild<QQuickItem*>("cancelButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());

        // A tap outside.
        click(item("engineResumeButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QCOMPARE(question->property("text").toString(),
                 QStringLiteral("¿Estás seguro de que deseas encender el motor de %1?")
                     .arg(name(deviceId_)));
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, QPoint(8, 790));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QCOMPARE(commands()->pendingCommand(), QString());

        // "Confirmar", clicked twice before the dialog has gone: one command.
        click(item("engineStopButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QQuickItem* confirm = dialog()->findChild<QQuickItem*>("confirmButton");
        click(confirm);
        click(confirm);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QTRY_COMPARE(commands()->statusMessage(), kWaiting);
        QCoreApplication::processEvents();
        QCOMPARE(
            sentCommands(),
            QStringList{QStringLiteral(R"({"deviceId":%1,"type":"engineStop"})").arg(deviceId_)});
        answerSendsWith(0);
    }

    // Last: opens the live channel, after which fleetsim's positions reach the store.
    void anEngineStopEndToEnd() {
        h_->navigator->offAllNamed("/home");
        frame();
        QTRY_VERIFY_WITH_TIMEOUT(h_->container.find<WebSocketController>()->service().isConnected(),
                                 10000);
        MapView* map = nullptr;
        QTRY_VERIFY((map = qobject_cast<MapView*>(item("homeMap"))) && map->isReady());
        h_->advance(5ms);
        frame();
        store()->selectDeviceById(deviceId_);
        h_->advance(1100ms);
        frame();
        QTRY_COMPARE(store()->selectedDeviceId(), deviceId_);

        QVERIFY(h_->navigator->toNamed("/commands"));
        frame();
        QCOMPARE(shown("engineLine"), kOn);
        QVERIFY(dialog());
        click(item("engineStopButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        click(dialog()->findChild<QQuickItem*>("confirmButton"));
        QTRY_COMPARE(commands()->statusMessage(), kWaiting);
        QTRY_COMPARE_WITH_TIMEOUT(shown("resultText"),
                                  QStringLiteral("¡Corte del suministro de combustible: Éxito!"),
                                  10000);
        QCOMPARE(shown("resultHeading"), QStringLiteral("Resultado de la última acción:"));
        QCOMPARE(shown("engineLine"), kOff);
        QCOMPARE(item("engineLine")->property("color").value<QColor>().name(),
                 Theme().readable(QColor(QStringLiteral("#f44336")), false).name());
        QVERIFY(!commands()->isWaitingResponse());
    }

    // A vehicle off line: the confirmation names it and warns of the queue, the server queues
    // the command (202) and Velmo says so instead of a failure; a selection changed meanwhile
    // (a notification clicked elsewhere) leaves the screen on its unit; when the vehicle
    // connects, the server sends it and its answer is shown. Sent once.
    void aQueuedCommandAndItsLaterAnswer() {
        if (h_->navigator->currentRoute() != QStringLiteral("/home")) {
            h_->navigator->offAllNamed("/home");
            frame();
        }
        QTRY_VERIFY_WITH_TIMEOUT(h_->container.find<WebSocketController>()->service().isConnected(),
                                 10000);
        store()->selectDeviceById(deviceId_);
        h_->advance(1100ms);
        frame();
        QTRY_COMPARE(store()->selectedDeviceId(), deviceId_);
        const QString unit = name(deviceId_);
        const auto raise = [&](const char* type) {
            QCOMPARE(
                control_
                    ->sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(deviceId_),
                               {{"type", type}})
                    .status,
                204);
        };
        raise("deviceOffline");
        QTRY_VERIFY_WITH_TIMEOUT(store()->getDeviceById(deviceId_)->status == Status::offline,
                                 10000);

        QVERIFY(h_->navigator->toNamed("/commands"));
        frame();
        QCOMPARE(shown("unitLabel").contains(unit), true);
        // Another device becomes the selected one: the screen stays on its unit.
        store()->selectDeviceById(otherId_);
        frame();
        QVERIFY2(shown("unitLabel").contains(unit), qPrintable(shown("unitLabel")));

        clearRequestLog();
        h_->toasts.clear();
        const bool stopped = shown("engineLine") == kOff;
        click(item(stopped ? "engineResumeButton" : "engineStopButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QVERIFY(dialog()
                    ->findChild<QQuickItem*>("confirmQuestion")
                    ->property("text")
                    .toString()
                    .contains(unit));
        QCOMPARE(dialog()->findChild<QQuickItem*>("confirmWarning")->property("text").toString(),
                 unit + QStringLiteral(" no está en línea: el comando quedará en cola y se "
                                       "enviará cuando se conecte."));
        click(dialog()->findChild<QQuickItem*>("confirmButton"));
        const QString queued =
            QStringLiteral("Comando en cola: se enviará cuando %1 se conecte").arg(unit);
        QTRY_COMPARE_WITH_TIMEOUT(commands()->statusMessage(), queued, 10000);
        QCOMPARE(h_->allToasts(), QStringList{"Éxito: " + queued});
        QVERIFY(commands()->isWaitingResponse());
        // No time limit while it waits in the queue.
        h_->advance(120s);
        QVERIFY(commands()->isWaitingResponse());
        const QStringList sent = sentCommands();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(Json::parse(sent.front().toStdString())["deviceId"].get<qint64>(), deviceId_);

        raise("deviceOnline");
        QTRY_COMPARE_WITH_TIMEOUT(
            shown("resultText"),
            stopped ? QStringLiteral("¡Restaurar el suministro de combustible: Éxito!")
                    : QStringLiteral("¡Corte del suministro de combustible: Éxito!"),
            10000);
        QVERIFY(!commands()->isWaitingResponse());
        QCOMPARE(shown("engineLine"), stopped ? kOn : kOff);
        QCOMPARE(sentCommands().size(), 1);
    }
};

VELMO_TEST_MAIN(TestCommandsFlows)
#include "tst_commands_flows.moc"
