#include <QAbstractItemModelTester>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/services/canberra_sound_player.h"
#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "data/utils/fleet_state.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/alarms/controllers/critical_kinds_model.h"
#include "recording_sound_player.h"
#include "store_fixture.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

EventModel alarmEvent(qint64 id, qint64 deviceId, const QString& type,
                      const nlohmann::ordered_json& alarm = nullptr) {
    EventModel e;
    e.id = id;
    e.type = type;
    e.deviceId = deviceId;
    // All events carry the same time, so it can't be what orders the list.
    e.eventTime = QDateTime(QDate(2024, 1, 15), QTime(11, 59, 30), Qt::UTC);
    // Without an alarm argument the JSON value is null and the attribute is left out altogether,
    // rather than being set to null.
    if (!alarm.is_null()) e.attributes["alarm"] = alarm;
    return e;
}

// The fleet fixture's store with a desk over it, its settings in a file of the test's own.
struct DeskFixture {
    // Declared first and so destroyed last: the directory outlives the store and the desk that use
    // the settings file in it.
    QTemporaryDir dir;
    StoreFixture store;
    std::shared_ptr<RecordingSoundPlayer> sound = std::make_shared<RecordingSoundPlayer>();
    std::shared_ptr<AlarmDesk> desk;

    DeskFixture() {
        store.loadFleet();
        ServiceContainer& c = store.container();
        // Registered under the interface, so the desk gets the recording player wherever it asks
        // for a SoundPlayer. The fixture keeps its own pointer to read what was played.
        c.putInstance<SoundPlayer>([s = sound]() -> std::shared_ptr<SoundPlayer> { return s; },
                                   true);
        c.putInstance<AlarmSettings>(
            [this] { return std::make_shared<AlarmSettings>(settingsFile()); }, true);
        c.putInstance<AlarmDesk>([&c] { return std::make_shared<AlarmDesk>(c); }, true);
        // The fixture shares ownership of the desk with the container, so the object stays alive
        // even after a test removes it there.
        desk = c.find<AlarmDesk>();
    }
    // A test can build a second AlarmSettings on this path to see what is on disk, apart from what
    // the desk holds in memory.
    QString settingsFile() const { return dir.filePath(QStringLiteral("velmo.conf")); }
    void receive(std::vector<EventModel> events) { store.store().updateEvents(std::move(events)); }
    void advance(std::chrono::milliseconds by) { store.scheduler().advance(by); }
    // One "device / alarm" text per row, in the order of the model, so a single comparison checks
    // content and order.
    QStringList names() const {
        QStringList out;
        UnansweredAlarmsModel* alarms = desk->alarms();
        for (int row = 0; row < alarms->rowCount(); ++row)
            out << alarms->index(row).data(UnansweredAlarmsModel::DeviceNameRole).toString() +
                       " / " +
                       alarms->index(row).data(UnansweredAlarmsModel::AlarmTextRole).toString();
        return out;
    }
};

}  // namespace

