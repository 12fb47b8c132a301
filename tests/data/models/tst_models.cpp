#include <QFile>
#include <QtTest>
#include <ctime>
#include <functional>
#include <map>

#include "data/models/command_type_model.h"
#include "data/models/device_model.h"
#include "data/models/engine_state.h"
#include "data/models/event_model.h"
#include "data/models/geofence_model.h"
#include "data/models/group_model.h"
#include "data/models/notification_model.h"
#include "data/models/notification_types_model.h"
#include "data/models/position_list_reader.h"
#include "data/models/position_model.h"
#include "data/models/push_notification_model.h"
#include "data/models/socket_model.h"
#include "data/models/stop_model.h"
#include "data/models/summary_model.h"
#include "data/models/trip_model.h"
#include "data/models/user_model.h"
#include "data/utils/batery_util.h"
#include "data/utils/device_utils.h"
#include "data/utils/json_readers.h"
#include "data/utils/position_util.h"
#include "record_fixtures.h"
#include "test_program.h"

using json_read::Json;

namespace {
// Returns a newly parsed value on each call, so a test may edit it without changing what the next
// test reads.
Json fixture(const QString& name) {
    return json_read::parseText(fixtureText(name));
}
Json parse(const char* text) {
    return json_read::parseText(std::string_view(text));
}
// Compact text keeps differences that Json's own comparison would miss: 1500 and 1500.0 compare
// equal as numbers but dump differently.
QString dumped(const Json& j) {
    return QString::fromStdString(j.dump());
}

// Reads `json` as the named record and writes it back; throws what the reader throws.
Json readAndWrite(const QString& record, const Json& json) {
    // Built once, on the first call. The keys are the record names used in the data tables below,
    // so a new record type needs an entry here before a row can name it.
    static const std::map<QString, std::function<Json(const Json&)>> kReaders = {
        {"user", [](const Json& j) { return UserModel::fromJson(j).toJson(); }},
        {"device", [](const Json& j) { return DeviceModel::fromJson(j).toJson(); }},
        {"position", [](const Json& j) { return PositionModel::fromJson(j).toJson(); }},
        {"event", [](const Json& j) { return EventModel::fromJson(j).toJson(); }},
        {"trip", [](const Json& j) { return TripModel::fromJson(j).toJson(); }},
        {"stop", [](const Json& j) { return StopModel::fromJson(j).toJson(); }},
        {"summary", [](const Json& j) { return SummaryModel::fromJson(j).toJson(); }},
        {"geofence", [](const Json& j) { return GeofenceModel::fromJson(j).toJson(); }},
        {"notification", [](const Json& j) { return NotificationModel::fromJson(j).toJson(); }},
        {"commandType", [](const Json& j) { return CommandTypeModel::fromJson(j).toJson(); }},
        {"notificationType",
         [](const Json& j) { return NotificationTypesModel::fromJson(j).toJson(); }},
    };
    // at() throws std::out_of_range for a name not in the map. readingRules catches just
    // JsonReadError, so a misspelled record fails the test instead of passing as a reading error.
    return kReaders.at(record)(json);
}

// Maps "trip" to "trip.json" and so on. Devices are the exception: their fixture is a list, which
// is why the device rows below start their pointers with "/0".
QString baseFixture(const QString& record) {
    if (record == QLatin1String("device")) return QStringLiteral("devices.json");
    return record + QStringLiteral(".json");
}
}  // namespace

class ModelsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so the zone set by
    // reportTimesKeepZoneMarking does not leak into later tests.
    void init() {
        qputenv("TZ", "UTC");
        // The C library may keep using the zone it parsed earlier; tzset makes it read the changed
        // TZ.
        tzset();
    }

    // A group: id and name required and strict; no parent (absent or null) reads as the top;
    // the attributes are not read.
    void groupsRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");  // "id name parent", or the error's start
        QTest::newRow("as the server writes it")
            << R"({"id": 3, "name": "Flota Monterrey", "groupId": 1, "attributes": {"a": 1}})"
            << "3 Flota Monterrey 1";
        QTest::newRow("at the top") << R"({"id": 1, "name": "Norte", "groupId": 0})"
                                    << "1 Norte 0";
        QTest::newRow("no parent key") << R"({"id": 1, "name": "Norte"})"
                                       << "1 Norte 0";
        QTest::newRow("null parent") << R"({"id": 1, "name": "Norte", "groupId": null})"
                                     << "1 Norte 0";
        QTest::newRow("name missing") << R"({"id": 1, "groupId": 0})"
                                      << "name: required key is missing";
        QTest::newRow("id with a fraction") << R"({"id": 1.0, "name": "N"})"
                                            << "id: expected an integer";
        QTest::newRow("parent a text") << R"({"id": 1, "name": "N", "groupId": "2"})"
                                       << "groupId: expected an integer";
    }
    void groupsRead() {
        QFETCH(QString, text);
        QFETCH(QString, read);
        try {
            const GroupModel g = GroupModel::fromJson(parse(text.toUtf8().constData()));
            QCOMPARE(QStringLiteral("%1 %2 %3").arg(g.id).arg(g.name).arg(g.groupId), read);
        } catch (const AppException& e) {
            QVERIFY2(e.message().startsWith(read), qPrintable(e.message()));
        }
    }

    // Each row changes one value of a valid record (or removes it) and says whether the record
    // still reads, and if not, how the error starts.
    void readingRules_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value");  // JSON text, or "-" to remove the key
        QTest::addColumn<QString>("error");  // "" when the record reads
        const auto row = [](const char* record, const char* pointer, const char* value,
                            const char* error) {
            QTest::addRow("%s %s = %s", record, pointer, value)
                << record << pointer << value << error;
        };
        row("user", "/latitude", "0", "latitude: expected a number written with a fraction");
        row("user", "/latitude", "0.0", "");
        row("user", "/readonly", "\"false\"", "readonly: expected true or false");
        row("user", "/password", "\"secret\"", "");
        row("user", "/attributes", "-", "attributes: required key is missing");
        row("user", "/attributes/speedUnit", "5", "attributes.speedUnit: expected a text");
        row("user", "/expirationTime", "\"tomorrow\"", "expirationTime: not a valid ISO-8601");
        row("user", "/zoom", "12.0", "zoom: expected an integer");
        row("user", "/email", "-", "email: required key is missing");
        row("device", "/0/status", "\"Online\"",
            "status: expected \"offline\", \"online\" or \"unknown\"");
        row("device", "/0/status", "-", "status: required key is missing");
        row("device", "/0/positionId", "null", "");
        row("device", "/0/category", "null", "");
        // Attributes are read by value: no value of any kind makes a device unreadable.
        row("device", "/0/attributes/speedLimit", "80.5", "");
        row("device", "/0/attributes/speedLimit", "\"80\"", "");
        row("device", "/0/attributes/deviceInactivityStart", "1.5", "");
        row("device", "/0/attributes/fuelDropThreshold", "0.5", "");
        row("device", "/0/attributes/report.ignoreOdometer", "{\"a\": 1}", "");
        row("device", "/0/positionId", "0", "");
        row("device", "/0/lastUpdate", "\"2024-02-30T00:00:00Z\"",
            "lastUpdate: not a valid ISO-8601");
        row("device", "/0/name", "null", "name: expected a text, found null");
        row("device", "/0/contact", "[1, {\"a\": null}]", "");
        row("device", "/0/expirationTime", "5", "");
        row("device", "/0/disabled", "-", "disabled: required key is missing");
        row("device", "/0/groupId", "-", "groupId: required key is missing");
        row("device", "/0", "[]", "expected an object, found a list");
        row("position", "/altitude", "0", "altitude: expected a number written with a fraction");
        row("position", "/latitude", "0", "");
        row("position", "/speed", "3", "");
        row("position", "/accuracy", "5", "accuracy: expected a number written with a fraction");
        row("position", "/course", "\"90\"", "course: expected a number");
        row("position", "/attributes", "-", "attributes: required key is missing");
        row("position", "/attributes/ignition", "-", "");
        row("position", "/attributes/ignition", "null", "");
        row("position", "/attributes/ignition", "1", "");
        row("position", "/attributes/distance", "5", "");
        row("position", "/attributes/batteryLevel", "85.0", "");
        row("position", "/attributes/result", "1", "");
        row("position", "/attributes/status", "\"FFFFFBFF\"", "");
        row("position", "/attributes/power", "[12, 4]", "");
        row("position", "/latitude", "95", "latitude: 95 is outside -90..90");
        row("position", "/latitude", "-90.5", "latitude: -90.5 is outside -90..90");
        row("position", "/longitude", "-999", "longitude: -999 is outside -180..180");
        row("position", "/longitude", "180.0", "");
        row("position", "/network", "null", "");
        row("position", "/network", "-", "");
        row("position", "/network", "\"gsm\"", "network: expected an object");
        row("position", "/network/cellTowers", "-", "");
        row("position", "/network/wifiAccessPoints", "[{\"macAddress\": \"a0:b1\"}]", "");
        row("position", "/network/wifiAccessPoints", "[{\"signalStrength\": -60}]",
            "network.wifiAccessPoints[0].macAddress: required key is missing");
        row("position", "/network/radioType", "-", "network.radioType: required key is missing");
        row("position", "/network/cellTowers/0/cellId", "1.0",
            "network.cellTowers[0].cellId: expected an integer");
        row("position", "/geofenceIds", "null", "");
        row("position", "/geofenceIds", "[1, 2.0]", "geofenceIds[1]: expected an integer");
        row("position", "/geofenceIds", "{}", "geofenceIds: expected a list");
        row("position", "/serverTime", "\"2024-13-01T00:00:00Z\"",
            "serverTime: not a valid ISO-8601");
        row("position", "/fixTime", "-", "fixTime: required key is missing");
        row("position", "/outdated", "null", "");
        row("position", "/id", "18446744073709551615", "id: integer out of 64-bit signed range");
        row("event", "/positionId", "null", "positionId: expected an integer");
        row("event", "/serverTime", "\"garbage\"", "");
        row("event", "/serverTime", "5", "");
        row("event", "/eventTime", "\"garbage\"", "eventTime: not a valid ISO-8601");
        row("event", "/attributes", "null", "");
        row("event", "/attributes", "-", "");
        row("event", "/attributes", "\"x\"", "attributes: expected an object");
        row("event", "/type", "7", "type: expected a text");
        row("trip", "/distance", "1500", "");
        row("trip", "/startOdometer", "1500",
            "startOdometer: expected a number written with a fraction");
        row("trip", "/endTime", "-", "endTime: required key is missing");
        row("trip", "/endTime", "\"later\"", "endTime: not a valid ISO-8601");
        row("trip", "/driverName", "-", "");
        row("trip", "/duration", "60000", "");
        row("trip", "/deviceName", "null", "deviceName: expected a text");
        row("stop", "/distance", "1500", "distance: expected a number written with a fraction");
        row("stop", "/duration", "60000.0", "duration: expected an integer");
        row("stop", "/latitude", "19", "");
        row("summary", "/distance", "1500", "distance: expected a number written with a fraction");
        row("summary", "/averageSpeed", "45", "");
        row("summary", "/engineHours", "null", "engineHours: expected an integer");
        row("geofence", "/calendarId", "null", "calendarId: expected an integer");
        row("geofence", "/description", "-", "");
        row("geofence", "/attributes", "\"x\"", "attributes: expected an object");
        row("geofence", "/attributes", "-", "attributes: required key is missing");
        row("geofence", "/area", "-", "area: required key is missing");
        row("notification", "/commandId", "null", "commandId: expected an integer");
        row("notification", "/attributes/alarms", "null", "");
        row("notification", "/attributes/alarms", "3", "attributes.alarms: expected a text");
        row("notification", "/attributes", "-", "attributes: required key is missing");
        row("notification", "/description", "\"d\"", "");
        row("notification", "/always", "\"true\"", "always: expected true or false");
    }
    void readingRules() {
        QFETCH(QString, record);
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        QFETCH(QString, error);
        Json json = fixture(baseFixture(record));
        const Json::json_pointer ptr(pointer.toStdString());
        if (value == QLatin1String("-")) {
            json[ptr.parent_pointer()].erase(ptr.back());
        } else {
            json[ptr] = json_read::parseText(value.toStdString());
        }
        QString got;
        try {
            if (record == QLatin1String("device")) {
                json_read::listOf(json, DeviceModel::fromJson);
            } else {
                readAndWrite(record, json);
            }
        } catch (const JsonReadError& e) {
            got = e.message();
        }
        if (record == QLatin1String("device") && !error.isEmpty()) error = "[0]." + error;
        if (error.startsWith(QLatin1String("[0].expected"))) error = "[0]: " + error.mid(4);
        if (error.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            QVERIFY2(got.startsWith(error), qPrintable(got));
        }
    }

    // Writers: exactly the keys, order, nulls and omissions of each record.
    void writers_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::newRow("user leaves absent keys out") << "user"
                                                     << "user.json"
                                                     << "user_written.json";
        QTest::newRow("event without serverTime or attributes")
            << "event"
            << "{\"id\":1,\"type\":\"alarm\",\"deviceId\":2,\"positionId\":3,\"eventTime\":\"2024-"
               "03-05T14:07:09Z\",\"serverTime\":\"x\"}"
            << "{\"id\":1,\"type\":\"alarm\",\"deviceId\":2,\"positionId\":3,\"eventTime\":\"2024-"
               "03-05T14:07:09.000Z\",\"attributes\":{}}";
        QTest::newRow("event with serverTime and attributes")
            << "event"
            << "event.json"
            << "{\"id\":55,\"type\":\"ignitionOn\",\"deviceId\":7,\"positionId\":1001,"
               "\"eventTime\":\"2024-03-05T14:07:09.000Z\","
               "\"serverTime\":\"2024-03-05T14:07:10.123Z\",\"attributes\":{\"alarm\":\"sos\","
               "\"speed\":12.5}}";
        QTest::newRow("geofence keeps its attributes, description null")
            << "geofence"
            << "geofence.json"
            << "{\"id\":3,\"attributes\":{\"color\":\"#ff0000\"},\"calendarId\":0,\"name\":"
               "\"Base\",\"description\":"
               "null,"
               "\"area\":\"POLYGON ((19.5 -99.1, 19.6 -99.1, 19.6 -99.2, 19.5 -99.1))\"}";
        QTest::newRow("notification")
            << "notification"
            << "notification.json"
            << "{\"id\":4,\"attributes\":{\"alarms\":\"sos\",\"other\":1},\"description\":null,"
               "\"calendarId\":"
               "0,\"always\":true,"
               "\"type\":\"alarm\",\"commandId\":0,\"notificators\":\"web,firebase\"}";
        QTest::newRow("notification without alarms")
            << "notification"
            << "{\"id\":4,\"attributes\":{},\"calendarId\":0,\"always\":false,\"type\":"
               "\"ignitionOn\",\"commandId\":0,\"notificators\":\"firebase\"}"
            << "{\"id\":4,\"attributes\":{\"alarms\":null},\"description\":null,\"calendarId\":0,"
               "\"always\":false,"
               "\"type\":\"ignitionOn\",\"commandId\":0,\"notificators\":\"firebase\"}";
        // A server that replaces the whole record on update keeps only what is sent back: keys
        // a record does not model go back as read, in the order read, after the modelled ones.
        QTest::newRow("device keeps unmodelled keys, nested values included")
            << "device"
            << "{\"motionStreak\":true,\"id\":9,\"attributes\":{\"driverUniqueId\":\"A1\","
               "\"speedLimit\":50.5,\"maintenance\":{\"km\":15000,\"notes\":null}},\"groupId\":0,"
               "\"calendarId\":2,\"name\":\"n\",\"uniqueId\":\"u\",\"status\":\"unknown\","
               "\"disabled\":false,\"overspeedTime\":null,\"overspeedGeofenceId\":3}"
            << "{\"id\":9,\"attributes\":{\"speedLimit\":50.5,\"driverUniqueId\":\"A1\","
               "\"maintenance\":{\"km\":15000,\"notes\":null}},\"groupId\":0,\"calendarId\":2,"
               "\"name\":\"n\",\"uniqueId\":\"u\",\"status\":\"unknown\",\"lastUpdate\":null,"
               "\"positionId\":null,\"phone\":null,\"model\":null,\"contact\":null,"
               "\"category\":null,\"disabled\":false,\"expirationTime\":null,"
               "\"motionStreak\":true,\"overspeedTime\":null,\"overspeedGeofenceId\":3}";
        // What a device's attributes were written as goes back as it came: a number in its
        // own form, a value of another kind than its key's reading unchanged.
        QTest::newRow("device attributes keep the form they were read in")
            << "device"
            << "{\"id\":9,\"attributes\":{\"speedLimit\":80,\"fuelDropThreshold\":0.5,"
               "\"deviceInactivityPeriod\":\"3600\",\"report.ignoreOdometer\":1,"
               "\"fuelIncreaseThreshold\":5.0,\"forward.url\":null},\"groupId\":0,"
               "\"calendarId\":0,\"name\":\"n\",\"uniqueId\":\"u\",\"status\":\"online\","
               "\"positionId\":0,\"disabled\":false}"
            << "{\"id\":9,\"attributes\":{\"report.ignoreOdometer\":1,\"speedLimit\":80,"
               "\"deviceInactivityPeriod\":\"3600\",\"forward.url\":null,"
               "\"fuelDropThreshold\":0.5,\"fuelIncreaseThreshold\":5.0},\"groupId\":0,"
               "\"calendarId\":0,\"name\":\"n\",\"uniqueId\":\"u\",\"status\":\"online\","
               "\"lastUpdate\":null,\"positionId\":0,\"phone\":null,\"model\":null,"
               "\"contact\":null,\"category\":null,\"disabled\":false,\"expirationTime\":null}";
        QTest::newRow("geofence keeps unmodelled keys")
            << "geofence"
            << "{\"id\":3,\"attributes\":{\"color\":\"#3f51b5\",\"speedLimit\":43.2},"
               "\"calendarId\":7,\"name\":\"B\",\"area\":\"CIRCLE (19.5 -99.1, 500)\","
               "\"extra\":[1,2]}"
            << "{\"id\":3,\"attributes\":{\"color\":\"#3f51b5\",\"speedLimit\":43.2},"
               "\"calendarId\":7,\"name\":\"B\",\"description\":null,"
               "\"area\":\"CIRCLE (19.5 -99.1, 500)\",\"extra\":[1,2]}";
        QTest::newRow("notification keeps unmodelled keys after alarms")
            << "notification"
            << "{\"id\":4,\"attributes\":{\"sound\":\"chime\",\"alarms\":\"sos\"},"
               "\"calendarId\":7,\"always\":false,\"type\":\"alarm\",\"commandId\":4,"
               "\"notificators\":\"web\",\"priority\":2}"
            << "{\"id\":4,\"attributes\":{\"alarms\":\"sos\",\"sound\":\"chime\"},"
               "\"description\":null,\"calendarId\":7,\"always\":false,\"type\":\"alarm\","
               "\"commandId\":4,\"notificators\":\"web\",\"priority\":2}";
        QTest::newRow("trip keeps any values and real forms")
            << "trip"
            << "trip.json"
            << "{\"deviceId\":7,\"deviceName\":\"Camión "
               "3\",\"distance\":12345.6,\"averageSpeed\":45.66,\"maxSpeed\":90.0,"
               "\"spentFuel\":0.0,\"startOdometer\":1500.0,\"endOdometer\":13845.6,\"startTime\":"
               "\"2024-05-01T10:00:00.000Z\","
               "\"endTime\":\"2024-05-01T11:02:03.000Z\",\"startPositionId\":1,\"endPositionId\":2,"
               "\"startLat\":19.5,"
               "\"startLon\":-99.1,\"endLat\":19.6,\"endLon\":-99.2,\"startAddress\":null,"
               "\"endAddress\":null,"
               "\"duration\":3723000.4,\"driverUniqueId\":null,\"driverName\":null}";
        QTest::newRow("stop") << "stop"
                              << "stop.json"
                              << "{\"deviceId\":7,\"deviceName\":\"Camión "
                                 "3\",\"distance\":0.0,\"averageSpeed\":0.0,\"maxSpeed\":0.0,"
                                 "\"spentFuel\":1.25,\"startOdometer\":1500.0,\"endOdometer\":1500."
                                 "0,\"startTime\":\"2024-05-01T11:02:03.000Z\","
                                 "\"endTime\":\"2024-05-01T11:03:03.000Z\",\"positionId\":2,"
                                 "\"latitude\":19.6,\"longitude\":-99.2,"
                                 "\"address\":\"Calle 5\",\"duration\":59999,\"engineHours\":0}";
        QTest::newRow("summary")
            << "summary"
            << "summary.json"
            << "{\"deviceId\":7,\"deviceName\":\"Camión "
               "3\",\"distance\":12345.6,\"averageSpeed\":45.66,\"maxSpeed\":90.0,"
               "\"spentFuel\":0.0,\"startOdometer\":1500.0,\"endOdometer\":13845.6,\"startTime\":"
               "\"2024-05-01T05:00:00.000Z\","
               "\"endTime\":\"2024-05-02T05:00:00.000Z\",\"startHours\":0,\"endHours\":5400000,"
               "\"engineHours\":5400000}";
        QTest::newRow("command type") << "commandType"
                                      << "{\"type\":\"engineStop\",\"x\":1}"
                                      << "{\"type\":\"engineStop\"}";
        QTest::newRow("notification type") << "notificationType"
                                           << "{\"type\":\"alarm\"}"
                                           << "{\"type\":\"alarm\"}";
    }
    void writers() {
        QFETCH(QString, record);
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto load = [](const QString& s) {
            return s.endsWith(QLatin1String(".json")) ? fixture(s)
                                                      : json_read::parseText(s.toStdString());
        };
        const Json out = readAndWrite(record, load(input));
        QCOMPARE(dumped(out), dumped(load(written)));
        // What the writer wrote reads back to the same text.
        QCOMPARE(dumped(readAndWrite(record, out)), dumped(out));
    }

    // Reads the list through its own entry point and then writes it back, covering the typed
    // fields that the text comparisons in the tables cannot see.
    void deviceList() {
        const std::vector<DeviceModel> devices = deviceModelFromJson(fixtureText("devices.json"));
        QCOMPARE(devices.size(), size_t(2));
        QCOMPARE(devices[0].name, QStringLiteral("Camión 3"));
        QCOMPARE(devices[0].status, Status::online);
        QCOMPARE(*devices[0].attributes.speedLimit, 80.0);
        QCOMPARE(*devices[0].lastUpdate, utc(2024, 3, 5, 14, 7, 9));
        // This device is online and still grey, so reading does not derive the colour from the
        // status alone.
        QCOMPARE(devices[0].statusColor, StatusColor::grey);
        QCOMPARE(devices[1].category, QStringLiteral("default"));
        QVERIFY(!devices[1].positionId.has_value());
        // The list has no writer used here, so the array is put together record by record, in the
        // order read.
        Json written = Json::array();
        for (const DeviceModel& d : devices) written.push_back(d.toJson());
        QCOMPARE(dumped(written), dumped(fixture("devices_written.json")));
    }

    // One device that cannot be read is left out with a console line naming it; the list is
    // read. Only a text that is no JSON list fails.
    void deviceListLeavesOutWhatItCannotRead() {
        Json list = fixture("devices.json");
        list[1]["status"] = "Offline";
        list.push_back(list[0]);
        list[2]["id"] = 9;
        list[2]["name"] = nullptr;
        int leftOut = 0;
        QTest::ignoreMessage(QtWarningMsg,
                             "Dispositivos: se omite el elemento 1 (id 8): status: expected "
                             "\"offline\", \"online\" or \"unknown\"");
        QTest::ignoreMessage(
            QtWarningMsg,
            "Dispositivos: se omite el elemento 2 (id 9): name: expected a text, found null");
        const auto devices = deviceModelFromJson(list.dump(), &leftOut);
        QCOMPARE(devices.size(), size_t(1));
        QCOMPARE(devices[0].id, qint64(7));
        QCOMPARE(leftOut, 2);
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 deviceModelFromJson(std::string_view("{\"id\":1}")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 deviceModelFromJson(std::string_view("[{\"id\":1")));
        QVERIFY(deviceModelFromJson(std::string_view("[]")).empty());
        // The generic entry points, from a QByteArray body and from a literal.
        QCOMPARE(recordListFromText<DeviceModel>(fixtureText("devices.json")).size(), size_t(2));
        QCOMPARE(recordFromText<GeofenceModel>(fixtureText("geofence.json")).id, qint64(3));
        QVERIFY(recordListFromText<CommandTypeModel>("[]").empty());
    }

    // A device without a position has positionId 0: it has no position to ask for, and the
    // 0 goes back as read.
    void positionIdZeroIsNoPosition() {
        Json json = fixture("devices.json")[0];
        json["positionId"] = 0;
        const DeviceModel d = DeviceModel::fromJson(json);
        QVERIFY(!d.lastPositionId());
        QCOMPARE(d.toJson()["positionId"], Json(0));
        json["positionId"] = 1001;
        QCOMPARE(DeviceModel::fromJson(json).lastPositionId(), std::optional<qint64>(1001));
    }

    // Pins the order of the status table, which the indexes below rely on.
    void statusTable() {
        QCOMPARE(statusValues().map().size(), size_t(3));
        QCOMPARE(statusValues().map()[0].first, QStringLiteral("offline"));
        // Swaps each pair to value and text but keeps the order, so index 1 is online in both
        // directions.
        const auto reverse = statusValues().reverse();
        QCOMPARE(reverse[1].first, Status::online);
        QCOMPARE(reverse[1].second, QStringLiteral("online"));
        // Lookup is by exact case, matching the rule for "Online" in the reading table.
        QVERIFY(!statusValues().valueOf(u"ONLINE").has_value());
    }

    void position() {
        const PositionModel p = PositionModel::fromJson(fixture("position.json"));
        QCOMPARE(p.course, 1.5707963267948966);
        QCOMPARE(p.courseDegrees, 90.0);
        QCOMPARE(p.serverTime, utc(2024, 3, 5, 14, 7, 10));
        QCOMPARE(p.serverTime.timeSpec(), Qt::UTC);
        QCOMPARE(p.network->cellTowers->at(0).mobileCountryCode, qint64(334));
        QCOMPARE(*p.geofenceIds, (std::vector<qint64>{3, 7}));
        QCOMPARE(dumped(*p.attributes.adc1), QStringLiteral("\"3.30V\""));
        QCOMPARE(dumped(*p.attributes.adc2), QStringLiteral("4.5"));
        QCOMPARE(dumped(*p.attributes.adc3), QStringLiteral("{\"raw\":[1,2]}"));

        const Json out = p.toJson();
        QStringList keys;
        for (auto it = out.begin(); it != out.end(); ++it) keys << QString::fromStdString(it.key());
        QCOMPARE(keys.join(','),
                 QStringLiteral(
                     "id,attributes,deviceId,protocol,serverTime,deviceTime,fixTime,outdated,"
                     "valid,latitude,longitude,altitude,speed,course,address,accuracy,network,"
                     "geofenceIds"));
        QCOMPARE(out["course"].get<double>(), 1.5707963267948966);
        QCOMPARE(out["attributes"].size(), size_t(28));
        QVERIFY(!out["attributes"].contains("io239"));
        QCOMPARE(
            dumped(out["network"]),
            QStringLiteral(
                "{\"radioType\":\"gsm\",\"considerIp\":false,\"cellTowers\":[{\"cellId\":1234,"
                "\"locationAreaCode\":5,\"mobileCountryCode\":334,\"mobileNetworkCode\":20}]}"));
    }

    // Each tracker family writes its attributes in its own kinds: every one reads, and the
    // details show each value as the family sent it.
    void attributesAreReadByValue_data() {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const char* attributes, const char* label,
                            const char* shown) {
            QTest::newRow(name) << QByteArray(attributes) << QString::fromUtf8(label)
                                << QString::fromUtf8(shown);
        };
        row("phone: battery level 85.0", R"({"batteryLevel":85.0,"charge":false,"motion":true})",
            "Nivel de batería", "85%");
        row("personal tracker: battery level 85", R"({"batteryLevel":85,"steps":120})",
            "Nivel de batería", "85%");
        row("I/O tracker: odometer 1500", R"({"odometer":1500,"event":239,"hdop":0.9})", "Odómetro",
            "1500");
        row("text tracker: odometer 1500.0", R"({"odometer":1500.0})", "Odómetro", "1500");
        row("I/O tracker: power 12.4", R"({"power":12.4})", "Energía", "12.40 V");
        row("compact tracker: power 12", R"({"power":12})", "Energía", "12.00 V");
        row("I/O tracker: hdop 0.9", R"({"hdop":0.9})", "HDOP", "0.90");
        row("text tracker: hdop 1", R"({"hdop":1})", "HDOP", "1.00");
        row("I/O tracker: event 239", R"({"event":239})", "Evento", "239");
        row("compact tracker: event \"239\"", R"({"event":"239"})", "Evento", "239");
        row("text tracker: event \"ignitionOn\"", R"({"event":"ignitionOn"})", "Evento",
            "ignitionOn");
        row("compact tracker: status 70", R"({"status":70})", "Estado", "70");
        row("text tracker: status \"FFFFFBFF\"", R"({"status":"FFFFFBFF"})", "Estado", "FFFFFBFF");
        row("engine hours as a real", R"({"hours":9.0E6})", "Horas de motor", "2 h 30 min");
        row("ignition as a text", R"({"ignition":"1"})", "Encendido", "1");
        row("power as an object", R"({"power":{"v":12}})", "Energía", R"({"v":12})");
        row("a result that is no text", R"({"result":17})", "Resultado de comando", "17");
    }
    void attributesAreReadByValue() {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        Json json = fixture("position.json");
        json["attributes"] = json_read::parseText(attributes);
        const PositionModel p = PositionModel::fromJson(json);
        const QList<PositionInfo> rows = getPositionInfo(p);
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const PositionInfo& r) { return r.label == label; });
        QVERIFY2(found != rows.end(), qPrintable(label));
        QCOMPARE(found->value, shown);
        // What was read is what the streaming reader reads.
        const QByteArray list = QByteArray::fromStdString(Json::array({json}).dump());
        const auto streamed = PositionListReader::readStreaming(
            std::string_view(list.constData(), std::size_t(list.size())));
        QVERIFY(streamed && streamed->size() == 1);
        QVERIFY(streamed->front() == p);
    }

    // A value of another kind than its key's reading counts as absent for what computes with
    // it: the ignition, the battery and the status colour.
    void valuesOfAnotherKindCountAsAbsent() {
        Json json = fixture("position.json");
        json["attributes"] = parse(R"({"ignition":"true","motion":"yes","batteryLevel":"85"})");
        json["speed"] = 0.0;
        const PositionModel p = PositionModel::fromJson(json);
        QVERIFY(!p.attributes.ignition);
        QVERIFY(!p.attributes.motion && !p.attributes.batteryLevel);
        QCOMPARE(dumped(p.attributes.asReceived),
                 QStringLiteral(R"({"ignition":"true","motion":"yes","batteryLevel":"85"})"));
        QCOMPARE(
            getBatteryInfo(p.attributes.batteryLevel, p.attributes.battery, p.attributes.charge)
                .symbol,
            BatterySymbol::unknown);
        DeviceModel device = DeviceModel::fromJson(fixture("devices.json")[0]);
        QCOMPARE(getDeviceStatusColor(device, &p), StatusColor::red);
    }

    // A Wi-Fi-only network: access points and no cells.
    void wifiOnlyNetwork() {
        Json json = fixture("position.json");
        json["network"] = parse(
            R"({"radioType":"gsm","considerIp":false,"wifiAccessPoints":[)"
            R"({"macAddress":"a0:b1:c2:d3:e4:f5","signalStrength":-61},{"macAddress":"00:11:22:33:44:55"}]})");
        const PositionModel p = PositionModel::fromJson(json);
        QVERIFY(p.network && !p.network->cellTowers);
        QCOMPARE(p.network->wifiAccessPoints->size(), size_t(2));
        QCOMPARE(p.network->wifiAccessPoints->at(0).signalStrength, std::optional<qint64>(-61));
        QVERIFY(!p.network->wifiAccessPoints->at(1).signalStrength);
        QCOMPARE(dumped(p.toJson()["network"]), dumped(json["network"]));
    }

    // Takes away what a position may lack and checks what the writer puts in its place.
    void positionMinimal() {
        Json j = fixture("position.json");
        j["attributes"] = Json::object();
        j["course"] = 0;
        j.erase("network");
        j.erase("geofenceIds");
        j.erase("address");
        j.erase("outdated");
        const PositionModel p = PositionModel::fromJson(j);
        QCOMPARE(p.course, 0.0);
        QVERIFY(!p.attributes.ignition);
        // Removed keys come back as explicit nulls, so the set of top-level keys does not depend
        // on the input. Ignition is the exception among the attributes checked: when missing it is
        // written as false, while adc1 becomes null.
        const Json out = p.toJson();
        QVERIFY(out["network"].is_null());
        QVERIFY(out["geofenceIds"].is_null());
        QVERIFY(out["address"].is_null());
        QVERIFY(out["outdated"].is_null());
        QCOMPARE(out["attributes"]["ignition"], Json(false));
        QVERIFY(out["attributes"]["adc1"].is_null());
    }

    void user() {
        const UserModel u = UserModel::fromJson(fixture("user.json"));
        QVERIFY(!u.password.has_value());
        // This is the four-letter text "null", not a JSON null, so the field has a value and must
        // not be read as empty.
        QCOMPARE(*u.attributes.notificationTokens, QStringLiteral("null"));
        QCOMPARE(*u.expirationTime, utc(2030, 1, 1, 6, 0));
        // The password is set on a copy, which leaves u without one for the last check of this
        // test.
        UserModel changed = u;
        changed.password = QStringLiteral("nueva");
        const Json out = json_read::parseText(userModelToJson(changed));
        QCOMPARE(out["password"], Json("nueva"));
        // Members keep their written order, so the first key can be checked through begin() and
        // the last ones by stepping back from end().
        QCOMPARE(QString::fromStdString(out.items().begin().key()), QStringLiteral("id"));
        // The password is the last modelled key; the key the record does not model follows.
        QCOMPARE(QString::fromStdString((--(--out.end())).key()), QStringLiteral("password"));
        QCOMPARE(QString::fromStdString((--out.end()).key()), QStringLiteral("twelveHourFormat"));
        // Without a password the key is left out entirely, not written as null.
        QVERIFY(!u.toJson().contains("password"));
    }

    // A time with an offset and a time without one must stay distinguishable after reading and
    // writing.
    void reportTimesKeepZoneMarking() {
        // POSIX zone strings count the other way round: "-2" means two hours ahead of UTC, named
        // "+02". A zone other than UTC is needed here, or local and UTC readings would give the
        // same instant.
        qputenv("TZ", "<+02>-2");
        tzset();
        Json j = fixture("trip.json");
        // An explicit zero offset is read as UTC and written back with "Z"; the next value has no
        // offset and is read as local time.
        j["startTime"] = "2024-05-01T10:00:00+00:00";
        j["endTime"] = "2024-05-01T10:00:00";
        const TripModel t = TripModel::fromJson(j);
        QCOMPARE(t.startTime, utc(2024, 5, 1, 10, 0));
        QCOMPARE(t.endTime.timeSpec(), Qt::LocalTime);
        // 10:00 local at +02 is 08:00 UTC. The comparison is between instants, so the differing
        // zone marks do not matter.
        QCOMPARE(t.endTime, utc(2024, 5, 1, 8, 0));
        // No "Z" here: adding one would move the time by two hours for the next reader.
        QCOMPARE(t.toJson()["endTime"], Json("2024-05-01T10:00:00.000"));
        QCOMPARE(t.toJson()["startTime"], Json("2024-05-01T10:00:00.000Z"));
    }

    void eventReading() {
        const EventModel e = EventModel::fromJson(fixture("event.json"));
        QCOMPARE(e.type, QStringLiteral("ignitionOn"));
        // The last argument is milliseconds; the .123 of the fixture must not be cut off.
        QCOMPARE(*e.serverTime, utc(2024, 3, 5, 14, 7, 10, 123));
        QCOMPARE(dumped(e.attributes), QStringLiteral("{\"alarm\":\"sos\",\"speed\":12.5}"));
    }

    void socketMessage() {
        const SocketModel m = SocketModel::fromText(fixtureText("socket_message.json"));
        QCOMPARE(m.devices->size(), size_t(1));
        QCOMPARE(m.positions->at(0).deviceId, qint64(7));
        QCOMPARE(m.events->at(0).id, qint64(55));

        // A null list and a missing one both read as unset, while an empty list is set and has no
        // elements. Callers can thus tell "nothing sent" from "sent, but empty".
        const SocketModel onlyEvents =
            SocketModel::fromText(QByteArray("{\"devices\":null,\"events\":[]}"));
        QVERIFY(!onlyEvents.devices && !onlyEvents.positions);
        QVERIFY(onlyEvents.events && onlyEvents.events->empty());
    }

    // The streaming pass either gives what the document gives, or leaves the text to it.
    void socketMessageStreamsLikeTheDocument_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("streamed");
        const QByteArray message = fixtureText("socket_message.json");
        Json named = fixture("socket_message.json");
        named["devices"][0]["name"] = "Cami\u00f3n {\"3\"} [a,b]";
        named["extra"] = {{"nested", {1, {2, 3}}}, {"text", "}]"}};
        QTest::newRow("a message") << message << true;
        QTest::newRow("brackets and quotes in texts, an unknown member")
            << QByteArray::fromStdString(named.dump(2)) << true;
        QTest::newRow("empty") << QByteArray(" { } ") << true;
        QTest::newRow("null positions") << QByteArray("{\"positions\":null,\"events\":[]}") << true;
        QTest::newRow("a member twice")
            << QByteArray("{\"positions\":[],\"positions\":[]}") << false;
        QTest::newRow("an escaped key") << QByteArray("{\"posit\\u0069ons\":[]}") << false;
        QTest::newRow("text after the object") << QByteArray("{}x") << false;
        QTest::newRow("an unreadable unknown member") << QByteArray("{\"x\":tru}") << false;
        QTest::newRow("cut off") << message.left(message.size() - 3) << false;
        // The parser ends its input at a NUL: a member's value alone would read.
        const char nul[] = "{\"a\":0\0\"b\":1}";
        QTest::newRow("a NUL byte") << QByteArray(nul, sizeof nul - 1) << false;
    }
    void socketMessageStreamsLikeTheDocument() {
        QFETCH(QByteArray, text);
        QFETCH(bool, streamed);
        const std::string_view view(text.constData(), std::size_t(text.size()));
        const std::optional<SocketModel> fast = SocketModel::readStreaming(view);
        QCOMPARE(fast.has_value(), streamed);
        std::optional<SocketModel> document;
        try {
            document = recordFromText<SocketModel>(view);
        } catch (const JsonReadError&) {
        }
        if (fast) {
            QVERIFY(document);
            QVERIFY(*fast == *document);
        }
        // fromText gives the document's answer either way.
        try {
            const SocketModel read = SocketModel::fromText(view);
            QVERIFY(document && read == *document);
        } catch (const JsonReadError&) {
            QVERIFY(!document);
        }
    }

    // A record of a message that cannot be read is left out with its console line; the other
    // records, of its list and of the others, are read.
    void socketMessageLeavesOutWhatItCannotRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("events");
        Json bad = fixture("socket_message.json");
        bad["devices"][0]["status"] = "parked";
        QTest::newRow("unlisted status")
            << QByteArray::fromStdString(bad.dump())
            << "devices: se omite el elemento 0 (id 7): status: expected \"offline\", "
               "\"online\" or \"unknown\""
            << 0 << 1 << 1;
        bad = fixture("socket_message.json");
        bad["positions"].push_back(bad["positions"][0]);
        bad["positions"][0]["altitude"] = 0;
        QTest::newRow("integer altitude")
            << QByteArray::fromStdString(bad.dump())
            << "positions: se omite el elemento 0 (id 1001): altitude: expected a number "
               "written with a fraction or exponent, found an integer"
            << 1 << 1 << 1;
        bad = fixture("socket_message.json");
        bad["positions"][0]["latitude"] = 95.0;
        QTest::newRow("off the globe")
            << QByteArray::fromStdString(bad.dump())
            << "positions: se omite el elemento 0 (id 1001): latitude: 95 is outside -90..90" << 1
            << 0 << 1;
        QTest::newRow("element not an object")
            << QByteArray("{\"events\":[1]}")
            << "events: se omite el elemento 0: expected an object, found an integer" << -1 << -1
            << 0;
    }
    void socketMessageLeavesOutWhatItCannotRead() {
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        QFETCH(int, devices);
        QFETCH(int, positions);
        QFETCH(int, events);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        const SocketModel m = SocketModel::fromText(text);
        const auto count = [](const auto& list) { return list ? int(list->size()) : -1; };
        QCOMPARE(count(m.devices), devices);
        QCOMPARE(count(m.positions), positions);
        QCOMPARE(count(m.events), events);
    }

    void socketMessageFailsWhole_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("list not a list")
            << QByteArray("{\"events\":{}}") << "events: expected a list";
        QTest::newRow("root is a list") << QByteArray("[]") << "expected an object, found a list";
        QTest::newRow("not JSON") << QByteArray("ping") << "invalid JSON";
        QTest::newRow("truncated")
            << fixtureText("socket_message.json").left(300) << "invalid JSON";
    }
    void socketMessageFailsWhole() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        try {
            SocketModel::fromText(text);
            QFAIL("read");
        } catch (const JsonReadError& e) {
            QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
        }
    }

    void pushMessage() {
        // Passed in as the fallback date, so the result does not depend on the real clock.
        const QDateTime now = utc(2024, 6, 1, 12, 0).toLocalTime();
        const Json message = parse(
            "{\"messageId\":\"0:1712345678%abc123\",\"sentTime\":1709647629000,\"data\":{\"type\":"
            "\"alarm\",\"n\":2},"
            "\"notification\":{\"title\":\"Alarma\",\"body\":\"SOS\",\"apple\":{\"imageUrl\":"
            "\"https://x/y.png\"}}}");
        QVERIFY(PushNotificationModel::hasNotification(message));
        const PushNotificationModel m = PushNotificationModel::fromJson(message, now);
        // The ":" and "%" of the messageId are removed: "0:1712345678%abc123" becomes
        // "01712345678abc123".
        QCOMPARE(m.id, QStringLiteral("01712345678abc123"));
        // sentTime is in milliseconds since 1970: 1709647629000 is 14:07:09 UTC on 5 March 2024.
        QCOMPARE(m.sentDate, utc(2024, 3, 5, 14, 7, 9));
        QCOMPARE(m.sentDate.timeSpec(), Qt::LocalTime);
        // The data is shown as a plain map without quotes; it is display text and not JSON.
        QCOMPARE(m.dataText(), QStringLiteral("{type: alarm, n: 2}"));
        // The date has no "Z" because it is local time; the hour matches UTC just because init set
        // that zone.
        QCOMPARE(m.toString(), QStringLiteral("PushMessage - \n"
                                              "  id:    01712345678abc123\n"
                                              "  title: Alarma\n"
                                              "  body:  SOS\n"
                                              "  data:  {type: alarm, n: 2}\n"
                                              "  imageUrl: https://x/y.png\n"
                                              "  sentDate: 2024-03-05T14:07:09.000\n"));
        // Writing and reading again must give an equal model, including the id that has already
        // been stripped.
        QCOMPARE(PushNotificationModel::fromJson(m.toJson(), now), m);

        // An empty notification is still a readable message: the texts become empty strings and
        // the date falls back to now.
        const Json bare = parse("{\"notification\":{}}");
        const PushNotificationModel b = PushNotificationModel::fromJson(bare, now);
        QCOMPARE(b.id, QString());
        QCOMPARE(b.title, QString());
        QCOMPARE(b.body, QString());
        QCOMPARE(b.sentDate, now);
        QCOMPARE(b.dataText(), QStringLiteral("{}"));
        QVERIFY(b.toString().contains(QLatin1String("\n  imageUrl: null\n")));
        // Seven lines, the heading and six fields, so missing values do not remove their lines.
        QCOMPARE(b.toString().count(QLatin1Char('\n')), 7);

        QVERIFY(!PushNotificationModel::hasNotification(parse("{\"data\":{\"a\":\"b\"}}")));
        // The largest signed 64-bit value passes as an integer, but as milliseconds it is no
        // usable date, so it must throw instead of giving an invalid one.
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError,
            PushNotificationModel::fromJson(parse("{\"sentTime\":9223372036854775807}"), now));
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError,
            PushNotificationModel::fromJson(parse("{\"notification\":{\"title\":1}}"), now));
    }

    void engineStateText() {
        // The "::" is needed because this test method has the same name and would otherwise hide
        // the free function.
        QCOMPARE(::engineStateText(EngineState::unknown), QStringLiteral("EngineState.unknown"));
        QCOMPARE(::engineStateText(EngineState::engineStop),
                 QStringLiteral("EngineState.engineStop"));
        QCOMPARE(::engineStateText(EngineState::engineResume),
                 QStringLiteral("EngineState.engineResume"));
    }
};

VELMO_TEST_APPLESS_MAIN(ModelsTest)
#include "tst_models.moc"
