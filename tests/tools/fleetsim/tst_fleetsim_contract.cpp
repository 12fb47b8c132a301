#include <QtTest>
#include <functional>
#include <memory>
#include <set>

#include "data/errors/app_exception.h"
#include "data/models/command_type_model.h"
#include "data/models/device_model.h"
#include "data/models/event_model.h"
#include "data/models/geofence_model.h"
#include "data/models/notification_model.h"
#include "data/models/notification_types_model.h"
#include "data/models/position_model.h"
#include "data/models/socket_model.h"
#include "data/models/stop_model.h"
#include "data/models/summary_model.h"
#include "data/models/trip_model.h"
#include "data/models/user_model.h"
#include "data/utils/area_shape.h"
#include "fleetsim_process.h"
#include "live_socket_probe.h"
#include "test_http_client.h"
#include "test_program.h"

using Json = nlohmann::ordered_json;

namespace {
// Reads a 200 reply holding a JSON array with the record's reader; any fault is the error.
template <typename Record>
std::vector<Record> readList(const TestHttpClient::Reply& reply, QString* error) {
    std::vector<Record> records;
    if (reply.status != 200) {
        *error =
            QStringLiteral("status %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body));
        return records;
    }
    const Json json = reply.json();
    if (!json.is_array()) {
        *error = QStringLiteral("not an array: ") + QString::fromUtf8(reply.body.left(200));
        return records;
    }
    try {
        for (const auto& element : json) {
            records.push_back(Record::fromJson(element));
        }
    } catch (const AppException& e) {
        *error = e.toString();
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    return records;
}

template <typename Record>
std::optional<Record> readOne(const TestHttpClient::Reply& reply, QString* error) {
    if (reply.status != 200) {
        *error =
            QStringLiteral("status %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body));
        return std::nullopt;
    }
    try {
        return Record::fromJson(reply.json());
    } catch (const AppException& e) {
        *error = e.toString();
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

std::optional<SocketModel> readMessage(const QString& text, QString* error) {
    try {
        return SocketModel::fromText(text.toUtf8());
    } catch (const AppException& e) {
        *error = e.toString() + QStringLiteral(" in ") + text.left(300);
    }
    return std::nullopt;
}

QString iso(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}
}  // namespace

#define READ_LIST(Type, name, reply)                         \
    QString name##Error;                                     \
    const auto name = readList<Type>((reply), &name##Error); \
    QVERIFY2(name##Error.isEmpty(), qPrintable(name##Error))

#define READ_ONE(Type, name, reply)                               \
    QString name##Error;                                          \
    const auto name##Read = readOne<Type>((reply), &name##Error); \
    QVERIFY2(name##Read.has_value(), qPrintable(name##Error));    \
    const Type& name = *name##Read

class TestFleetsimContract : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void signInAnswersTheUserAndASessionCookie();
    void signInRefusals_data();
    void signInRefusals();
    void sessionCheckNeedsAnOpenSession();
    void everyOtherEndpointNeedsASession_data();
    void everyOtherEndpointNeedsASession();

    void devicesAndLastPositionsRead();
    void reportsReadForEveryDevice();
    void deviceUpdateTakesTheClientsRecord();
    void updatesReplaceTheWholeRecord();
    void passwordChangeWorksAtNextSignIn();
    void commandTypesRead();
    void geofencesAndLinks();
    void notificationRules();
    void accountsSeeOnlyTheirOwnData();
    void malformedAndUnknown_data();
    void malformedAndUnknown();

    void liveChannelRefusesWithoutSession();
    void liveChannelSendsPositionsThenEvents();
    void engineCommandsAreAnsweredByAPosition();
    void faultsOnDemand();

private:
    TestHttpClient signedIn(int account = 0);
    int deviceWith(const std::function<bool(const DeviceModel&, const QStringList&)>& wanted);

    std::unique_ptr<FleetsimProcess> m_server;
    std::vector<DeviceModel> m_devices;
};

void TestFleetsimContract::initTestCase() {
    // Fast timers: the live loop every 20 ms, command answers after 20 ms.
    m_server = std::make_unique<FleetsimProcess>(
        QStringList{"--devices", "30", "--seed", "7", "--history-days", "1", "--rate", "200",
                    "--tick-ms", "20", "--command-delay-ms", "20"},
        3);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    TestHttpClient client = signedIn();
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    m_devices = devices;
    QCOMPARE(m_devices.size(), std::size_t{10});
}

TestHttpClient TestFleetsimContract::signedIn(int account) {
    TestHttpClient client(m_server->baseUrl());
    const auto reply =
        client.signIn(m_server->account(account).email, m_server->account(account).password);
    if (reply.status != 200) {
        qWarning() << "sign-in failed" << reply.status << reply.body << reply.error;
    }
    return client;
}

int TestFleetsimContract::deviceWith(
    const std::function<bool(const DeviceModel&, const QStringList&)>& wanted) {
    TestHttpClient client = signedIn();
    for (const auto& device : m_devices) {
        QUrlQuery query;
        query.addQueryItem("deviceId", QString::number(device.id));
        QStringList types;
        for (const auto& element : client.get("/api/commands/types", query).json()) {
            types << QString::fromStdString(element.at("type").get<std::string>());
        }
        if (wanted(device, types)) {
            return static_cast<int>(device.id);
        }
    }
    return 0;
}

void TestFleetsimContract::signInAnswersTheUserAndASessionCookie() {
    TestHttpClient client(m_server->baseUrl());
    const auto reply = client.signIn(m_server->account().email, m_server->account().password);
    READ_ONE(UserModel, user, reply);
    QCOMPARE(user.email, m_server->account().email);
    QVERIFY(!user.password.has_value());
    const QByteArray cookie = reply.header("set-cookie");
    QVERIFY2(cookie.startsWith("JSESSIONID="), cookie.constData());
    QVERIFY2(cookie.contains("; Path=/"), cookie.constData());
    // The client sends the whole Set-Cookie text back, attributes included.
    QCOMPARE(client.cookie(), cookie);
    QCOMPARE(client.get("/api/devices").status, 200);
}

void TestFleetsimContract::signInRefusals_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("status");
    const QByteArray email = QUrl::toPercentEncoding(m_server->account().email);
    QTest::newRow("wrong password") << "email=" + email + "&password=wrong" << 401;
    QTest::newRow("unknown account") << QByteArray("email=nobody%40x.test&password=x") << 401;
    QTest::newRow("password of another account")
        << "email=" + email + "&password=" + QUrl::toPercentEncoding(m_server->account(1).password)
        << 401;
    QTest::newRow("no password field") << "email=" + email << 400;
    QTest::newRow("empty body") << QByteArray() << 400;
}

void TestFleetsimContract::signInRefusals() {
    QFETCH(QByteArray, form);
    QFETCH(int, status);
    TestHttpClient client(m_server->baseUrl());
    const auto reply =
        client.send("POST", "/api/session", form, "application/x-www-form-urlencoded");
    QCOMPARE(reply.status, status);
    QVERIFY(reply.header("set-cookie").isEmpty());
}

void TestFleetsimContract::sessionCheckNeedsAnOpenSession() {
    TestHttpClient client = signedIn();
    READ_ONE(UserModel, user, client.get("/api/session"));
    QCOMPARE(user.email, m_server->account().email);

    TestHttpClient anonymous(m_server->baseUrl());
    QCOMPARE(anonymous.get("/api/session").status, 404);
    anonymous.setCookie("JSESSIONID=0123456789ABCDEF0123456789ABCDEF; Path=/");
    QCOMPARE(anonymous.get("/api/session").status, 404);

    QCOMPARE(client.send("DELETE", "/api/session").status, 204);
    QCOMPARE(client.get("/api/session").status, 404);
    QCOMPARE(client.get("/api/devices").status, 401);
}

void TestFleetsimContract::everyOtherEndpointNeedsASession_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    const QString period = "deviceId=1&from=2024-01-01T00:00:00Z&to=2030-01-01T00:00:00Z";
    const QList<QPair<QByteArray, QString>> endpoints = {
        {"PUT", "/api/users/1"},
        {"GET", "/api/devices"},
        {"PUT", "/api/devices/1"},
        {"GET", "/api/positions?id=1"},
        {"GET", "/api/reports/route?" + period},
        {"GET", "/api/reports/events?" + period},
        {"GET", "/api/reports/trips?" + period},
        {"GET", "/api/reports/stops?" + period},
        {"GET", "/api/reports/summary?" + period},
        {"GET", "/api/commands/types?deviceId=1"},
        {"POST", "/api/commands/send"},
        {"GET", "/api/geofences?userId=1"},
        {"POST", "/api/geofences"},
        {"PUT", "/api/geofences/1"},
        {"POST", "/api/permissions"},
        {"DELETE", "/api/permissions"},
        {"GET", "/api/notifications?userId=1"},
        {"POST", "/api/notifications"},
        {"PUT", "/api/notifications/1"},
        {"GET", "/api/notifications/types"},
    };
    for (const auto& [method, path] : endpoints) {
        QTest::addRow("%s %s", method.constData(), qPrintable(path.section('?', 0, 0)))
            << method << path;
    }
}

void TestFleetsimContract::everyOtherEndpointNeedsASession() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    TestHttpClient client(m_server->baseUrl());
    QCOMPARE(client.send(method, path, "{}").status, 401);
    client.setCookie("JSESSIONID=FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF; Path=/; HttpOnly");
    QCOMPARE(client.send(method, path, "{}").status, 401);
}

void TestFleetsimContract::devicesAndLastPositionsRead() {
    TestHttpClient client = signedIn();
    std::set<Status> statuses;
    int withoutPosition = 0;
    for (const auto& device : m_devices) {
        statuses.insert(device.status);
        if (!device.positionId) {
            ++withoutPosition;
            continue;
        }
        const QString path = "/api/positions?id=" + QString::number(*device.positionId);
        READ_LIST(PositionModel, positions, client.get(path));
        QCOMPARE(positions.size(), std::size_t{1});
        QCOMPARE(positions[0].deviceId, device.id);
        QCOMPARE(positions[0].id, *device.positionId);
    }
    // The same positions, all at once.
    READ_LIST(PositionModel, latest, client.get("/api/positions"));
    QCOMPARE(latest.size() + static_cast<std::size_t>(withoutPosition), m_devices.size());
    QVERIFY(statuses.count(Status::online) == 1);
    QVERIFY2(statuses.size() >= 2, "the fleet mixes statuses");
}

void TestFleetsimContract::reportsReadForEveryDevice() {
    TestHttpClient client = signedIn();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int trips = 0;
    int events = 0;
    for (const auto& device : m_devices) {
        QUrlQuery query;
        query.addQueryItem("deviceId", QString::number(device.id));
        query.addQueryItem("from", iso(now.addDays(-2)));
        query.addQueryItem("to", iso(now.addDays(1)));
        // The route, the biggest reply, over the last hours for most devices and over the
        // whole history for a vehicle tracker and a phone-like one.
        QUrlQuery recent;
        recent.addQueryItem("deviceId", QString::number(device.id));
        recent.addQueryItem("from", iso(now.addSecs(-4 * 3600)));
        recent.addQueryItem("to", iso(now));
        const bool whole = device.id == m_devices[0].id || device.id == m_devices[1].id;
        READ_LIST(PositionModel, route, client.get("/api/reports/route", whole ? query : recent));
        READ_LIST(EventModel, eventList, client.get("/api/reports/events", query));
        READ_LIST(TripModel, tripList, client.get("/api/reports/trips", query));
        READ_LIST(StopModel, stopList, client.get("/api/reports/stops", query));
        READ_LIST(SummaryModel, summaries, client.get("/api/reports/summary", query));
        trips += static_cast<int>(tripList.size());
        events += static_cast<int>(eventList.size());
        QCOMPARE(summaries.size(), device.positionId ? std::size_t{1} : std::size_t{0});
        for (const auto& trip : tripList) {
            QVERIFY(trip.endTime > trip.startTime);
            QVERIFY(trip.endOdometer >= trip.startOdometer);
        }
        // A stop's position can be fetched, as the stop screen does.
        if (!stopList.empty()) {
            READ_LIST(PositionModel, stopPosition,
                      client.get("/api/positions?id=" + QString::number(stopList[0].positionId)));
            QCOMPARE(stopPosition.size(), std::size_t{1});
        }
    }
    QVERIFY(trips > 0);
    QVERIFY(events > 0);
}

void TestFleetsimContract::deviceUpdateTakesTheClientsRecord() {
    TestHttpClient client = signedIn();
    DeviceModel device = m_devices.back();
    Json body = device.toJson();
    body["name"] = "Unidad renombrada";
    body["model"] = nullptr;
    body["category"] = "tram";
    READ_ONE(DeviceModel, updated,
             client.sendJson("PUT", "/api/devices/" + QString::number(device.id), body));
    QCOMPARE(updated.id, device.id);
    QCOMPARE(updated.name, QStringLiteral("Unidad renombrada"));
    QVERIFY(!updated.model.has_value());
    QCOMPARE(updated.category, QStringLiteral("tram"));
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    QCOMPARE(devices.back().name, QStringLiteral("Unidad renombrada"));
}

// As a tracking server does, an update replaces the whole record: what the body leaves out is
// reset, what it carries back as read stays. Raw JSON on both sides, so no client reader or
// writer stands between.
void TestFleetsimContract::updatesReplaceTheWholeRecord() {
    TestHttpClient client = signedIn();
    const auto first = [](const Json& list, const char* key) {
        for (const auto& record : list)
            if (record.contains(key) || record.at("attributes").contains(key)) return record;
        return Json();
    };
    // A device with seeded keys this client does not model.
    const Json device = first(client.get("/api/devices").json(), "driverUniqueId");
    QVERIFY(!device.is_null());
    const QString devicePath = "/api/devices/" + QString::number(device.at("id").get<qint64>());
    Json same = client.sendJson("PUT", devicePath, device).json();
    for (const char* key : {"status", "lastUpdate", "positionId", "motionState", "motionTime"})
        same[key] = device[key];  // the server's own, moving with the simulation
    QCOMPARE(QString::fromStdString(same.dump()), QString::fromStdString(device.dump()));
    Json without = device;
    without["attributes"].erase("driverUniqueId");
    without.erase("overspeedGeofenceId");
    without.erase("contact");
    const Json reset = client.sendJson("PUT", devicePath, without).json();
    QVERIFY(!reset.at("attributes").contains("driverUniqueId"));
    QCOMPARE(reset.at("overspeedGeofenceId").get<int>(), 0);
    QVERIFY(reset.at("contact").is_null());
    QCOMPARE(client.sendJson("PUT", devicePath, Json{{"id", device.at("id")}}).status, 400);
    client.sendJson("PUT", devicePath, device);

    // A geofence with a calendar and attributes.
    const Json geofence = first(client.get("/api/geofences").json(), "color");
    QVERIFY(!geofence.is_null());
    const QString geofencePath =
        "/api/geofences/" + QString::number(geofence.at("id").get<qint64>());
    QCOMPARE(QString::fromStdString(client.sendJson("PUT", geofencePath, geofence).json().dump()),
             QString::fromStdString(geofence.dump()));
    Json bare = {
        {"id", geofence.at("id")}, {"name", geofence.at("name")}, {"area", geofence.at("area")}};
    const Json bareReply = client.sendJson("PUT", geofencePath, bare).json();
    QCOMPARE(bareReply.at("calendarId").get<int>(), 0);
    QVERIFY(bareReply.at("attributes").empty());
    client.sendJson("PUT", geofencePath, geofence);

    // A rule with a command and attributes besides "alarms".
    const Json rule = first(client.get("/api/notifications").json(), "sound");
    QVERIFY(!rule.is_null());
    const QString rulePath = "/api/notifications/" + QString::number(rule.at("id").get<qint64>());
    QCOMPARE(QString::fromStdString(client.sendJson("PUT", rulePath, rule).json().dump()),
             QString::fromStdString(rule.dump()));
    Json noCommand = rule;
    noCommand.erase("commandId");
    noCommand.erase("attributes");
    const Json ruleReply = client.sendJson("PUT", rulePath, noCommand).json();
    QCOMPARE(ruleReply.at("commandId").get<int>(), 0);
    QVERIFY(ruleReply.at("attributes").empty());
    client.sendJson("PUT", rulePath, rule);

    // The account: its password stays when the body has none.
    const Json user = client.get("/api/session").json();
    const QString userPath = "/api/users/" + QString::number(user.at("id").get<qint64>());
    QCOMPARE(QString::fromStdString(client.sendJson("PUT", userPath, user).json().dump()),
             QString::fromStdString(user.dump()));
    Json plain = user;
    plain.erase("twelveHourFormat");
    plain["attributes"].erase("timezone");
    const Json userReply = client.sendJson("PUT", userPath, plain).json();
    QVERIFY(!userReply.at("twelveHourFormat").get<bool>());
    QVERIFY(!userReply.at("attributes").contains("timezone"));
    client.sendJson("PUT", userPath, user);
    TestHttpClient again(m_server->baseUrl());
    QCOMPARE(again.signIn(m_server->account().email, m_server->account().password).status, 200);
}

void TestFleetsimContract::passwordChangeWorksAtNextSignIn() {
    // The third account is used here only.
    TestHttpClient client = signedIn(2);
    READ_ONE(UserModel, current, client.get("/api/session"));
    UserModel changed = current;
    changed.password = QStringLiteral("otra-clave-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const auto reply =
        client.send("PUT", "/api/users/" + QString::number(current.id), userModelToJson(changed));
    READ_ONE(UserModel, updated, reply);
    QCOMPARE(updated.id, current.id);

    TestHttpClient again(m_server->baseUrl());
    QCOMPARE(again.signIn(m_server->account(2).email, m_server->account(2).password).status, 401);
    QCOMPARE(again.signIn(m_server->account(2).email, *changed.password).status, 200);
}

void TestFleetsimContract::commandTypesRead() {
    TestHttpClient client = signedIn();
    int withEngine = 0;
    int withoutEngine = 0;
    for (const auto& device : m_devices) {
        QUrlQuery query;
        query.addQueryItem("deviceId", QString::number(device.id));
        READ_LIST(CommandTypeModel, types, client.get("/api/commands/types", query));
        QVERIFY(!types.empty());
        const bool engine = std::any_of(types.begin(), types.end(), [](const auto& type) {
            return type.type == "engineStop" || type.type == "engineResume";
        });
        (engine ? withEngine : withoutEngine) += 1;
    }
    QVERIFY(withEngine > withoutEngine);
    QVERIFY(withoutEngine > 0);
}

void TestFleetsimContract::geofencesAndLinks() {
    TestHttpClient client = signedIn();
    READ_ONE(UserModel, user, client.get("/api/session"));
    const QString mine = "/api/geofences?userId=" + QString::number(user.id);
    READ_LIST(GeofenceModel, before, client.get(mine));
    QVERIFY(!before.empty());

    // Bodies as the client's repository writes them.
    const Json create = {{"name", "Patio"},
                         {"area", "POLYGON ((19.5 -99.1, 19.6 -99.1, 19.6 -99.2, 19.5 -99.1))"},
                         {"description", "Patio de maniobras"}};
    READ_ONE(GeofenceModel, created, client.sendJson("POST", "/api/geofences", create));
    QCOMPARE(created.name, QStringLiteral("Patio"));
    QCOMPARE(created.area, QString::fromStdString(create["area"].get<std::string>()));

    const Json update = {
        {"id", created.id},
        {"name", "Patio norte"},
        {"area", "POLYGON ((20.0 -100.0, 20.1 -100.0, 20.1 -100.1, 20.0 -100.0))"}};
    READ_ONE(GeofenceModel, updated,
             client.sendJson("PUT", "/api/geofences/" + QString::number(created.id), update));
    QCOMPARE(updated.name, QStringLiteral("Patio norte"));
    QVERIFY(!updated.description.has_value());  // left out of the body: reset
    READ_LIST(GeofenceModel, after, client.get(mine));
    QCOMPARE(after.size(), before.size() + 1);

    const qint64 deviceId = m_devices.front().id;
    const QString linked = "/api/geofences?deviceId=" + QString::number(deviceId);
    const Json link = {{"deviceId", deviceId}, {"geofenceId", created.id}};
    QCOMPARE(client.sendJson("POST", "/api/permissions", link).status, 204);
    READ_LIST(GeofenceModel, withLink, client.get(linked));
    QVERIFY(std::any_of(withLink.begin(), withLink.end(),
                        [&](const auto& g) { return g.id == created.id; }));
    QCOMPARE(client.sendJson("DELETE", "/api/permissions", link).status, 204);
    READ_LIST(GeofenceModel, withoutLink, client.get(linked));
    QCOMPARE(withoutLink.size(), withLink.size() - 1);

    // The seeded areas are polygons, circles and corridors, each of which the client reads.
    int circles = 0;
    int corridors = 0;
    for (const GeofenceModel& g : before) {
        const AreaShape shape = AreaShape::read(g.area);
        QVERIFY2(shape.kind != AreaShape::Kind::None, qPrintable(g.area));
        circles += shape.kind == AreaShape::Kind::Circle;
        corridors += shape.kind == AreaShape::Kind::Line;
    }
    QVERIFY(circles > 0);
    QVERIFY(corridors > 0);
    // A circle and a corridor as the client writes them are kept exactly as sent.
    for (const QString& area :
         {QStringLiteral("CIRCLE (19.5 -99.1, 250.5)"),
          QStringLiteral("LINESTRING (19.5 -99.1, 19.6 -99.15, 19.7 -99.2)")}) {
        const Json body = {{"name", "Forma"}, {"area", area.toStdString()}};
        READ_ONE(GeofenceModel, stored, client.sendJson("POST", "/api/geofences", body));
        QCOMPARE(stored.area, area);
        READ_LIST(GeofenceModel, listed, client.get(mine));
        QVERIFY(std::any_of(listed.begin(), listed.end(), [&](const GeofenceModel& g) {
            return g.id == stored.id && g.area == area;
        }));
    }
}

void TestFleetsimContract::notificationRules() {
    TestHttpClient client = signedIn();
    READ_ONE(UserModel, user, client.get("/api/session"));
    READ_LIST(NotificationTypesModel, types, client.get("/api/notifications/types"));
    QCOMPARE(types.size(), std::size_t{20});
    const QString mine = "/api/notifications?userId=" + QString::number(user.id);
    READ_LIST(NotificationModel, before, client.get(mine));
    QVERIFY(!before.empty());

    const Json create = {{"type", "alarm"},
                         {"description", "Pánico"},
                         {"always", true},
                         {"notificators", "firebase"},
                         {"attributes", {{"alarms", "sos"}}}};
    READ_ONE(NotificationModel, created, client.sendJson("POST", "/api/notifications", create));
    QCOMPARE(created.type, QStringLiteral("alarm"));
    QCOMPARE(created.notificators, QStringLiteral("firebase"));

    const Json update = {{"id", created.id},
                         {"type", "geofenceEnter"},
                         {"description", ""},
                         {"always", false},
                         {"notificators", "web,firebase"}};
    READ_ONE(NotificationModel, updated,
             client.sendJson("PUT", "/api/notifications/" + QString::number(created.id), update));
    QCOMPARE(updated.type, QStringLiteral("geofenceEnter"));
    QCOMPARE(updated.notificators, QStringLiteral("web,firebase"));
    READ_LIST(NotificationModel, after, client.get(mine));
    QCOMPARE(after.size(), before.size() + 1);
}

void TestFleetsimContract::accountsSeeOnlyTheirOwnData() {
    TestHttpClient other = signedIn(1);
    READ_LIST(DeviceModel, theirs, other.get("/api/devices"));
    QCOMPARE(theirs.size(), std::size_t{10});
    for (const auto& device : theirs) {
        QVERIFY(std::none_of(m_devices.begin(), m_devices.end(),
                             [&](const auto& mine) { return mine.id == device.id; }));
    }
    const DeviceModel& mine = m_devices.front();
    const QString id = QString::number(mine.id);
    const QString period = "&from=2024-01-01T00:00:00Z&to=2030-01-01T00:00:00Z";
    QCOMPARE(other.sendJson("PUT", "/api/devices/" + id, mine.toJson()).status, 404);
    // Another account's position by id is refused like an unknown id (400, as a tracking server
    // does); the positions of every device it may see leave it out.
    QCOMPARE(other.get("/api/positions?id=" + QString::number(mine.positionId.value_or(1))).status,
             400);
    const auto latest = other.get("/api/positions").json();
    QVERIFY(latest.is_array() && !latest.empty());
    for (const auto& position : latest)
        QVERIFY(std::none_of(m_devices.begin(), m_devices.end(), [&](const auto& d) {
            return d.id == position.at("deviceId").get<qint64>();
        }));
    QCOMPARE(other.get("/api/reports/trips?deviceId=" + id + period).status, 404);
    QCOMPARE(other.get("/api/commands/types?deviceId=" + id).status, 404);
    QCOMPARE(
        other.sendJson("POST", "/api/commands/send", {{"deviceId", mine.id}, {"type", "custom"}})
            .status,
        404);
    QCOMPARE(other.get("/api/geofences?userId=1").status, 404);
    QCOMPARE(other.get("/api/notifications?userId=1").status, 404);
    QCOMPARE(other.sendJson("PUT", "/api/users/1", {{"name", "x"}}).status, 404);
    READ_LIST(GeofenceModel, myGeofences, signedIn().get("/api/geofences"));
    QCOMPARE(other
                 .sendJson("PUT", "/api/geofences/" + QString::number(myGeofences[0].id),
                           {{"name", "x"}})
                 .status,
             404);
}

void TestFleetsimContract::malformedAndUnknown_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QByteArray geofence = R"j({"name":"A","area":"POLYGON ((1 1, 1 2, 2 2, 1 1))"})j";
    QTest::newRow("device body not JSON")
        << QByteArray("PUT") << "/api/devices/1" << QByteArray("{name:") << 400;
    QTest::newRow("device name not text")
        << QByteArray("PUT") << "/api/devices/1" << QByteArray(R"j({"name":5})j") << 400;
    QTest::newRow("device body id differs")
        << QByteArray("PUT") << "/api/devices/1" << QByteArray(R"j({"id":4})j") << 400;
    QTest::newRow("unknown device")
        << QByteArray("PUT") << "/api/devices/999" << QByteArray("{}") << 404;
    QTest::newRow("position id not a number")
        << QByteArray("GET") << "/api/positions?id=abc" << QByteArray() << 400;
    QTest::newRow("unknown position")
        << QByteArray("GET") << "/api/positions?id=99999" << QByteArray() << 400;
    QTest::newRow("an unknown position among known ones")
        << QByteArray("GET")
        << "/api/positions?id=99999&id=" + QString::number(m_devices.front().positionId.value_or(1))
        << QByteArray() << 400;
    QTest::newRow("report without period")
        << QByteArray("GET") << "/api/reports/trips?deviceId=1" << QByteArray() << 400;
    QTest::newRow("report with a bad date")
        << QByteArray("GET") << "/api/reports/stops?deviceId=1&from=yesterday&to=today"
        << QByteArray() << 400;
    QTest::newRow("unknown report") << QByteArray("GET")
                                    << "/api/reports/fuel?deviceId=1&from=2024-01-01T00:00:00Z&"
                                       "to=2024-01-02T00:00:00Z"
                                    << QByteArray() << 404;
    QTest::newRow("command without type")
        << QByteArray("POST") << "/api/commands/send" << QByteArray(R"j({"deviceId":1})j") << 400;
    QTest::newRow("command device as text")
        << QByteArray("POST") << "/api/commands/send"
        << QByteArray(R"j({"deviceId":"1","type":"custom"})j") << 400;
    QTest::newRow("unsupported command")
        << QByteArray("POST") << "/api/commands/send"
        << QByteArray(R"j({"deviceId":1,"type":"engineStop"})j") << 400;
    QTest::newRow("geofence without area")
        << QByteArray("POST") << "/api/geofences" << QByteArray(R"j({"name":"A"})j") << 400;
    QTest::newRow("geofence with a bad area")
        << QByteArray("POST") << "/api/geofences"
        << QByteArray(R"j({"name":"A","area":"POLYGON ((1 1, 2 2))"})j") << 400;
    QTest::newRow("unknown geofence")
        << QByteArray("PUT") << "/api/geofences/999" << geofence << 404;
    QTest::newRow("permission without geofence")
        << QByteArray("POST") << "/api/permissions" << QByteArray(R"j({"deviceId":1})j") << 400;
    QTest::newRow("permission to an unknown geofence")
        << QByteArray("POST") << "/api/permissions"
        << QByteArray(R"j({"deviceId":1,"geofenceId":999})j") << 404;
    QTest::newRow("notification of an unknown type")
        << QByteArray("POST") << "/api/notifications"
        << QByteArray(R"j({"type":"nothing","always":true,"notificators":"web"})j") << 400;
    QTest::newRow("notification always as text")
        << QByteArray("POST") << "/api/notifications"
        << QByteArray(R"j({"type":"alarm","always":"yes"})j") << 400;
    QTest::newRow("unknown notification")
        << QByteArray("PUT") << "/api/notifications/999" << QByteArray("{}") << 404;
    QTest::newRow("user body not an object")
        << QByteArray("PUT") << "/api/users/1" << QByteArray("[1]") << 400;
    QTest::newRow("unknown endpoint") << QByteArray("GET") << "/api/drivers" << QByteArray() << 404;
}

void TestFleetsimContract::malformedAndUnknown() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Device 1 is the first account's: an animal collar without engine commands.
    QCOMPARE(m_devices.front().id, 1);
    TestHttpClient client = signedIn();
    const auto reply = client.send(method, path, body);
    QCOMPARE(reply.status, status);
    QVERIFY2(!reply.body.isEmpty() && reply.body.size() < 120, reply.body.constData());
}

void TestFleetsimContract::liveChannelRefusesWithoutSession() {
    for (const QByteArray& cookie :
         {QByteArray(), QByteArray("JSESSIONID=FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF; Path=/")}) {
        LiveSocketProbe probe(m_server->socketUrl(), cookie);
        QVERIFY(!probe.open());
        QVERIFY(probe.messages().isEmpty());
    }
}

void TestFleetsimContract::liveChannelSendsPositionsThenEvents() {
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));

    const QString first = probe.waitFor([](const QString&) { return true; });
    QString error;
    const auto snapshot = readMessage(first, &error);
    QVERIFY2(snapshot, qPrintable(error));
    QVERIFY(snapshot->positions.has_value());
    const auto withPosition = std::count_if(m_devices.begin(), m_devices.end(),
                                            [](const auto& d) { return d.positionId.has_value(); });
    QCOMPARE(static_cast<long>(snapshot->positions->size()), static_cast<long>(withPosition));

    // Each event type the client reads, raised on an online device through the control
    // endpoint, arrives with the position it happened at.
    const qint64 deviceId = m_devices[1].id;
    const QStringList types = {"ignitionOn",    "deviceMoving", "overspeed",     "alarm",
                               "deviceStopped", "ignitionOff",  "deviceOffline", "deviceOnline"};
    for (const QString& type : types) {
        const Json body = {{"type", type.toStdString()}};
        QCOMPARE(client
                     .sendJson("POST", "/fleetsim/devices/" + QString::number(deviceId) + "/events",
                               body)
                     .status,
                 204);
        const QString message = probe.waitFor(
            [&](const QString& text) { return text.contains("\"type\":\"" + type + "\""); });
        QVERIFY2(!message.isEmpty(), qPrintable(type));
        const auto read = readMessage(message, &error);
        QVERIFY2(read, qPrintable(error));
        const auto event = std::find_if(read->events->begin(), read->events->end(),
                                        [&](const EventModel& e) { return e.type == type; });
        QCOMPARE(event->deviceId, deviceId);
        if (type == "alarm") {
            QCOMPARE(event->attributes["alarm"].get<std::string>(), std::string("sos"));
        }
        if (type == "deviceOffline" || type == "deviceOnline") {
            QVERIFY(read->devices.has_value());
            QCOMPARE(read->devices->front().status,
                     type == "deviceOffline" ? Status::offline : Status::online);
        } else {
            QVERIFY(std::any_of(read->positions->begin(), read->positions->end(),
                                [&](const PositionModel& p) { return p.id == event->positionId; }));
        }
    }
    // The client's pings are ignored, and every message so far reads whole.
    probe.socket().sendTextMessage("ping");
    for (const QString& message : probe.messages()) {
        QVERIFY2(readMessage(message, &error), qPrintable(error));
    }
}

void TestFleetsimContract::engineCommandsAreAnsweredByAPosition() {
    const int online = deviceWith([](const DeviceModel& device, const QStringList& types) {
        return device.status == Status::online && types.contains("engineStop");
    });
    const int other = deviceWith([online](const DeviceModel& device, const QStringList& types) {
        return device.id != online && types.contains("engineStop");
    });
    QVERIFY(online != 0 && other != 0);
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));

    auto answer = [&](int deviceId, const char* type) -> std::optional<PositionModel> {
        const auto sent =
            client.sendJson("POST", "/api/commands/send", {{"deviceId", deviceId}, {"type", type}});
        if (sent.status != 200) {
            return std::nullopt;
        }
        const QString message =
            probe.waitFor([](const QString& text) { return text.contains("\"result\":"); });
        QString error;
        const auto read = readMessage(message, &error);
        if (!read || !read->positions) {
            return std::nullopt;
        }
        for (const auto& position : *read->positions) {
            if (position.deviceId == deviceId && position.attributes.result) {
                return position;
            }
        }
        return std::nullopt;
    };

    const QList<std::tuple<const char*, QString, bool>> steps = {
        {"engineResume", "Restore fuel supply: Success!", false},
        {"engineStop", "Cut off fuel supply: Success!", true},
        {"engineStop", "Already in the state of fuel supply cut off, the command is not running!",
         true},
        {"engineResume", "Restore fuel supply: Success!", false},
    };
    std::optional<PositionModel> last;
    for (const auto& [type, result, blocked] : steps) {
        last = answer(online, type);
        QVERIFY2(last, type);
        QCOMPARE(last->attributes.result, std::optional<QString>(result));
        QCOMPARE(last->attributes.blocked, std::optional<bool>(blocked));
    }
    // The answer is a kept position: the device points at it, or at a later fix when it has
    // moved on since, and it reads back by its id.
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.id == online; });
    QVERIFY(device != devices.end() && device->positionId);
    QVERIFY(*device->positionId >= last->id);
    READ_LIST(PositionModel, kept, client.get("/api/positions?id=" + QString::number(last->id)));
    QCOMPARE(kept.size(), std::size_t{1});
    QCOMPARE(kept[0].attributes.result,
             std::optional<QString>(QStringLiteral("Restore fuel supply: Success!")));

    QCOMPARE(client
                 .sendJson("POST", "/fleetsim/devices/" + QString::number(other) + "/events",
                           {{"type", "deviceOffline"}})
                 .status,
             204);
    const auto offline = answer(other, "engineStop");
    QVERIFY(offline);
    QCOMPARE(offline->attributes.result,
             std::optional<QString>(QStringLiteral("Device is offline, the command is not sent!")));
}

