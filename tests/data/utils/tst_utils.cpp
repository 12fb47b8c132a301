#include <QFile>
#include <QtTest>
#include <ctime>

#include "data/errors/app_exception.h"
#include "data/models/device_model.h"
#include "data/models/position_model.h"
#include "data/utils/area_shape.h"
#include "data/utils/batery_util.h"
#include "data/utils/commands_utils.h"
#include "data/utils/device_utils.h"
#include "data/utils/event_util.h"
#include "data/utils/fleet_state.h"
#include "data/utils/geofence_area.h"
#include "data/utils/json_readers.h"
#include "data/utils/notification_utils.h"
#include "data/utils/position_util.h"
#include "data/utils/websocket_utils.h"
#include "test_program.h"

using json_read::Json;

namespace {
// The path is put together at build time from the VELMO_SOURCE_DIR macro. A file that cannot be
// opened ends the whole program through qFatal, since the tests that need the record could not go
// on without it.
Json fixture(const char* name) {
    QFile file(QStringLiteral(VELMO_SOURCE_DIR "/tests/support/fixtures/records/") +
               QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", name);
    return json_read::parseText(file.readAll());
}

// Empties the attributes of the full record and removes its network, geofence and address keys,
// while base fields such as speed and course remain. A test therefore sees this optional data just
// where it sets it. The model is built anew on each call, so a caller may change its copy freely.
PositionModel basePosition() {
    Json j = fixture("position.json");
    j["attributes"] = Json::object();
    j.erase("network");
    j.erase("geofenceIds");
    j.erase("address");
    return PositionModel::fromJson(j);
}
}  // namespace

// Makes the optional types known to Qt's meta-type system, which addColumn and QFETCH use to store
// and return the cells of a table.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

class UtilsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and before each row of a table. Setting UTC
    // here undoes the other zone that positionInfoFull selects, even when that test stops early on
    // a failed check. tzset makes the C library read the changed variable.
    void init() {
        qputenv("TZ", "UTC");
        tzset();
    }