class TestAlarmDesk : public QObject {
    Q_OBJECT

private slots:
    void whichEventsAreCritical_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("alarm");  // a JSON value's text; "" for none
        QTest::addColumn<bool>("critical");
        QTest::newRow("sos") << "alarm"
                             << R"("sos")" << true;
        QTest::newRow("fall") << "alarm"
                              << R"("fallDown")" << true;
        QTest::newRow("accident") << "alarm"
                                  << R"("accident")" << true;
        QTest::newRow("tampering") << "alarm"
                                   << R"("tampering")" << true;
        // No tracking server raises it: not a default any more.
        QTest::newRow("panic") << "alarm"
                               << R"("panic")" << false;
        QTest::newRow("not chosen") << "alarm"
                                    << R"("overspeed")" << false;
        QTest::newRow("several, one chosen") << "alarm"
                                             << R"("overspeed, sos")" << true;
        QTest::newRow("another case") << "alarm"
                                      << R"("SOS")" << false;
        QTest::newRow("no kind") << "alarm"
                                 << "" << false;
        QTest::newRow("kind not a text") << "alarm"
                                         << "7" << false;
        QTest::newRow("not an alarm") << "ignitionOn"
                                      << R"("sos")" << false;
    }
    void whichEventsAreCritical() {
        QFETCH(QString, type);
        QFETCH(QString, alarm);
        QFETCH(bool, critical);
        DeskFixture f;
        const auto value = alarm.isEmpty() ? nlohmann::ordered_json()
                                           : nlohmann::ordered_json::parse(alarm.toStdString());
        QCOMPARE(f.desk->isCritical(alarmEvent(1, 3, type, value)), critical);
    }

    void anAlarmRingsEveryTenSecondsUntilAnswered() {
        DeskFixture f;
        // Watches the model for the whole test and aborts if its signals and its rows ever
        // disagree.
        QAbstractItemModelTester tester(f.desk->alarms(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        f.receive({alarmEvent(10, 3, "alarm", "sos"), alarmEvent(11, 1, "ignitionOn")});
        // Ids and names don't match in the fleet: device 3 is "Auto 1" and device 1 is "Camión 3".
        // The ignition event in the same batch adds no row.
        QCOMPARE(f.names(), QStringList{"Auto 1 / Botón de pánico (SOS)"});
        QCOMPARE(f.sound->played, QStringList{"alarm-clock-elapsed"});
        QVERIFY(f.desk->isRinging());
        // One millisecond before the ten seconds nothing may ring; the next step reaches them
        // exactly.
        f.advance(9999ms);
        QCOMPARE(f.sound->played.size(), 1);
        f.advance(1ms);
        QCOMPARE(f.sound->played.size(), 2);
        f.advance(10s);
        QCOMPARE(f.sound->played.size(), 3);

        // A second alarm rings at once, and the next ring is 10 s after it.
        f.advance(5s);
        f.receive({alarmEvent(12, 1, "alarm", "tampering")});
        QCOMPARE(f.sound->played.size(), 4);
        // The newer alarm stands first, so the older one has moved to row 1.
        QCOMPARE(f.names(), (QStringList{"Camión 3 / Manipulación detectada",
                                         "Auto 1 / Botón de pánico (SOS)"}));
        QCOMPARE(f.desk->count(), 2);
        f.advance(9s);
        QCOMPARE(f.sound->played.size(), 4);
        f.advance(1s);
        QCOMPARE(f.sound->played.size(), 5);

        // The same event again (a reconnected channel repeats it) adds nothing.
        f.receive({alarmEvent(12, 1, "alarm", "tampering")});
        QCOMPARE(f.desk->count(), 2);
        QCOMPARE(f.sound->played.size(), 5);

        // Answering one leaves the other ringing and selects the answered one's device.
        f.desk->answer(1);
        QCOMPARE(f.store.store().selectedDeviceId(), 3);
        QVERIFY(f.desk->isRinging());
        QCOMPARE(f.sound->stops, 0);
        f.advance(10s);
        QCOMPARE(f.sound->played.size(), 6);

        // The last one stops the sound; nothing rings after.
        QSignalSpy ringing(f.desk.get(), &AlarmDesk::ringingChanged);
        f.desk->answer(0);
        QCOMPARE(f.store.store().selectedDeviceId(), 1);
        QVERIFY(!f.desk->isRinging());
        QCOMPARE(ringing.count(), 1);
        QCOMPARE(f.sound->stops, 1);
        f.advance(60s);
        QCOMPARE(f.sound->played.size(), 6);

        // An answered alarm is remembered for the session; rows out of range do nothing.
        f.receive({alarmEvent(10, 3, "alarm", "sos"), alarmEvent(12, 1, "alarm", "tampering")});
        QCOMPARE(f.desk->count(), 0);
        QVERIFY(f.desk->wasAnswered(10));
        // The list is empty, so row 0 is out of range here just as -1 is.
        f.desk->answer(0);
        f.desk->answer(-1);
        QCOMPARE(f.sound->played.size(), 6);
    }

    // A row says where the device was (the address of its position, or its coordinates) and
    // how long ago the alarm came, on the application's clock, read again every 30 s.
    void aRowTellsThePlaceAndTheAge() {
        DeskFixture f;
        f.receive({alarmEvent(30, 3, "alarm", "sos"), alarmEvent(31, 1, "alarm", "sos"),
                   alarmEvent(32, 2, "alarm", "sos")});
        UnansweredAlarmsModel* alarms = f.desk->alarms();
        const auto role = [&](int row, int r) { return alarms->index(row).data(r).toString(); };
        QCOMPARE(role(2, UnansweredAlarmsModel::PlaceTextRole),
                 QStringLiteral("Av. Juárez 10, Guadalajara"));
        QCOMPARE(role(1, UnansweredAlarmsModel::PlaceTextRole),
                 QStringLiteral("19.43260, -99.13320"));
        QCOMPARE(role(0, UnansweredAlarmsModel::PlaceTextRole), QStringLiteral("Sin posición"));
        // The manual clock stands at 12:00:00; the alarms came at 11:59:30.
        QCOMPARE(role(0, UnansweredAlarmsModel::AgeTextRole), QStringLiteral("hace un momento"));
        QSignalSpy aged(alarms, &QAbstractItemModel::dataChanged);
        f.advance(AlarmDesk::kAgeInterval * 5);
        QVERIFY(aged.count() >= 5);
        QCOMPARE(role(0, UnansweredAlarmsModel::AgeTextRole), QStringLiteral("hace 3 minutos"));
        QCOMPARE(role(0, UnansweredAlarmsModel::AccessibleTextRole),
                 QStringLiteral("camioneta: Botón de pánico (SOS), hace 3 minutos, Sin posición"));
        // Answered, the ages are no longer read.
        while (f.desk->count() > 0) f.desk->answer(0);
        aged.clear();
        f.advance(AlarmDesk::kAgeInterval * 4);
        QCOMPARE(aged.count(), 0);
    }

    // A click on a row, or "Atender", shows the device whatever filter hid it and selects it.
    void aRowLeadsToItsDeviceWhateverFilterHidIt() {
        DeskFixture f;
        DevicesController& store = f.store.store();
        store.fleetStates()->toggle(int(FleetState::offline));  // Auto 1 is on line
        store.fleetTree()->setSearchText(QStringLiteral("camioneta"));
        f.receive({alarmEvent(40, 3, "alarm", "sos")});
        f.desk->showAlarm(0);
        QVERIFY(!store.fleetStates()->filter());
        QVERIFY(store.fleetTree()->searchText().isEmpty());
        QCOMPARE(store.selectedDeviceId(), 3);
        QCOMPARE(f.desk->count(), 1);  // shown, not answered
        store.unselectDevice();
        store.fleetStates()->toggle(int(FleetState::offline));
        f.desk->answerFromQueue(0);
        QVERIFY(!store.fleetStates()->filter());
        QCOMPARE(store.selectedDeviceId(), 3);
        QCOMPARE(f.desk->count(), 0);
    }

    // The session's history: every alarm event, newest first, when it came and when and from
    // where a critical one was answered; a repeated event once.
    void theHistoryKeepsEveryAlarmOfTheSession() {
        DeskFixture f;
        AlarmHistoryModel* history = f.desk->history();
        QAbstractItemModelTester tester(history,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        f.receive({alarmEvent(50, 3, "alarm", "sos"), alarmEvent(51, 1, "alarm", "overspeed"),
                   alarmEvent(52, 1, "ignitionOn")});
        f.advance(65s);
        f.receive({alarmEvent(53, 2, "alarm", "tampering"), alarmEvent(50, 3, "alarm", "sos")});
        QCOMPARE(history->count(), 3);
        const auto text = [&](int row, int role) {
            return history->index(row).data(role).toString();
        };
        QCOMPARE(text(0, AlarmHistoryModel::DeviceNameRole), QStringLiteral("camioneta"));
        QCOMPARE(text(0, AlarmHistoryModel::CameTextRole),
                 QStringLiteral("Llegó a las ") +
                     formatLocalDateTime(f.store.scheduler().now(), kTimePattern));
        QCOMPARE(text(1, AlarmHistoryModel::AlarmTextRole), QStringLiteral("Exceso de velocidad"));
        QCOMPARE(text(1, AlarmHistoryModel::AnswerTextRole), QStringLiteral("No crítica"));
        QCOMPARE(text(2, AlarmHistoryModel::AnswerTextRole), QStringLiteral("Sin atender"));
        f.advance(10s);
        f.desk->answer(1);  // Auto 1's, from the strip
        f.desk->answerFromQueue(0);
        const QString at = formatLocalDateTime(f.store.scheduler().now(), kTimePattern);
        QCOMPARE(text(2, AlarmHistoryModel::AnswerTextRole),
                 QStringLiteral("Atendida a las %1 desde la franja de alarmas").arg(at));
        QCOMPARE(text(0, AlarmHistoryModel::AnswerTextRole),
                 QStringLiteral("Atendida a las %1 desde la cola de alarmas").arg(at));
    }

    void muteSilencesTheSoundNotTheList() {
        DeskFixture f;
        AlarmSettings* settings = f.desk->settings();
        f.receive({alarmEvent(20, 2, "alarm", "fallDown")});
        QCOMPARE(f.sound->played.size(), 1);
        settings->setMuted(true);
        QCOMPARE(f.sound->stops, 1);
        QVERIFY(!f.desk->isRinging());
        f.advance(30s);
        QCOMPARE(f.sound->played.size(), 1);
        // A new alarm while muted joins the list without a sound.
        f.receive({alarmEvent(21, 3, "alarm", "sos")});
        QCOMPARE(f.desk->count(), 2);
        QCOMPARE(f.sound->played.size(), 1);

        // The choice is kept for the next start; unmuting rings at once.
        QVERIFY(AlarmSettings(f.settingsFile()).muted());
        settings->setMuted(false);
        QCOMPARE(f.sound->played.size(), 2);
        f.advance(10s);
        QCOMPARE(f.sound->played.size(), 3);
        QVERIFY(!AlarmSettings(f.settingsFile()).muted());
    }

    void aClosedDeskRingsNoMore() {
        DeskFixture f;
        f.receive({alarmEvent(30, 3, "alarm", "sos")});
        QCOMPARE(f.sound->played.size(), 1);
        // `f.desk` still holds the desk, so the stop has to come from the removal and not from the
        // destructor. The event that follows goes to the store alone.
        f.store.container().remove<AlarmDesk>(true);
        QCOMPARE(f.sound->stops, 1);
        f.advance(60s);
        f.receive({alarmEvent(31, 3, "alarm", "sos")});
        QCOMPARE(f.sound->played.size(), 1);
    }

    void theCriticalKindsAreKeptAcrossStarts() {
        QTemporaryDir dir;
        const QString file = dir.filePath("velmo.conf");
        {
            AlarmSettings settings(file);
            QCOMPARE(settings.criticalKinds(),
                     (QStringList{"sos", "fallDown", "accident", "tampering"}));
            QVERIFY(!settings.muted());
            CriticalKindsModel kinds;
            QAbstractItemModelTester tester(&kinds,
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
            kinds.setSettings(&settings);
            QCOMPARE(kinds.rowCount(), AlarmSettings::choosableKinds().size());
            const int overspeed = int(AlarmSettings::choosableKinds().indexOf("overspeed"));
            QSignalSpy changed(&kinds, &QAbstractItemModel::dataChanged);
            kinds.toggle(overspeed);
            QVERIFY(kinds.index(overspeed).data(CriticalKindsModel::CriticalRole).toBool());
            QCOMPARE(kinds.index(overspeed).data(CriticalKindsModel::LabelRole).toString(),
                     QStringLiteral("Exceso de velocidad"));
            QCOMPARE(changed.count(), 1);
            settings.setCritical("sos", false);
            settings.setCritical("not a kind", true);
        }
        // Kept in the list's order, whatever the order of the clicks.
        QStringList expected{"fallDown", "accident", "tampering", "overspeed"};
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return AlarmSettings::choosableKinds().indexOf(a) <
                   AlarmSettings::choosableKinds().indexOf(b);
        });
        QCOMPARE(AlarmSettings(file).criticalKinds(), expected);

        // Every kind switched off stays off; the defaults come back on request.
        {
            AlarmSettings settings(file);
            for (const QString& kind : settings.criticalKinds()) settings.setCritical(kind, false);
        }
        QCOMPARE(AlarmSettings(file).criticalKinds(), QStringList{});
        AlarmSettings(file).restoreDefaults();
        QCOMPARE(AlarmSettings(file).criticalKinds(),
                 (QStringList{"sos", "fallDown", "accident", "tampering"}));
    }

    // A stored choice is the user's: "panic", a default of earlier versions, stays while stored.
    void aStoredChoiceOfEarlierDefaultsStays() {
        QTemporaryDir dir;
        const QString file = dir.filePath("velmo.conf");
        {
            QSettings stored(file, QSettings::IniFormat);
            stored.setValue("alarms/critical", QStringList{"sos", "panic", "tampering"});
        }
        QCOMPARE(AlarmSettings(file).criticalKinds(), (QStringList{"sos", "panic", "tampering"}));
    }

    // A file edited by hand or broken: what cannot be read is the default, never an error.
    void unreadableSettingsReadAsTheDefaults() {
        QTemporaryDir dir;
        const QString file = dir.filePath("velmo.conf");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[alarms]\nmuted=banana\ncritical=nonsense, more\n\x01\x02garbage\n");
        out.close();
        AlarmSettings settings(file);
        QVERIFY(!settings.muted());
        QCOMPARE(settings.criticalKinds(),
                 (QStringList{"sos", "fallDown", "accident", "tampering"}));
    }

    // The real player where no sound can be heard: it says so once, and plays go on quietly.
    void withoutASoundServiceThePlayerCarriesOn() {
        int warnings = 0;
        // The message handler is a plain function pointer, so its lambda can't capture anything.
        // It reaches the local count through this static pointer instead.
        static int* counter = nullptr;
        counter = &warnings;
        const auto previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // Only the player's own warning is counted, recognised by how its text starts.
                // Other messages are dropped while this handler is installed.
                if (type == QtWarningMsg && text.startsWith(QLatin1String("Sin sonido de alarmas")))
                    ++*counter;
            });
        {
            // The scope ends the player while the handler is still in place, so messages from its
            // destruction don't reach the normal output.
            CanberraSoundPlayer player;
            player.play("alarm-clock-elapsed", "prueba");
            player.play("alarm-clock-elapsed", "prueba");
            player.stop();
            // Whether sound works depends on the machine, so both outcomes are accepted: no
            // warning if a sound was played, and one, not two, for the two failed plays.
            if (player.lastPlayed())
                QCOMPARE(warnings, 0);  // a machine with sound after all
            else
                QCOMPARE(warnings, 1);
        }
        qInstallMessageHandler(previous);
    }
};

VELMO_TEST_GUILESS_MAIN(TestAlarmDesk)
#include "tst_alarm_desk.moc"