void TestFleetsimContract::faultsOnDemand() {
    TestHttpClient client = signedIn();
    // A status for one path, once.
    QCOMPARE(client
                 .sendJson("POST", "/fleetsim/faults",
                           {{"path", "/api/devices"}, {"status", 503}, {"times", 1}})
                 .status,
             204);
    QCOMPARE(client.get("/api/devices").status, 503);
    QCOMPARE(client.get("/api/devices").status, 200);

    // A delayed reply still arrives whole.
    QCOMPARE(
        client.sendJson("POST", "/fleetsim/delay", {{"ms", 200}, {"path", "/api/session"}}).status,
        204);
    READ_ONE(UserModel, user, client.get("/api/session"));
    QVERIFY(user.id > 0);
    QCOMPARE(client.send("DELETE", "/fleetsim/faults").status, 204);

    // One malformed message of each kind: the client's reader refuses it.
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    for (const char* kind : {"text", "record"}) {
        QCOMPARE(client.sendJson("POST", "/fleetsim/sockets/malformed", {{"kind", kind}}).status,
                 204);
        // The broken text is cut short; the broken record has a fractional id.
        const QString message = probe.waitFor([](const QString& text) {
            return text == "{\"positions\":[{\"id\":" ||
                   text.startsWith("{\"positions\":[{\"id\":1.5,");
        });
        QVERIFY2(!message.isEmpty(), kind);
        QString error;
        QVERIFY2(!readMessage(message, &error), kind);
    }

    // Dropping the sockets closes the connection.
    QCOMPARE(client.send("POST", "/fleetsim/sockets/drop").status, 204);
    QVERIFY(probe.waitClosed());
}

VELMO_TEST_GUILESS_MAIN(TestFleetsimContract)
#include "tst_fleetsim_contract.moc"