    void lookups_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("event geofenceExit") << "event"
                                            << "geofenceExit"
                                            << "Salida de geocerca";
        QTest::newRow("event ignitionOn") << "event"
                                          << "ignitionOn"
                                          << "Dispositivo encendido";
        QTest::newRow("event deviceOnline") << "event"
                                            << "deviceOnline"
                                            << "Dispositivo en línea";
        QTest::newRow("event unknown kept") << "event"
                                            << "textMessage"
                                            << "textMessage";
        QTest::newRow("event case kept") << "event"
                                         << "IgnitionOn"
                                         << "IgnitionOn";
        QTest::newRow("event empty") << "event"
                                     << ""
                                     << "";
        QTest::newRow("event deviceOverspeed") << "event"
                                               << "deviceOverspeed"
                                               << "Exceso de velocidad";
        QTest::newRow("event queuedCommandSent") << "event"
                                                 << "queuedCommandSent"
                                                 << "Comando en cola enviado";
        QTest::newRow("event proximityEnter") << "event"
                                              << "proximityEnter"
                                              << "Entrada en zona de proximidad";
        QTest::newRow("type geofenceCrossed") << "type"
                                              << "geofenceCrossed"
                                              << "Cruce de geocerca";
        QTest::newRow("type deviceOverspeed") << "type"
                                              << "deviceOverspeed"
                                              << "Dispositivo con exceso de velocidad";
        QTest::newRow("type ignitionOn") << "type"
                                         << "ignitionOn"
                                         << "Encendido activado";
        QTest::newRow("type media") << "type"
                                    << "media"
                                    << "Medios adjuntos";
        QTest::newRow("type overspeed unknown") << "type"
                                                << "overspeed"
                                                << "Tipo desconocido";
        QTest::newRow("type geofence unknown") << "type"
                                               << "geofence"
                                               << "Tipo desconocido";
        QTest::newRow("type empty") << "type"
                                    << ""
                                    << "Tipo desconocido";
        QTest::newRow("alarm overspeed") << "alarm"
                                         << "overspeed"
                                         << "Exceso de velocidad";
        QTest::newRow("alarm sos") << "alarm"
                                   << "sos"
                                   << "Botón de pánico (SOS)";
        QTest::newRow("alarm geofenceEnter") << "alarm"
                                             << "geofenceEnter"
                                             << "Entrada a geocerca";
        QTest::newRow("alarm lowspeed") << "alarm"
                                        << "lowspeed"
                                        << "Velocidad baja";
        QTest::newRow("alarm lowSpeed unknown") << "alarm"
                                                << "lowSpeed"
                                                << "Tipo desconocido";
        QTest::newRow("alarm list unknown") << "alarm"
                                            << "sos,overspeed"
                                            << "Tipo desconocido";
        QTest::newRow("alarm alarm unknown") << "alarm"
                                             << "alarm"
                                             << "Tipo desconocido";
        QTest::newRow("result cut off") << "result"
                                        << "Cut off fuel supply: Success!"
                                        << "¡Corte del suministro de combustible: Éxito!";
        QTest::newRow("result already cut")
            << "result"
            << "Already in the state of fuel supply cut off, the command is not running!"
            << "¡Ya en el estado de corte de suministro de combustible, el comando no se está "
               "ejecutando!";
        QTest::newRow("result no response") << "result"
                                            << "No response from device!"
                                            << "¡No hay respuesta del dispositivo!";
        QTest::newRow("result other case") << "result"
                                           << "cut off fuel supply: success!"
                                           << "Tipo desconocido";
        QTest::newRow("result extra space") << "result"
                                            << "No response from device! "
                                            << "Tipo desconocido";
        QTest::newRow("result empty") << "result"
                                      << ""
                                      << "Tipo desconocido";
    }
    void lookups() {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, text);
        if (table == QLatin1String("event")) QCOMPARE(toReadableEvent(key), text);
        if (table == QLatin1String("type")) QCOMPARE(getReadableNotificationType(key), text);
        if (table == QLatin1String("alarm")) QCOMPARE(getReadableAlarmType(key), text);
        if (table == QLatin1String("result")) QCOMPARE(getReadableCommandResultType(key), text);
    }

    // Every event type and alarm kind a tracking server sends has a Spanish text, in the
    // event texts and in the rule texts.
    void everyTypeOfTheServerHasASpanishText() {
        const QStringList types = {"commandResult",
                                   "deviceOnline",
                                   "deviceUnknown",
                                   "deviceOffline",
                                   "deviceInactive",
                                   "queuedCommandSent",
                                   "deviceMoving",
                                   "deviceStopped",
                                   "deviceOverspeed",
                                   "deviceFuelDrop",
                                   "deviceFuelIncrease",
                                   "geofenceEnter",
                                   "geofenceExit",
                                   "geofenceCrossed",
                                   "proximityEnter",
                                   "proximityExit",
                                   "unaccompaniedMotion",
                                   "alarm",
                                   "ignitionOn",
                                   "ignitionOff",
                                   "maintenance",
                                   "driverChanged",
                                   "media"};
        for (const QString& type : types) {
            QVERIFY2(toReadableEvent(type) != type, qPrintable(type));
            QVERIFY2(getReadableNotificationType(type) != QLatin1String("Tipo desconocido"),
                     qPrintable(type));
        }
        const QStringList kinds = {
            "general",       "sos",           "vibration",     "movement",
            "lowspeed",      "overspeed",     "fallDown",      "lowPower",
            "lowBattery",    "fault",         "powerOff",      "powerOn",
            "door",          "lock",          "unlock",        "geofence",
            "geofenceEnter", "geofenceExit",  "gpsAntennaCut", "accident",
            "tow",           "idle",          "highRpm",       "hardAcceleration",
            "hardBraking",   "hardCornering", "laneChange",    "fatigueDriving",
            "powerCut",      "powerRestored", "jamming",       "temperature",
            "parking",       "bonnet",        "footBrake",     "fuelLeak",
            "tampering",     "removing"};
        for (const QString& kind : kinds)
            QVERIFY2(getReadableAlarmType(kind) != QLatin1String("Tipo desconocido"),
                     qPrintable(kind));
    }

    void alarmKeys() {
        const QStringList& keys = alarmTypes();
        // Pins the number of keys and three places in the list, so adding or removing a key means
        // changing this test as well.
        QCOMPARE(keys.size(), 38);
        QCOMPARE(keys.first(), QStringLiteral("general"));
        QCOMPARE(keys[4], QStringLiteral("lowspeed"));
        QCOMPARE(keys.last(), QStringLiteral("removing"));
        // Ties the list to the label table: a key without a label falls back to "Tipo desconocido"
        // and fails here.
        for (const QString& key : keys)
            QVERIFY(getReadableAlarmType(key) != QLatin1String("Tipo desconocido"));
    }

    // A missing position gives grey, on line or offline. With a position, offline gives blue and
    // unknown gives grey. On line, the ignition picks one of two pairs. With it on, the colour is
    // green if motion is true or the speed is above 0, else amber. With it off, indigo needs a
    // speed above a small threshold and a motion that is not false, else the colour is red.
    void statusColor_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<bool>("ignition");
        QTest::addColumn<std::optional<bool>>("motion");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("color");
        const std::optional<bool> absent, yes = true, no = false;
        // Enums go through the table as int, so they need no meta-type declaration of their own.
        const auto c = [](StatusColor s) { return int(s); };
        QTest::newRow("no position")
            << "online" << false << true << yes << 5.0 << c(StatusColor::grey);
        QTest::newRow("on moving")
            << "online" << true << true << yes << 0.0 << c(StatusColor::green);
        QTest::newRow("on speed") << "online" << true << true << absent << 0.1
                                  << c(StatusColor::green);
        QTest::newRow("on motion absent speed 0")
            << "online" << true << true << absent << 0.0 << c(StatusColor::amber);
        // With the ignition on, speed 3.0 overrules motion false.
        QTest::newRow("on still fast")
            << "online" << true << true << no << 3.0 << c(StatusColor::green);
        // Motion true alone is not enough with the ignition off: 0.3 stays red, while 1.0 in the
        // next row gives indigo.
        QTest::newRow("off motion true slow is red")
            << "online" << true << false << yes << 0.3 << c(StatusColor::red);
        QTest::newRow("off motion true fast is indigo")
            << "online" << true << false << yes << 1.0 << c(StatusColor::indigo);
        // With the ignition off, motion false overrules even speed 9.0, the reverse of the "on
        // still fast" row.
        QTest::newRow("off still") << "online" << true << false << no << 9.0 << c(StatusColor::red);
        QTest::newRow("off absent slow")
            << "online" << true << false << absent << 0.5 << c(StatusColor::red);
        // 0.5 in the row before still counts as standing; 0.6 is above the threshold.
        QTest::newRow("off absent fast")
            << "online" << true << false << absent << 0.6 << c(StatusColor::indigo);
        // Comparisons such as > and == are false for NaN, so the speed shows neither moving nor
        // standing. With motion absent nothing is known and the colour is grey; motion false in
        // the next row settles it as amber.
        QTest::newRow("on nan speed absent motion")
            << "online" << true << true << absent << std::nan("") << c(StatusColor::grey);
        QTest::newRow("on nan speed motion false")
            << "online" << true << true << no << std::nan("") << c(StatusColor::amber);
        QTest::newRow("offline") << "offline" << true << true << yes << 50.0
                                 << c(StatusColor::blue);
        QTest::newRow("offline no position")
            << "offline" << false << true << yes << 50.0 << c(StatusColor::grey);
        QTest::newRow("unknown") << "unknown" << true << true << yes << 50.0
                                 << c(StatusColor::grey);
    }
    void statusColor() {
        QFETCH(QString, status);
        QFETCH(bool, hasPosition);
        QFETCH(bool, ignition);
        QFETCH(std::optional<bool>, motion);
        QFETCH(double, speed);
        QFETCH(int, color);
        DeviceModel device;
        device.status = *statusValues().valueOf(status);
        PositionModel position = basePosition();
        position.attributes.ignition = ignition;
        position.attributes.motion = motion;
        position.speed = speed;
        QCOMPARE(int(getDeviceStatusColor(device, hasPosition ? &position : nullptr)), color);
    }

    // The count bar's states: one connection state, and moving or stopped only on line with a
    // position ("motion" decides when present, else a speed above 0.5 knots).
    void fleetStates_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<std::optional<bool>>("motion");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QList<int>>("states");
        const std::optional<bool> absent, yes = true, no = false;
        const int on = int(FleetState::online), off = int(FleetState::offline),
                  unknown = int(FleetState::unknown), moving = int(FleetState::moving),
                  stopped = int(FleetState::stopped);
        // Without a position there is no moving or stopped state, even though the row carries
        // motion true.
        QTest::newRow("on, no position") << "online" << false << yes << 9.0 << QList{on};
        QTest::newRow("on, motion") << "online" << true << yes << 0.0 << QList{on, moving};
        // Here motion false wins over 30 knots, unlike the status colour, where speed can win
        // while the ignition is on.
        QTest::newRow("on, motion false but fast")
            << "online" << true << no << 30.0 << QList{on, stopped};
        QTest::newRow("on, speed above jitter")
            << "online" << true << absent << 0.6 << QList{on, moving};
        // The limit is exclusive: 0.5 counts as stopped, and 0.6 in the row before as moving.
        QTest::newRow("on, speed jitter")
            << "online" << true << absent << 0.5 << QList{on, stopped};
        // NaN > 0.5 is false, so such a speed ends as stopped and not as a state of its own.
        QTest::newRow("on, speed not a number")
            << "online" << true << absent << std::nan("") << QList{on, stopped};
        QTest::newRow("off, last seen moving") << "offline" << true << yes << 40.0 << QList{off};
        QTest::newRow("unknown") << "unknown" << true << yes << 40.0 << QList{unknown};
    }
    void fleetStates() {
        QFETCH(QString, status);
        QFETCH(bool, hasPosition);
        QFETCH(std::optional<bool>, motion);
        QFETCH(double, speed);
        QFETCH(QList<int>, states);
        DeviceModel device;
        device.status = *statusValues().valueOf(status);
        PositionModel position = basePosition();
        position.attributes.motion = motion;
        position.speed = speed;
        const unsigned bits = fleetStateBits(device, hasPosition ? &position : nullptr);
        // Goes through the whole kFleetStates list and compares presence with the expected states,
        // so a bit that should not be set fails the row just like a missing one.
        for (FleetState state : kFleetStates)
            QCOMPARE(inFleetState(bits, state), states.contains(int(state)));
        QCOMPARE(fleetStateLabel(FleetState::online), QStringLiteral("En línea"));
        QCOMPARE(fleetStateLabel(FleetState::stopped), QStringLiteral("Detenido"));
    }

    void statusColorHexes() {
        QCOMPARE(statusColorHex(StatusColor::amber), QStringLiteral("#FFC107"));
        QCOMPARE(statusColorHex(StatusColor::indigo), QStringLiteral("#3F51B5"));
    }

    // The scheme http becomes ws and https becomes wss, slashes at the end are dropped, and
    // /api/socket is appended. A path in the base, such as /gps, stays in front of it.
    void webSocketUrl_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("https with slash") << "https://gps.example.com/"
                                          << "wss://gps.example.com/api/socket";
        QTest::newRow("http port two slashes") << "http://10.0.0.5:8082//"
                                               << "ws://10.0.0.5:8082/api/socket";
        // An empty base is not an error: the result is the path alone, and a base made of slashes
        // ends the same way.
        QTest::newRow("empty") << ""
                               << "/api/socket";
        QTest::newRow("path kept") << "https://h/gps"
                                   << "wss://h/gps/api/socket";
        QTest::newRow("only slashes") << "///"
                                      << "/api/socket";
    }
    void webSocketUrl() {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QCOMPARE(toWebSocketUrl(base), url);
    }

    // The rows follow an order of preference: charging sets the symbol, otherwise a known level
    // decides, then the voltage, and with none of them the battery is unknown. The marks -1 and
    // "-" stand for an absent colour and text, since these columns hold plain values.
    void battery_data() {
        QTest::addColumn<std::optional<qint64>>("level");
        QTest::addColumn<std::optional<double>>("volts");
        QTest::addColumn<std::optional<bool>>("charge");
        QTest::addColumn<int>("symbol");
        QTest::addColumn<int>("color");     // -1: none
        QTest::addColumn<QString>("text");  // "-": none
        const std::optional<qint64> noLevel;
        const std::optional<double> noVolts;
        const std::optional<bool> noCharge;
        const auto s = [](BatterySymbol v) { return int(v); };
        const auto c = [](BatteryColor v) { return int(v); };
        QTest::newRow("charging 35")
            << std::optional<qint64>(35) << noVolts << std::optional<bool>(true)
            << s(BatterySymbol::charging) << c(BatteryColor::orange) << "35%";
        // Charging changes the symbol and not the colour, which still follows the level: 20 is red
        // here and in the "level 20" row.
        QTest::newRow("charging 20")
            << std::optional<qint64>(20) << noVolts << std::optional<bool>(true)
            << s(BatterySymbol::charging) << c(BatteryColor::red) << "20%";
        // Without a level the colour while charging is green, and no text is given.
        QTest::newRow("charging no level")
            << noLevel << noVolts << std::optional<bool>(true) << s(BatterySymbol::charging)
            << c(BatteryColor::green) << "-";
        QTest::newRow("nothing known")
            << noLevel << noVolts << noCharge << s(BatterySymbol::unknown) << -1 << "-";
        // Charge false says no more than an absent value when level and voltage are both missing.
        QTest::newRow("not charging nothing known")
            << noLevel << noVolts << std::optional<bool>(false) << s(BatterySymbol::unknown) << -1
            << "-";
        // The voltage has its own colour limits: 3.49 is red, 3.7 orange and 4.0 green. The symbol
        // is full in all three rows, and the text keeps at least one decimal, as in "4.0 v".
        QTest::newRow("3.7 V") << noLevel << std::optional<double>(3.7)
                               << std::optional<bool>(false) << s(BatterySymbol::full)
                               << c(BatteryColor::orange) << "3.7 v";
        QTest::newRow("4.0 V") << noLevel << std::optional<double>(4.0) << noCharge
                               << s(BatterySymbol::full) << c(BatteryColor::green) << "4.0 v";
        QTest::newRow("3.49 V") << noLevel << std::optional<double>(3.49) << noCharge
                                << s(BatterySymbol::full) << c(BatteryColor::red) << "3.49 v";
        QTest::newRow("level 9") << std::optional<qint64>(9) << noVolts << noCharge
                                 << s(BatterySymbol::empty) << c(BatteryColor::red) << "9%";
        QTest::newRow("level 20") << std::optional<qint64>(20) << noVolts << noCharge
                                  << s(BatterySymbol::oneBar) << c(BatteryColor::red) << "20%";
        // Red reaches 20 and orange begins at 21, while the symbol stays at one bar, so colour and
        // symbol have separate limits.
        QTest::newRow("level 21") << std::optional<qint64>(21) << noVolts << noCharge
                                  << s(BatterySymbol::oneBar) << c(BatteryColor::orange) << "21%";
        // With both known, the level wins: the text is 30% and the colour orange, although 3.0
        // volts is lower than the 3.49 that gives red.
        QTest::newRow("level 30") << std::optional<qint64>(30) << std::optional<double>(3.0)
                                  << noCharge << s(BatterySymbol::fourBars)
                                  << c(BatteryColor::orange) << "30%";
        QTest::newRow("level 41") << std::optional<qint64>(41) << noVolts << noCharge
                                  << s(BatterySymbol::fourBars) << c(BatteryColor::green) << "41%";
        QTest::newRow("level 60") << std::optional<qint64>(60) << noVolts << noCharge
                                  << s(BatterySymbol::sixBars) << c(BatteryColor::green) << "60%";
        QTest::newRow("level 95") << std::optional<qint64>(95) << noVolts << noCharge
                                  << s(BatterySymbol::full) << c(BatteryColor::green) << "95%";
    }
    void battery() {
        QFETCH(std::optional<qint64>, level);
        QFETCH(std::optional<double>, volts);
        QFETCH(std::optional<bool>, charge);
        QFETCH(int, symbol);
        QFETCH(int, color);
        QFETCH(QString, text);
        const BatteryInfo info = getBatteryInfo(level, volts, charge);
        QCOMPARE(int(info.symbol), symbol);
        QCOMPARE(info.color ? int(*info.color) : -1, color);
        QCOMPARE(info.text.value_or(QStringLiteral("-")), text);
    }

    // The reader drops the last point of a ring of two or more, taking it for the closing point
    // without requiring it to equal the first. The form is strict: one blank after the word, a
    // comma and one blank between points, one blank between numbers. The malformed texts below
    // give an empty list and not an error.
    void parsePolygon_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QList<LatLng>>("points");
        QTest::newRow("closed ring") << "POLYGON ((19.5 -99.1, 19.6 -99.1, 19.6 -99.2, 19.5 -99.1))"
                                     << QList<LatLng>{{19.5, -99.1}, {19.6, -99.1}, {19.6, -99.2}};
        QTest::newRow("open ring loses its last point")
            << "POLYGON ((1.0 2.0, 3.0 4.0, 5.0 6.0))" << QList<LatLng>{{1, 2}, {3, 4}};
        QTest::newRow("outer blanks trimmed")
            << "  POLYGON ((1 2, 3 4, 1 2))  " << QList<LatLng>{{1, 2}, {3, 4}};
        QTest::newRow("one point stays") << "POLYGON ((1 2))" << QList<LatLng>{{1, 2}};
        // Two points go in and the second is dropped as the closing one; the 9 in both points is
        // skipped.
        QTest::newRow("third number ignored")
            << "POLYGON ((1 2 9, 3 4 9))" << QList<LatLng>{{1, 2}};
        QTest::newRow("exponent") << "POLYGON ((1e-7 2, 3 4))" << QList<LatLng>{{1e-7, 2}};
        QTest::newRow("empty") << "" << QList<LatLng>{};
        QTest::newRow("no space after word") << "POLYGON((1 2, 3 4, 1 2))" << QList<LatLng>{};
        QTest::newRow("circle") << "CIRCLE (19.5 -99.1, 300)" << QList<LatLng>{};
        QTest::newRow("comma without space") << "POLYGON ((1 2,3 4,1 2))" << QList<LatLng>{};
        QTest::newRow("double blank") << "POLYGON ((1  2, 3 4, 1 2))" << QList<LatLng>{};
        QTest::newRow("not numbers") << "POLYGON ((a b, 3 4, 1 2))" << QList<LatLng>{};
        QTest::newRow("nan") << "POLYGON ((nan 2, 3 4, 1 2))" << QList<LatLng>{};
        // The first 1 is a full-width digit, a different character from ASCII 1. A parser that
        // took all Unicode digits would accept it.
        QTest::newRow("non-ASCII digits")
            << QString::fromUtf8("POLYGON ((１ 2, 3 4, 1 2))") << QList<LatLng>{};
        // A point off the globe makes the whole area unreadable as a polygon (a ring written
        // longitude first, as other formats do, has longitudes where latitudes belong).
        QTest::newRow("longitude first")
            << "POLYGON ((-99.1 19.5, -99.1 19.6, -99.2 19.6, -99.1 19.5))" << QList<LatLng>{};
        QTest::newRow("latitude above 90") << "POLYGON ((90.5 2, 3 4, 1 2))" << QList<LatLng>{};
        QTest::newRow("longitude below -180")
            << "POLYGON ((1 -180.01, 3 4, 1 2))" << QList<LatLng>{};
        // The limits belong to the valid range: 90 and -90, 180 and -180 are accepted. The fourth
        // point repeats the first and is dropped.
        QTest::newRow("the globe's edges are on it")
            << "POLYGON ((90 180, -90 -180, 0 0, 90 180))"
            << QList<LatLng>{{90, 180}, {-90, -180}, {0, 0}};
    }
    void parsePolygon() {
        QFETCH(QString, area);
        QFETCH(QList<LatLng>, points);
        // The :: reaches the free function, which the slot of the same name hides.
        QCOMPARE(::parsePolygon(area), points);
    }

    void writeArea() {
        const QString text =
            QStringLiteral("POLYGON ((19.5 -99.1, 19.6 -99.1, 19.6 -99.2, 19.5 -99.1))");
        const QList<LatLng> open{{19.5, -99.1}, {19.6, -99.1}, {19.6, -99.2}};
        // An open ring is closed by repeating its first point at the end.
        QCOMPARE(convertPointsToStringArea(open), text);
        QCOMPARE(open.size(), 3);  // the caller's list is not changed
        QList<LatLng> closed = open;
        closed.append(open.first());
        // A list that is already closed gives the same text, so the closing point is not written
        // twice.
        QCOMPARE(convertPointsToStringArea(closed), text);
        QCOMPARE(convertPointsToStringArea({{20, -100}, {21, -100}, {21, -101}}),
                 QStringLiteral("POLYGON ((20.0 -100.0, 21.0 -100.0, 21.0 -101.0, 20.0 -100.0))"));
        // Writing adds the closing point and reading drops it, so the three points come back as
        // they went in. The longitude 0.1 + 0.2 needs all of its 17 digits to survive the trip.
        QCOMPARE(::parsePolygon(convertPointsToStringArea({{1e-7, 0.1 + 0.2}, {1, 2}, {3, 4}})),
                 (QList<LatLng>{{1e-7, 0.1 + 0.2}, {1, 2}, {3, 4}}));
    }

    // Rings that must never reach the server, each with the error that refuses it.
    void writeAreaRefuses_data() {
        QTest::addColumn<QList<LatLng>>("points");
        QTest::addColumn<QString>("error");
        const QString tooFew = QStringLiteral("El polígono debe tener al menos 3 puntos");
        const QString offGlobe = QStringLiteral("Coordenadas fuera de rango");
        QTest::newRow("two points") << QList<LatLng>{{1, 2}, {3, 4}} << tooFew;
        // A ring closed by an earlier save and then cut down by one vertex: "A, C, A".
        QTest::newRow("two vertices and the closing point")
            << QList<LatLng>{{1, 2}, {5, 6}, {1, 2}} << tooFew;
        // Three entries but two different places, which is too few for a polygon.
        QTest::newRow("a vertex twice") << QList<LatLng>{{1, 2}, {3, 4}, {3, 4}} << tooFew;
        QTest::newRow("not a number") << QList<LatLng>{{qQNaN(), 2}, {3, 4}, {5, 6}} << offGlobe;
        QTest::newRow("latitude off the globe")
            << QList<LatLng>{{1, 2}, {-99.1, 19.5}, {5, 6}} << offGlobe;
    }
    void writeAreaRefuses() {
        QFETCH(QList<LatLng>, points);
        QFETCH(QString, error);
        try {
            const QString text = convertPointsToStringArea(points);
            QFAIL(qPrintable(QStringLiteral("accepted: ") + text));
        } catch (const AppException& e) {
            QCOMPARE(e.message(), error);
        }
    }

    // Circle texts read, written back in shortest form, and read again as the same circle;
    // every malformed text reads as no circle.
    void circleText_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<CircleArea>("circle");
        QTest::addColumn<QString>("written");
        // A good row lists the text, the circle it must give, and the text written back. The two
        // texts differ when the input was not in shortest form: 1e3 comes back as 1000.0.
        const auto good = [](const char* tag, const QString& area, CircleArea circle,
                             const QString& written) {
            QTest::newRow(tag) << area << true << circle << written;
        };
        // Fills the last two columns with empty values, because circleText returns before it would
        // compare them.
        const auto bad = [](const char* tag, const QString& area) {
            QTest::newRow(tag) << area << false << CircleArea{} << QString();
        };
        good("whole numbers", "CIRCLE (19.5 -99.1, 300)", {{19.5, -99.1}, 300},
             "CIRCLE (19.5 -99.1, 300.0)");
        good("as the server writes it", "CIRCLE (19.0 -99.0, 500.0)", {{19, -99}, 500},
             "CIRCLE (19.0 -99.0, 500.0)");
        good("shortest numbers", "CIRCLE (0.30000000000000004 -99.123456789, 1234.5)",
             {{0.1 + 0.2, -99.123456789}, 1234.5},
             "CIRCLE (0.30000000000000004 -99.123456789, 1234.5)");
        good("exponents", "CIRCLE (1e-7 2, 1e3)", {{1e-7, 2}, 1000}, "CIRCLE (1e-7 2.0, 1000.0)");
        good("outer blanks trimmed", "  CIRCLE (1 2, 3)  ", {{1, 2}, 3}, "CIRCLE (1.0 2.0, 3.0)");
        good("the globe's edges", "CIRCLE (-90 180, 0.5)", {{-90, 180}, 0.5},
             "CIRCLE (-90.0 180.0, 0.5)");
        bad("missing radius", "CIRCLE (19.5 -99.1)");
        bad("empty radius", "CIRCLE (19.5 -99.1, )");
        bad("NaN radius", "CIRCLE (19.5 -99.1, NaN)");
        bad("NaN latitude", "CIRCLE (nan -99.1, 300)");
        bad("radius too large for a double", "CIRCLE (19.5 -99.1, 1e400)");
        bad("latitude 91", "CIRCLE (91 -99.1, 300)");
        bad("longitude below -180", "CIRCLE (19.5 -180.5, 300)");
        bad("negative radius", "CIRCLE (19.5 -99.1, -300)");
        bad("zero radius", "CIRCLE (19.5 -99.1, 0)");
        bad("trailing junk", "CIRCLE (19.5 -99.1, 300) x");
        bad("unit after the radius", "CIRCLE (19.5 -99.1, 300 m)");
        bad("three coordinates", "CIRCLE (19.5 -99.1 7, 300)");
        bad("one coordinate", "CIRCLE (19.5, 300)");
        bad("two radii", "CIRCLE (19.5 -99.1, 300, 400)");
        bad("not closed", "CIRCLE (19.5 -99.1, 300");
        bad("no space after the word", "CIRCLE(19.5 -99.1, 300)");
        bad("polygon", "POLYGON ((1 2, 3 4, 5 6, 1 2))");
        bad("line", "LINESTRING (1 2, 3 4)");
        bad("empty", "");
    }
    void circleText() {
        QFETCH(QString, area);
        QFETCH(bool, readable);
        QFETCH(CircleArea, circle);
        QFETCH(QString, written);
        const std::optional<CircleArea> read = parseCircle(area);
        QCOMPARE(read.has_value(), readable);
        // The general reader must agree with parseCircle on the same text.
        const AreaShape shape = AreaShape::read(area);
        if (!readable) {
            // Not being a circle does not make a text unreadable: the polygon and line rows are
            // valid areas of another kind, so just Circle is ruled out here.
            QVERIFY(shape.kind != AreaShape::Kind::Circle);
            return;
        }
        QCOMPARE(read->centre, circle.centre);
        QCOMPARE(read->radius, circle.radius);
        QCOMPARE(convertCircleToStringArea(*read), written);
        // Reads the written text again and compares whole optionals, so both the value and its
        // presence are checked.
        QCOMPARE(parseCircle(written), read);
        QCOMPARE(int(shape.kind), int(AreaShape::Kind::Circle));
        QCOMPARE(shape.circle, circle);
    }

    void writeCircleRefuses_data() {
        QTest::addColumn<CircleArea>("circle");
        QTest::addColumn<QString>("error");
        const QString offGlobe = QStringLiteral("Coordenadas fuera de rango");
        const QString badRadius = QStringLiteral("El radio debe ser mayor que cero");
        QTest::newRow("latitude off the globe") << CircleArea{{91, 2}, 10} << offGlobe;
        QTest::newRow("centre not a number") << CircleArea{{1, qQNaN()}, 10} << offGlobe;
        QTest::newRow("zero radius") << CircleArea{{1, 2}, 0} << badRadius;
        QTest::newRow("negative radius") << CircleArea{{1, 2}, -5} << badRadius;
        // NaN compares false with zero both ways, so a test for radius <= 0 would miss it.
        QTest::newRow("radius not a number") << CircleArea{{1, 2}, qQNaN()} << badRadius;
        // Infinity is greater than zero, so a plain sign check would let it through; it gets the
        // same error as zero.
        QTest::newRow("infinite radius") << CircleArea{{1, 2}, qInf()} << badRadius;
    }
    void writeCircleRefuses() {
        QFETCH(CircleArea, circle);
        QFETCH(QString, error);
        try {
            const QString text = convertCircleToStringArea(circle);
            QFAIL(qPrintable(QStringLiteral("accepted: ") + text));
        } catch (const AppException& e) {
            QCOMPARE(e.message(), error);
        }
    }

    // What kind of area a text is, and the points of polygons and lines.
    void areaShapes_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<LatLng>>("points");
        const int none = int(AreaShape::Kind::None);
        const int line = int(AreaShape::Kind::Line);
        QTest::newRow("polygon") << "POLYGON ((1 2, 3 4, 5 6, 1 2))"
                                 << int(AreaShape::Kind::Polygon)
                                 << QList<LatLng>{{1, 2}, {3, 4}, {5, 6}};
        // parsePolygon itself returns two points for this text, as its "outer blanks trimmed" row
        // shows; AreaShape asks for at least three and gives None.
        QTest::newRow("polygon of two points")
            << "POLYGON ((1 2, 3 4, 1 2))" << none << QList<LatLng>{};
        QTest::newRow("circle") << "CIRCLE (1 2, 3)" << int(AreaShape::Kind::Circle)
                                << QList<LatLng>{};
        QTest::newRow("line of two points") << "LINESTRING (19.5 -99.1, 19.6 -99.2)" << line
                                            << QList<LatLng>{{19.5, -99.1}, {19.6, -99.2}};
        // A line has no closing point, so its last point stays even when it equals the first.
        QTest::newRow("line keeps its last point")
            << "  LINESTRING (1 2, 3 4, 1 2)  " << line << QList<LatLng>{{1, 2}, {3, 4}, {1, 2}};
        QTest::newRow("line with one point") << "LINESTRING (1 2)" << none << QList<LatLng>{};
        QTest::newRow("empty line") << "LINESTRING ()" << none << QList<LatLng>{};
        // One bad point empties the whole line; the good point before it is not kept.
        QTest::newRow("line off the globe") << "LINESTRING (1 2, 95 4)" << none << QList<LatLng>{};
        QTest::newRow("line with NaN") << "LINESTRING (1 2, NaN 4)" << none << QList<LatLng>{};
        QTest::newRow("line with a lone number")
            << "LINESTRING (1 2, 3)" << none << QList<LatLng>{};
        QTest::newRow("line with trailing junk")
            << "LINESTRING (1 2, 3 4) x" << none << QList<LatLng>{};
        QTest::newRow("line without blanks after commas")
            << "LINESTRING (1 2,3 4)" << none << QList<LatLng>{};
        QTest::newRow("text") << "geocerca" << none << QList<LatLng>{};
    }
    void areaShapes() {
        QFETCH(QString, area);
        QFETCH(int, kind);
        QFETCH(QList<LatLng>, points);
        const AreaShape shape = AreaShape::read(area);
        QCOMPARE(int(shape.kind), kind);
        QCOMPARE(shape.points, points);
        // For areas that are not lines parseLine must be empty, although the first polygon row
        // does carry points.
        QCOMPARE(parseLine(area), kind == int(AreaShape::Kind::Line) ? points : QList<LatLng>{});
    }

    // The texts follow from knots times 1.852, rounded to two decimals and then written in
    // shortest form: 10 gives 18.52, while 27 gives 50.004, shown as 50.0 and not 50.00.
    void speed_data() {
        QTest::addColumn<double>("knots");
        QTest::addColumn<QString>("text");
        QTest::newRow("10") << 10.0 << "18.52 km/h";
        QTest::newRow("0") << 0.0 << "0.0 km/h";
        QTest::newRow("27") << 27.0 << "50.0 km/h";
        QTest::newRow("rounded") << 1.0 / 3 << "0.62 km/h";
    }
    void speed() {
        QFETCH(double, knots);
        QFETCH(QString, text);
        QCOMPARE(speedText(knots), text);
    }

    void positionInfoMinimal() {
        PositionModel p = basePosition();
        const QList<PositionInfo> rows = getPositionInfo(p);
        QStringList labels;
        for (const PositionInfo& r : rows) labels << r.label;
        QCOMPARE(labels.join('|'),
                 QStringLiteral("Id|Hora del Servidor|Hora del dispositivo|Hora ajustada|Latitud|"
                                "Longitud|Velocidad|Distancia|Distancia Total|Ángulo|Encendido"));
        QCOMPARE(rows[6].value, QStringLiteral("18.52 km/h"));
        QCOMPARE(rows[7].value, QStringLiteral("N/A"));
        QCOMPARE(rows[8].value, QStringLiteral("N/A"));
        QCOMPARE(rows[8].icon, QStringLiteral("social_distance"));
        QCOMPARE(rows[9].value, QStringLiteral("90.0°"));
        QCOMPARE(rows[4].value, QStringLiteral("19.4326"));
        QCOMPARE(rows.last().value, QStringLiteral("No"));
    }

    void positionInfoFull() {
        // In this POSIX form the sign is reversed: <+01>-1 names a zone one hour ahead of UTC. A
        // zone other than UTC lets the test notice whether device time is shown in local time.
        qputenv("TZ", "<+01>-1");
        tzset();
        const PositionModel p = PositionModel::fromJson(fixture("position.json"));
        const QList<PositionInfo> rows = getPositionInfo(p);
        // The full record gives 38 rows. Most checks below go by label, so they do not depend on
        // the position of a row.
        QCOMPARE(rows.size(), 38);
        QHash<QString, QString> byLabel;
        for (const PositionInfo& r : rows) byLabel.insert(r.label, r.value);
        QCOMPARE(byLabel["Hora del dispositivo"], QStringLiteral("05-03-2024 3:07:09 PM"));
        // The result keeps its English wording here, although getReadableCommandResultType has a
        // translation for this very text.
        QCOMPARE(byLabel["Resultado de comando"], QStringLiteral("Cut off fuel supply: Success!"));
        QCOMPARE(byLabel["Distancia"], QStringLiteral("1.23 km"));
        QCOMPARE(byLabel["Distancia Total"], QStringLiteral("0.00 km"));
        QCOMPARE(byLabel["Dirección"], QStringLiteral("Av. Reforma 1, CDMX"));
        QCOMPARE(byLabel["Encendido"], QStringLiteral("Sí"));
        QCOMPARE(byLabel["Movimiento"], QStringLiteral("Sí"));
        QCOMPARE(byLabel["Batería"], QStringLiteral("3.70 V"));
        QCOMPARE(byLabel["Nivel de batería"], QStringLiteral("85%"));
        QCOMPARE(byLabel["Cargando"], QStringLiteral("No"));
        QCOMPARE(byLabel["Energía"], QStringLiteral("12.00 V"));
        QCOMPARE(byLabel["Bloqueado"], QStringLiteral("No"));
        QCOMPARE(byLabel["Satélites"], QStringLiteral("9"));
        QCOMPARE(byLabel["Geocercas"], QStringLiteral("[3, 7]"));
        QCOMPARE(byLabel["Horas de motor"], QStringLiteral("2 h 30 min"));
        QCOMPARE(byLabel["RSSI"], QStringLiteral("-70"));
        QCOMPARE(byLabel["HDOP"], QStringLiteral("0.80"));
        QCOMPARE(byLabel["Odómetro"], QStringLiteral("120450"));
        // The ADC rows take three forms: ADC1 has two decimals and a V, ADC2 is a plain number,
        // and ADC3, a JSON object, is printed as compact JSON.
        QCOMPARE(byLabel["ADC1"], QStringLiteral("3.30V"));
        QCOMPARE(byLabel["ADC2"], QStringLiteral("4.5"));
        QCOMPARE(byLabel["ADC3"], QStringLiteral("{\"raw\":[1,2]}"));
        QCOMPARE(rows[13].icon, QStringLiteral("motion_photos_on"));
        QCOMPARE(rows.last().label, QStringLiteral("ADC3"));
    }

    void positionInfoDetails() {
        PositionModel p = basePosition();
        p.geofenceIds = std::vector<qint64>{};
        p.attributes.motion = false;
        p.courseDegrees = 359.5;
        const QList<PositionInfo> rows = getPositionInfo(p);
        QHash<QString, PositionInfo> byLabel;
        for (const PositionInfo& r : rows) byLabel.insert(r.label, r);
        QCOMPARE(byLabel["Geocercas"].value, QStringLiteral("[]"));
        QCOMPARE(byLabel["Movimiento"].value, QStringLiteral("No"));
        QCOMPARE(byLabel["Movimiento"].icon, QStringLiteral("motion_photos_off"));
        QCOMPARE(byLabel["Ángulo"].value, QStringLiteral("359.5°"));
    }

    void formattedAttributes_data() {
        // Minutes are cut and not rounded: 59,999 ms is still 0 min. 9,000,000 ms is 2 h with
        // 1,800,000 ms left, or 30 min.
        QTest::addColumn<std::optional<qint64>>("hours");
        QTest::addColumn<QString>("text");
        // The server counts engine time in milliseconds.
        QTest::newRow("59 s") << std::optional<qint64>(59'000) << "0 h 0 min";
        QTest::newRow("1 h") << std::optional<qint64>(3'600'000) << "1 h 0 min";
        QTest::newRow("2 h 30 min") << std::optional<qint64>(9'000'000) << "2 h 30 min";
        QTest::newRow("just under a minute") << std::optional<qint64>(59'999) << "0 h 0 min";
        // 146,304,000,000 ms is 40,640 times 3,600,000, and 40 min are added. The sum does not fit
        // in 32 bits, and the hours do not roll over into days.
        QTest::newRow("40,640 engine hours")
            << std::optional<qint64>(146'304'000'000 + 40 * 60'000) << "40640 h 40 min";
        QTest::newRow("absent") << std::optional<qint64>() << "N/A";
    }
    void formattedAttributes() {
        QFETCH(std::optional<qint64>, hours);
        QFETCH(QString, text);
        PositionAttributes a;
        a.hours = hours;
        QCOMPARE(a.formattedHours(), text);
        QCOMPARE(a.formattedPower(), QStringLiteral("N/A"));
        QCOMPARE(a.formattedBattery(), QStringLiteral("N/A"));
    }

    void jsonValueTexts() {
        QCOMPARE(jsonValueText(Json(5)), QStringLiteral("5"));
        // A real keeps its .0 and so stays distinct from the integer 5.
        QCOMPARE(jsonValueText(Json(5.0)), QStringLiteral("5.0"));
        QCOMPARE(jsonValueText(Json(true)), QStringLiteral("true"));
        QCOMPARE(jsonValueText(Json("x y")), QStringLiteral("x y"));
    }
};

VELMO_TEST_APPLESS_MAIN(UtilsTest)
#include "tst_utils.moc"
