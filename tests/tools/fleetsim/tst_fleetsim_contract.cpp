#include <QRegularExpression>
#include <QSet>
#include <QWebSocket>
#include <QtTest>
#include <functional>
#include <memory>
#include <set>

#include "data/errors/app_exception.h"
#include "data/models/command_type_model.h"
#include "data/models/device_model.h"
#include "data/models/event_model.h"
#include "data/models/geofence_model.h"
#include "data/models/group_model.h"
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
#include "one_time_code.h"
#include "test_http_client.h"
#include "test_program.h"

using Json = nlohmann::ordered_json;

namespace {
// Reads a 200 reply holding a JSON array with the record's reader; any fault is the error.
template <typename Record>
std::vector<Record> readList(const TestHttpClient::Reply& reply, QString* error) {
    // On a fault the records read so far are returned together with the error. READ_LIST checks
    // the error first, so a partial list does not reach a test's own checks.
    std::vector<Record> records;
    if (reply.status != 200) {
        *error =
            QStringLiteral("status %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body));
        return records;
    }
    const Json json = reply.json();
    // A body that is not JSON also ends here: json() gives a discarded value for it, which is not
    // an array. The text is cut to 200 bytes to keep the failure message short.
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

// Reads a 200 reply holding a single record. Unlike readList() it returns nothing on a fault, so
// there is no half-read record to mistake for a good one; the error says whether the status or the
// reading failed.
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

// Returns nothing when the client's parser refuses the message with an AppException. Other
// exceptions pass through and fail the test, so a refusal here means the parser's own kind of
// error. On success `error` is left as it was, so its text counts only when the result is empty.
std::optional<SocketModel> readMessage(const QString& text, QString* error) {
    try {
        return SocketModel::fromText(text.toUtf8());
    } catch (const AppException& e) {
        *error = e.toString() + QStringLiteral(" in ") + text.left(300);
    }
    return std::nullopt;
}

// Gives whole seconds in UTC, such as "2024-01-15T12:00:00Z". The "Z" form has no plus sign, which
// an offset like "+02:00" would bring into the query string.
QString iso(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}
}  // namespace

// Declares `name` and `nameError` in the caller's scope, so each name can be used once per block.
// QVERIFY2 returns from the enclosing function on failure, which limits the macro to functions
// returning void. The reply expression is evaluated once, so a request written there is sent once.
#define READ_LIST(Type, name, reply)                         \
    QString name##Error;                                     \
    const auto name = readList<Type>((reply), &name##Error); \
    QVERIFY2(name##Error.isEmpty(), qPrintable(name##Error))

// `name` is a reference into the optional `nameRead`, which lives to the end of the block. The
// reference is bound after the check, so it is not taken from an empty optional.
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
    void groupsNestAndHoldTheDevices();
    void notificationRules();
    void accountsSeeOnlyTheirOwnData();
    void malformedAndUnknown_data();
    void malformedAndUnknown();

    void liveChannelRefusesWithoutSession();
    void engineCommandsAreAnsweredByAPosition();
    void faultsOnDemand();

    // Signing in, rights and channels as a production server has them.
    void twoFactorSignIn_data();
    void twoFactorSignIn();
    void signOutAndExpiredSessions();
    void serverSettingsNeedNoSession();
    void channelsAreTheServersOwn();
    void aRuleNamingAnUnknownChannelStopsTheEvent();
    void rulesLinkToDevices();
    void restrictions_data();
    void restrictions();
    void ownRestrictionsCannotBeChanged();

    // One row per line of the production server's behaviour that the client meets.
    void productionServer_data();
    void productionServer();

private:
    TestHttpClient signedIn(int account = 0);
    TestHttpClient signedInQuiet(int account);
    static TestHttpClient signedInTo(const FleetsimProcess& server, int account);
    int deviceWith(const std::function<bool(const DeviceModel&, const QStringList&)>& wanted);
    // The latest position of each of the first account's devices, as the server writes it.
    Json latestPositions();
    // Raises an event of a device through the control endpoint.
    void raise(TestHttpClient& client, qint64 deviceId, const Json& body);
    // Moves the quiet server's time forward.
    void advanceQuiet(qint64 ms);

public:
    // The rows of productionServer (the page's table names them).
    void refusalsAreTextTraces();
    void repliesCarryANullPassword();
    void positionsHaveNoOutdatedKey();
    void deviceWithoutPositionHasPositionZero();
    void datesHaveMillisecondsAndAnOffset();
    void realFieldsHaveAFraction();
    void attributesAreTypedByTheTracker();
    void fleetsMixTrackers();
    void networksLeaveEmptyListsOut();
    void reportSpeedsAreKnots();
    void theFirstMessageHoldsTheLatestPositions();
    void thenEachMessageHoldsOneRecord();
    void keepAlivesAndIdleConnections();
    void nonJsonTextIsLogged();
    void eventsGoThroughWebRules();
    void statusEventsAreOff();
    void oldEventsAreNotNotified();
    void deviceUpdatesCarryTheLastUpdate();

private:
    std::unique_ptr<FleetsimProcess> m_server;
    // A fleet whose time the tests move: nothing moves on its own (no rate, no tick), and its
    // last account has no device, so nothing but keep-alives reaches it.
    std::unique_ptr<FleetsimProcess> m_quiet;
    std::vector<DeviceModel> m_devices;
    // Accounts with restrictions of their own (kRights), and a server that restricts every
    // account but its administrator (m_restricted), on a server set up with "firebase".
    std::unique_ptr<FleetsimProcess> m_rights;
    std::unique_ptr<FleetsimProcess> m_restricted;
};

namespace {
using Row = void (TestFleetsimContract::*)();
// The lines of the production server's behaviour (SERVER.md) fleetsim holds, each with its
// check.
struct PageLine {
    const char* line;
    Row check;
};
}  // namespace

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
    m_quiet = std::make_unique<FleetsimProcess>(
        QStringList{"--devices", "8", "--seed", "5", "--history-days", "1", "--rate", "0",
                    "--tick-ms", "60000", "--command-delay-ms", "20"},
        9);
    QVERIFY2(m_quiet->start(), qPrintable(m_quiet->errorString()));

    m_rights = std::make_unique<FleetsimProcess>(
        QStringList{"--devices", "16", "--seed", "3", "--history-days", "1", "--rate", "0",
                    "--command-delay-ms", "20"},
        8);
    m_rights->setAccountSettings(1, {{"totpKey", "JBSWY3DPEHPK3PXP"}});
    m_rights->setAccountSettings(2, {{"readonly", true}});
    m_rights->setAccountSettings(3, {{"deviceReadonly", true}});
    m_rights->setAccountSettings(4, {{"limitCommands", true}});
    m_rights->setAccountSettings(5, {{"disableReports", true}});
    m_rights->setAccountSettings(6, {{"administrator", true},
                                     {"readonly", true},
                                     {"limitCommands", true},
                                     {"disableReports", true}});
    m_rights->setAccountSettings(7, {{"disabled", true}});
    QVERIFY2(m_rights->start(), qPrintable(m_rights->errorString()));
    m_restricted = std::make_unique<FleetsimProcess>(
        QStringList{"--devices", "4", "--seed", "3", "--history-days", "1", "--rate", "0"}, 2);
    m_restricted->setAccountSettings(1, {{"administrator", true}});
    m_restricted->setServerSettings({{"readonly", true},
                                     {"deviceReadonly", true},
                                     {"limitCommands", true},
                                     {"disableReports", true},
                                     {"latitude", 19.4326},
                                     {"longitude", -99.1332},
                                     {"zoom", 11},
                                     {"mapUrl", "https://tiles.example.test/{z}/{x}/{y}.png"},
                                     {"notificators", {"web", "mail", "firebase"}}});
    QVERIFY2(m_restricted->start(), qPrintable(m_restricted->errorString()));
}

TestHttpClient TestFleetsimContract::signedInQuiet(int account) {
    return signedInTo(*m_quiet, account);
}

void TestFleetsimContract::advanceQuiet(qint64 ms) {
    TestHttpClient control(m_quiet->baseUrl());
    QCOMPARE(control.sendJson("POST", "/fleetsim/clock", {{"advanceMs", ms}}).status, 204);
}

Json TestFleetsimContract::latestPositions() {
    return signedIn().get("/api/positions").json();
}

void TestFleetsimContract::raise(TestHttpClient& client, qint64 deviceId, const Json& body) {
    QCOMPARE(
        client.sendJson("POST", "/fleetsim/devices/" + QString::number(deviceId) + "/events", body)
            .status,
        204);
}

TestHttpClient TestFleetsimContract::signedIn(int account) {
    return signedInTo(*m_server, account);
}

TestHttpClient TestFleetsimContract::signedInTo(const FleetsimProcess& server, int account) {
    TestHttpClient client(server.baseUrl());
    const auto reply =
        client.signIn(server.account(account).email, server.account(account).password);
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
        // json() returns by value, so the loop keeps the parsed list alive even though the reply
        // it came from is gone after this line.
        for (const auto& element : client.get("/api/commands/types", query).json()) {
            types << QString::fromStdString(element.at("type").get<std::string>());
        }
        // The device is the one read at the start of the run, while the command types are fetched
        // now. A predicate on the status therefore judges the starting status, not the current
        // one.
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
    // The password must not come back in the user record, not even right after it was sent.
    QVERIFY(!user.password.has_value());
    const QByteArray cookie = reply.header("set-cookie");
    QVERIFY2(cookie.startsWith("JSESSIONID="), cookie.constData());
    QVERIFY2(cookie.contains("; Path=/"), cookie.constData());
    // The client sends the whole Set-Cookie text back, attributes included.
    QCOMPARE(client.cookie(), cookie);
    // The stored text includes "; Path=/" and is sent as it stands in the Cookie header, so this
    // request shows that the server finds the session id among the attributes.
    QCOMPARE(client.get("/api/devices").status, 200);
}

void TestFleetsimContract::signInRefusals_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("status");
    // Data functions run after initTestCase(), so the server and its accounts exist here. The
    // forms are sent raw, so the address is encoded by hand: its "@" becomes "%40", as written out
    // in the unknown account's row.
    const QByteArray email = QUrl::toPercentEncoding(m_server->account().email);
    QTest::newRow("wrong password") << "email=" + email + "&password=wrong" << 401;
    QTest::newRow("unknown account") << QByteArray("email=nobody%40x.test&password=x") << 401;
    // A password that is valid on the server but belongs to someone else is refused, which shows
    // that it is checked against the named account.
    QTest::newRow("password of another account")
        << "email=" + email + "&password=" + QUrl::toPercentEncoding(m_server->account(1).password)
        << 401;
    // A missing field is a malformed request and gets 400; a complete form with wrong values gets
    // 401.
    QTest::newRow("no password field") << "email=" + email << 400;
    QTest::newRow("empty body") << QByteArray() << 400;
}

void TestFleetsimContract::signInRefusals() {
    QFETCH(QByteArray, form);
    QFETCH(int, status);
    TestHttpClient client(m_server->baseUrl());
    // Uses send() and not signIn(), which builds a complete form itself and could not leave the
    // password out.
    const auto reply =
        client.send("POST", "/api/session", form, "application/x-www-form-urlencoded");
    QCOMPARE(reply.status, status);
    // A refusal must not open a session, so no cookie may come with it.
    QVERIFY(reply.header("set-cookie").isEmpty());
}

void TestFleetsimContract::sessionCheckNeedsAnOpenSession() {
    TestHttpClient client = signedIn();
    READ_ONE(UserModel, user, client.get("/api/session"));
    QCOMPARE(user.email, m_server->account().email);

    TestHttpClient anonymous(m_server->baseUrl());
    // This endpoint answers 404 when there is no session, where the others answer 401. The
    // client's start-up check has to tell "not signed in" by this status.
    QCOMPARE(anonymous.get("/api/session").status, 404);
    // A well-formed id that was not issued by the server is treated like no cookie at all.
    anonymous.setCookie("JSESSIONID=0123456789ABCDEF0123456789ABCDEF; Path=/");
    QCOMPARE(anonymous.get("/api/session").status, 404);

    // Signing out ends the session on the server. The client object still sends the old cookie, so
    // the two requests after it show that a closed session is refused: 404 from the session check,
    // 401 from the rest.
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
        {"GET", "/api/groups"},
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
    // The session is checked before the body: POST /api/geofences needs an area and would answer
    // "{}" with 400, yet without a session it must be 401.
    QCOMPARE(client.send(method, path, "{}").status, 401);
    // Repeats the request with a cookie of the right form, attributes included, whose id is
    // unknown. Its presence alone must not open the endpoint.
    client.setCookie("JSESSIONID=FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF; Path=/; HttpOnly");
    QCOMPARE(client.send(method, path, "{}").status, 401);
}

void TestFleetsimContract::devicesAndLastPositionsRead() {
    TestHttpClient client = signedIn();
    std::set<Status> statuses;
    int withoutPosition = 0;
    for (const auto& device : m_devices) {
        statuses.insert(device.status);
        if (!device.lastPositionId()) {
            QCOMPARE(device.positionId, std::optional<qint64>(0));  // never null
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
        QCOMPARE(summaries.size(), device.lastPositionId() ? std::size_t{1} : std::size_t{0});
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
    // A copy, so `m_devices` keeps the old name while the server keeps the new one after this
    // test.
    DeviceModel device = m_devices.back();
    // Starts from the client's own full record and changes three fields, since an update replaces
    // everything and a body with just those three would reset the rest.
    Json body = device.toJson();
    body["name"] = "Unidad renombrada";
    // An explicit null clears the model, and the reader below must give an empty optional for it.
    body["model"] = nullptr;
    body["category"] = "tram";
    READ_ONE(DeviceModel, updated,
             client.sendJson("PUT", "/api/devices/" + QString::number(device.id), body));
    QCOMPARE(updated.id, device.id);
    QCOMPARE(updated.name, QStringLiteral("Unidad renombrada"));
    QVERIFY(!updated.model.has_value());
    QCOMPARE(updated.category, QStringLiteral("tram"));
    // The reply could echo the body without storing it, so the list is read again. The device is
    // still the last one, which shows that an update does not reorder the list.
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    QCOMPARE(devices.back().name, QStringLiteral("Unidad renombrada"));
}

// As a tracking server does, an update replaces the whole record: what the body leaves out is
// reset, what it carries back as read stays. Raw JSON on both sides, so no client reader or
// writer stands between.
void TestFleetsimContract::updatesReplaceTheWholeRecord() {
    TestHttpClient client = signedIn();
    // Finds the first record that has the key, either at its top level or among its attributes,
    // and gives null when none has. Each use is followed by a check for null, so a change in the
    // seeded data fails there and not further down.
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
    // Comparing the dumped text is stricter than comparing values: ordered_json keeps keys in the
    // order received, so a key that is lost, added or moved shows up, and the failure prints both
    // records.
    QCOMPARE(QString::fromStdString(same.dump()), QString::fromStdString(device.dump()));
    Json without = device;
    // Three ways of resetting are covered by the keys left out here: an attribute disappears, a
    // reference to another record becomes 0, and an optional text becomes null.
    without["attributes"].erase("driverUniqueId");
    without.erase("overspeedGeofenceId");
    without.erase("contact");
    const Json reset = client.sendJson("PUT", devicePath, without).json();
    QVERIFY(!reset.at("attributes").contains("driverUniqueId"));
    QCOMPARE(reset.at("overspeedGeofenceId").get<int>(), 0);
    QVERIFY(reset.at("contact").is_null());
    // A body holding nothing but the id is refused; it is not taken as a wish to reset the whole
    // device.
    QCOMPARE(client.sendJson("PUT", devicePath, Json{{"id", device.at("id")}}).status, 400);
    // Puts the original record back, because later tests use the same server. The other sections
    // of this test end the same way.
    client.sendJson("PUT", devicePath, device);

    // A geofence with a calendar and attributes.
    const Json geofence = first(client.get("/api/geofences").json(), "color");
    QVERIFY(!geofence.is_null());
    const QString geofencePath =
        "/api/geofences/" + QString::number(geofence.at("id").get<qint64>());
    // Sending the record back unchanged must change nothing, including the parts the client's own
    // model might not carry.
    QCOMPARE(QString::fromStdString(client.sendJson("PUT", geofencePath, geofence).json().dump()),
             QString::fromStdString(geofence.dump()));
    Json bare = {
        {"id", geofence.at("id")}, {"name", geofence.at("name")}, {"area", geofence.at("area")}};
    const Json bareReply = client.sendJson("PUT", geofencePath, bare).json();
    // An omitted calendar is stored as 0, meaning none is linked, and omitted attributes as an
    // empty object, not null.
    QCOMPARE(bareReply.at("calendarId").get<int>(), 0);
    QVERIFY(bareReply.at("attributes").empty());
    client.sendJson("PUT", geofencePath, geofence);

    // A rule with a command and attributes besides "alarms".
    const Json rule = first(client.get("/api/notifications").json(), "sound");
    QVERIFY(!rule.is_null());
    const QString rulePath = "/api/notifications/" + QString::number(rule.at("id").get<qint64>());
    // The rule survives a round trip whole, so the loss checked below comes from the keys left out
    // and not from the update itself.
    QCOMPARE(QString::fromStdString(client.sendJson("PUT", rulePath, rule).json().dump()),
             QString::fromStdString(rule.dump()));
    Json noCommand = rule;
    noCommand.erase("commandId");
    noCommand.erase("attributes");
    const Json ruleReply = client.sendJson("PUT", rulePath, noCommand).json();
    // The command reference falls back to 0 and the attributes to an empty object, as for the
    // geofence.
    QCOMPARE(ruleReply.at("commandId").get<int>(), 0);
    QVERIFY(ruleReply.at("attributes").empty());
    client.sendJson("PUT", rulePath, rule);

    // The account: its password stays when the body has none.
    const Json user = client.get("/api/session").json();
    const QString userPath = "/api/users/" + QString::number(user.at("id").get<qint64>());
    // The session's user record carries no password, so this update is also the first one that
    // leaves it out.
    QCOMPARE(QString::fromStdString(client.sendJson("PUT", userPath, user).json().dump()),
             QString::fromStdString(user.dump()));
    Json plain = user;
    plain.erase("twelveHourFormat");
    plain["attributes"].erase("timezone");
    const Json userReply = client.sendJson("PUT", userPath, plain).json();
    // A flag left out goes back to false. This shows a reset only while the seeded account has it
    // set to true.
    QVERIFY(!userReply.at("twelveHourFormat").get<bool>());
    QVERIFY(!userReply.at("attributes").contains("timezone"));
    client.sendJson("PUT", userPath, user);
    TestHttpClient again(m_server->baseUrl());
    // Three updates without a password have been made by now. Signing in afresh with the old one
    // shows that leaving it out did not clear it, unlike the other fields.
    QCOMPARE(again.signIn(m_server->account().email, m_server->account().password).status, 200);
}

void TestFleetsimContract::passwordChangeWorksAtNextSignIn() {
    // The third account is used here only.
    TestHttpClient client = signedIn(2);
    READ_ONE(UserModel, current, client.get("/api/session"));
    UserModel changed = current;
    // The time in milliseconds makes the new password differ from the account's current one.
    changed.password = QStringLiteral("otra-clave-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Uses send() because userModelToJson() already gives the finished body, which is the text the
    // client itself would send.
    const auto reply =
        client.send("PUT", "/api/users/" + QString::number(current.id), userModelToJson(changed));
    READ_ONE(UserModel, updated, reply);
    QCOMPARE(updated.id, current.id);

    TestHttpClient again(m_server->baseUrl());
    // A new client has no session, so both answers depend on the password alone: the old one must
    // stop working and the new one must work. The change is not undone, so from here on
    // signedIn(2) would be refused.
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
        // Either engine command marks the device as one with engine control; the other types do
        // not matter here.
        const bool engine = std::any_of(types.begin(), types.end(), [](const auto& type) {
            return type.type == "engineStop" || type.type == "engineResume";
        });
        (engine ? withEngine : withoutEngine) += 1;
    }
    // Most of the ten devices must support engine commands and at least one must not: seven
    // against three passes, five against five fails. engineCommandsAreAnsweredByAPosition() needs
    // two devices of the first kind, malformedAndUnknown() one of the second.
    QVERIFY(withEngine > withoutEngine);
    QVERIFY(withoutEngine > 0);
}

void TestFleetsimContract::geofencesAndLinks() {
    TestHttpClient client = signedIn();
    READ_ONE(UserModel, user, client.get("/api/session"));
    const QString mine = "/api/geofences?userId=" + QString::number(user.id);
    // Taken before anything is created, so the later counts are relative and do not depend on how
    // many geofences the server seeds.
    READ_LIST(GeofenceModel, before, client.get(mine));
    QVERIFY(!before.empty());

    // Bodies as the client's repository writes them.
    const Json create = {{"name", "Patio"},
                         {"area", "POLYGON ((19.5 -99.1, 19.6 -99.1, 19.6 -99.2, 19.5 -99.1))"},
                         {"description", "Patio de maniobras"}};
    READ_ONE(GeofenceModel, created, client.sendJson("POST", "/api/geofences", create));
    QCOMPARE(created.name, QStringLiteral("Patio"));
    // The area comes back as the very text that was sent, without reformatting of numbers or
    // spaces.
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
    // One more than before, although two requests were made: the update changed the created
    // geofence and did not add another.
    QCOMPARE(after.size(), before.size() + 1);

    const qint64 deviceId = m_devices.front().id;
    const QString linked = "/api/geofences?deviceId=" + QString::number(deviceId);
    // The same body makes and removes the link; the DELETE request carries it too, since the path
    // names neither the device nor the geofence.
    const Json link = {{"deviceId", deviceId}, {"geofenceId", created.id}};
    QCOMPARE(client.sendJson("POST", "/api/permissions", link).status, 204);
    READ_LIST(GeofenceModel, withLink, client.get(linked));
    QVERIFY(std::any_of(withLink.begin(), withLink.end(),
                        [&](const auto& g) { return g.id == created.id; }));
    QCOMPARE(client.sendJson("DELETE", "/api/permissions", link).status, 204);
    READ_LIST(GeofenceModel, withoutLink, client.get(linked));
    // Exactly one geofence goes away with the link. A server that cleared all of the device's
    // links would pass a check on the missing id alone, but not this one.
    QCOMPARE(withoutLink.size(), withLink.size() - 1);

    // The seeded areas are polygons, circles and corridors, each of which the client reads.
    int circles = 0;
    int corridors = 0;
    // Goes through the list taken at the start, so the polygon created above is not counted among
    // the seeded shapes.
    for (const GeofenceModel& g : before) {
        const AreaShape shape = AreaShape::read(g.area);
        QVERIFY2(shape.kind != AreaShape::Kind::None, qPrintable(g.area));
        // A comparison adds 1 when true and 0 when false, which counts the shapes of each kind.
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
        // Looks for id and text together, so the stored geofence is found in the list with its
        // area unchanged and not just echoed in the reply.
        QVERIFY(std::any_of(listed.begin(), listed.end(), [&](const GeofenceModel& g) {
            return g.id == stored.id && g.area == area;
        }));
    }
}

void TestFleetsimContract::notificationRules() {
    TestHttpClient client = signedIn();
    READ_ONE(UserModel, user, client.get("/api/session"));
    READ_LIST(NotificationTypesModel, types, client.get("/api/notifications/types"));
    QCOMPARE(types.size(), std::size_t{23});  // every event type of the server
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
    // A denied permission is a refusal like any other: 400, never 403 nor 404.
    QCOMPARE(other.sendJson("PUT", "/api/devices/" + id, mine.toJson()).status, 400);
    QCOMPARE(other.get("/api/positions?id=" + QString::number(mine.positionId.value_or(1))).status,
             400);
    QCOMPARE(other.get("/api/reports/trips?deviceId=" + id + period).status, 400);
    QCOMPARE(other.get("/api/commands/types?deviceId=" + id).status, 400);
    QCOMPARE(
        other.sendJson("POST", "/api/commands/send", {{"deviceId", mine.id}, {"type", "custom"}})
            .status,
        400);
    QCOMPARE(other.get("/api/geofences?userId=1").status, 400);
    QCOMPARE(other.get("/api/notifications?userId=1").status, 400);
    QCOMPARE(other.sendJson("PUT", "/api/users/1", {{"name", "x"}}).status, 400);
    READ_LIST(GeofenceModel, myGeofences, signedIn().get("/api/geofences"));
    QCOMPARE(other
                 .sendJson("PUT", "/api/geofences/" + QString::number(myGeofences[0].id),
                           {{"name", "x"}})
                 .status,
             400);
}

// Any refusal is 400 with a plain-text body: an internal error trace whose first line names the
// cause. 404 is for an unknown endpoint; 401 for a request without a session.
void TestFleetsimContract::malformedAndUnknown_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cause");  // the body's first line
    const QByteArray geofence = R"j({"name":"A","area":"POLYGON ((1 1, 1 2, 2 2, 1 1))"})j";
    const auto row = [](const char* name, const char* method, const QString& path,
                        const QByteArray& body, int status, const char* cause) {
        QTest::newRow(name) << QByteArray(method) << path << body << status << QString(cause);
    };
    row("device body not JSON", "PUT", "/api/devices/1", "{name:", 400, "Malformed JSON body");
    row("device name not text", "PUT", "/api/devices/1", R"j({"name":5})j", 400,
        "name must be non-empty text");
    row("device body id differs", "PUT", "/api/devices/1", R"j({"id":4})j", 400,
        "id of the body does not match the path");
    row("a key the server does not know", "PUT", "/api/devices/1",
        R"j({"id":1,"name":"A","uniqueId":"1","colour":"red"})j", 400,
        "Unrecognized field \"colour\"");
    row("unknown device", "PUT", "/api/devices/999", "{}", 400, "Device access denied");
    row("position id not a number", "GET", "/api/positions?id=abc", {}, 400, "Invalid id");
    row("unknown position", "GET", "/api/positions?id=99999", {}, 400, "Position access denied");
    row("report without period", "GET", "/api/reports/trips?deviceId=1", {}, 400,
        "Invalid or missing from");
    row("report with a bad date", "GET", "/api/reports/stops?deviceId=1&from=yesterday&to=today",
        {}, 400, "Invalid or missing from");
    row("unknown report", "GET",
        "/api/reports/fuel?deviceId=1&from=2024-01-01T00:00:00Z&to=2024-01-02T00:00:00Z", {}, 404,
        "Not found");
    row("command without type", "POST", "/api/commands/send", R"j({"deviceId":1})j", 400,
        "deviceId and type are required");
    row("command device as text", "POST", "/api/commands/send",
        R"j({"deviceId":"1","type":"custom"})j", 400, "deviceId must be an integer");
    row("unsupported command", "POST", "/api/commands/send",
        R"j({"deviceId":1,"type":"engineStop"})j", 400, "Command type not supported by the device");
    row("geofence without area", "POST", "/api/geofences", R"j({"name":"A"})j", 400,
        "name and area are required");
    row("geofence with a bad area", "POST", "/api/geofences",
        R"j({"name":"A","area":"POLYGON ((1 1, 2 2))"})j", 400,
        "area is not a valid POLYGON, CIRCLE or LINESTRING");
    row("unknown geofence", "PUT", "/api/geofences/999", geofence, 400, "Geofence access denied");
    row("permission without geofence", "POST", "/api/permissions", R"j({"deviceId":1})j", 400,
        "Only device and geofence or notification links are supported");
    row("permission to an unknown geofence", "POST", "/api/permissions",
        R"j({"deviceId":1,"geofenceId":999})j", 400, "Geofence access denied");
    row("notification of an unknown type", "POST", "/api/notifications",
        R"j({"type":"nothing","always":true,"notificators":"web"})j", 400,
        "Unknown notification type nothing");
    row("notification always as text", "POST", "/api/notifications",
        R"j({"type":"alarm","always":"yes"})j", 400, "always must be true or false");
    row("unknown notification", "PUT", "/api/notifications/999", "{}", 400,
        "Notification access denied");
    row("user body not an object", "PUT", "/api/users/1", "[1]", 400, "Malformed JSON body");
    row("unknown endpoint", "GET", "/api/drivers", {}, 404, "Not found");
}

void TestFleetsimContract::malformedAndUnknown() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, cause);
    // Device 1 is the first account's: a personal tracker without engine commands.
    QCOMPARE(m_devices.front().id, 1);
    TestHttpClient client = signedIn();
    const auto reply = client.send(method, path, body);
    QCOMPARE(reply.status, status);
    QVERIFY2(reply.header("content-type").startsWith("text/plain"),
             reply.header("content-type").constData());
    const QStringList lines = QString::fromUtf8(reply.body).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), cause);
    // A trace follows the cause of a refusal.
    QCOMPARE(lines.size() > 1, status == 400);
}

void TestFleetsimContract::liveChannelRefusesWithoutSession() {
    for (const QByteArray& cookie :
         {QByteArray(), QByteArray("JSESSIONID=FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF; Path=/")}) {
        LiveSocketProbe probe(m_server->socketUrl(), cookie);
        // Runs once with no cookie and once with an unknown session id. Both times the connection
        // must be refused, and the next line checks that no message got through before that.
        QVERIFY(!probe.open());
        QVERIFY(probe.messages().isEmpty());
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
        // The answer's position (the commandResult event follows in a message of its own).
        const QString message = probe.waitFor([](const QString& text) {
            return text.startsWith("{\"positions\":") && text.contains("\"result\":");
        });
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

    // A device that is not connected: the command is queued (202, with the command) and goes
    // out when the device comes on line, announced by queuedCommandSent; the answer follows.
    raise(client, other, {{"type", "deviceOffline"}});
    const auto queued = client.sendJson("POST", "/api/commands/send",
                                        {{"deviceId", other}, {"type", "engineStop"}});
    QCOMPARE(queued.status, 202);
    QCOMPARE(queued.json().at("type"), Json("engineStop"));
    QCOMPARE(queued.json().at("deviceId"), Json(other));
    QTest::qWait(200);  // ten command delays: nothing answers while the device is off line
    for (const QString& text : probe.messages()) {
        QVERIFY2(!(text.contains("\"result\":") &&
                   text.contains(QStringLiteral("\"deviceId\":%1,").arg(other))),
                 qPrintable(text));
    }
    raise(client, other, {{"type", "deviceOnline"}});
    const QString sent = probe.waitFor([&](const QString& text) {
        return text.startsWith("{\"events\":") && text.contains("\"queuedCommandSent\"") &&
               text.contains(QStringLiteral("\"deviceId\":%1,").arg(other));
    });
    QVERIFY2(!sent.isEmpty(), "no queuedCommandSent event");
    const QString answered = probe.waitFor([&](const QString& text) {
        return text.startsWith("{\"positions\":") && text.contains("\"result\":") &&
               text.contains(QStringLiteral("\"deviceId\":%1,").arg(other));
    });
    QString error;
    const auto read = readMessage(answered, &error);
    QVERIFY2(read && read->positions && !read->positions->empty(), qPrintable(error));
    QVERIFY(read->positions->front().attributes.result.has_value());
    QVERIFY(read->positions->front().attributes.result !=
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
        if (QByteArray(kind) == "text") {
            QVERIFY(!readMessage(message, &error));
        } else {
            // The client leaves the record out and reads the rest of the message.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^positions: se omite el elemento 0: id: "));
            const auto read = readMessage(message, &error);
            QVERIFY(read && read->positions && read->positions->empty());
        }
    }

    // Dropping the sockets closes the connection.
    QCOMPARE(client.send("POST", "/fleetsim/sockets/drop").status, 204);
    QVERIFY(probe.waitClosed());
}

namespace {
const PageLine kPage[] = {
    {"Writing records: any refusal is 400 with a plain-text trace whose first line names the "
     "cause",
     &TestFleetsimContract::refusalsAreTextTraces},
    {"User record: replies carry \"password\": null",
     &TestFleetsimContract::repliesCarryANullPassword},
    {"JSON forms: nulls are written; a position has no outdated key",
     &TestFleetsimContract::positionsHaveNoOutdatedKey},
    {"JSON forms: a device without a position has positionId 0",
     &TestFleetsimContract::deviceWithoutPositionHasPositionZero},
    {"JSON forms: date-times 2024-01-02T03:04:05.000+00:00",
     &TestFleetsimContract::datesHaveMillisecondsAndAnOffset},
    {"JSON forms: real fields with a fraction or an exponent, integer fields never",
     &TestFleetsimContract::realFieldsHaveAFraction},
    {"JSON forms: attributes are typed by the device's protocol, not by key",
     &TestFleetsimContract::attributesAreTypedByTheTracker},
    {"JSON forms: a fleet of mixed trackers", &TestFleetsimContract::fleetsMixTrackers},
    {"JSON forms: network lists are left out when empty; Wi-Fi only has no cellTowers",
     &TestFleetsimContract::networksLeaveEmptyListsOut},
    {"Reports: report speeds are knots, like position speeds",
     &TestFleetsimContract::reportSpeedsAreKnots},
    {"Live channel: right after it opens, exactly one message with the latest positions",
     &TestFleetsimContract::theFirstMessageHoldsTheLatestPositions},
    {"Live channel: after that, each message carries one record",
     &TestFleetsimContract::thenEachMessageHoldsOneRecord},
    {"Live channel: {} every 55 s; a connection silent for 5 minutes is closed",
     &TestFleetsimContract::keepAlivesAndIdleConnections},
    {"Live channel: what the client sends must be JSON; other text is logged",
     &TestFleetsimContract::nonJsonTextIsLogged},
    {"Live channel: events only through a matching rule's web channel, with attributes.message",
     &TestFleetsimContract::eventsGoThroughWebRules},
    {"Live channel: deviceOnline and deviceOffline only with status events (off by default)",
     &TestFleetsimContract::statusEventsAreOff},
    {"Live channel: an event older than 15 minutes when processed is not notified",
     &TestFleetsimContract::oldEventsAreNotNotified},
    {"Live channel: a device update carries the device's last known lastUpdate",
     &TestFleetsimContract::deviceUpdatesCarryTheLastUpdate},
};

bool isReal(const Json& value) {
    return value.is_number_float();
}
bool isInteger(const Json& value) {
    return value.is_number_integer();
}

// The kinds the fleet's latest positions write a key in: "integer", "real", "number text",
// "text", "boolean".
QSet<QString> kindsOf(const Json& positions, const char* key) {
    QSet<QString> kinds;
    for (const Json& p : positions) {
        const auto it = p.at("attributes").find(key);
        if (it == p.at("attributes").end()) continue;
        if (it->is_number_integer()) kinds << "integer";
        if (it->is_number_float()) kinds << "real";
        if (it->is_boolean()) kinds << "boolean";
        if (it->is_string()) {
            bool number = false;
            QString::fromStdString(it->get<std::string>()).toLongLong(&number);
            kinds << (number ? "number text" : "text");
        }
    }
    return kinds;
}

// The quiet server's account without devices.
constexpr int kQuietAccount = 8;

const QRegularExpression kTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00$)");

bool serverTime(const Json& value) {
    return value.is_string() &&
           kTime.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

// The messages of a probe from `from` on, read as JSON.
std::vector<Json> jsonMessages(const LiveSocketProbe& probe, int from = 0) {
    std::vector<Json> out;
    for (int i = from; i < probe.messages().size(); ++i)
        out.push_back(Json::parse(probe.messages()[i].toStdString()));
    return out;
}

// How an event of a device and type stands in a message's text.
QString eventOf(qint64 deviceId, const char* type) {
    return QStringLiteral("\"deviceId\":%1,\"type\":\"%2\"").arg(deviceId).arg(QLatin1String(type));
}

// The types of the messages' events of one device (the rest of the fleet goes on meanwhile).
QStringList eventTypes(const std::vector<Json>& messages, qint64 deviceId) {
    QStringList types;
    for (const Json& m : messages)
        if (m.contains("events"))
            for (const Json& e : m.at("events"))
                if (e.at("deviceId") == deviceId) types << QString::fromStdString(e.at("type"));
    return types;
}
}  // namespace

void TestFleetsimContract::productionServer_data() {
    QTest::addColumn<QString>("line");
    for (const PageLine& line : kPage) QTest::newRow(line.line) << QString::fromUtf8(line.line);
}

void TestFleetsimContract::productionServer() {
    QFETCH(QString, line);
    for (const PageLine& entry : kPage)
        if (line == QString::fromUtf8(entry.line)) (this->*entry.check)();
}

void TestFleetsimContract::refusalsAreTextTraces() {
    // The cases are the rows of malformedAndUnknown; here, the trace of one of them.
    TestHttpClient client = signedIn();
    const auto reply = client.sendJson("PUT", "/api/devices/1",
                                       {{"id", 1}, {"name", "A"}, {"uniqueId", "1"}, {"x", 1}});
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.header("content-type").startsWith("text/plain"));
    const QStringList lines = QString::fromUtf8(reply.body).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("Unrecognized field \"x\""));
    QVERIFY(lines.size() >= 3);
    QVERIFY(lines.value(1).startsWith(QStringLiteral("    at ")));
}

void TestFleetsimContract::repliesCarryANullPassword() {
    TestHttpClient client(m_server->baseUrl());
    const auto signIn = client.signIn(m_server->account().email, m_server->account().password);
    QVERIFY(signIn.json().contains("password") && signIn.json().at("password").is_null());
    QVERIFY(client.get("/api/session").json().at("password").is_null());
}

void TestFleetsimContract::positionsHaveNoOutdatedKey() {
    const Json positions = latestPositions();
    QVERIFY(!positions.empty());
    bool nullAddress = false;
    for (const Json& p : positions) {
        QVERIFY(!p.contains("outdated"));
        // A value the server does not have is written as null, not left out.
        for (const char* key : {"address", "network", "geofenceIds"}) QVERIFY(p.contains(key));
        nullAddress |= p.at("address").is_null();
    }
    QVERIFY(nullAddress);
}

void TestFleetsimContract::deviceWithoutPositionHasPositionZero() {
    const Json devices = signedIn().get("/api/devices").json();
    int zero = 0;
    for (const Json& d : devices) {
        QVERIFY(isInteger(d.at("positionId")));
        zero += d.at("positionId") == 0 ? 1 : 0;
        if (d.at("positionId") == 0) QVERIFY(d.at("lastUpdate").is_null());
    }
    // The device that never reported, and those silent since before the history began.
    QVERIFY(zero >= 1);
}

void TestFleetsimContract::datesHaveMillisecondsAndAnOffset() {
    TestHttpClient client = signedIn();
    for (const Json& p : latestPositions())
        for (const char* key : {"serverTime", "deviceTime", "fixTime"})
            QVERIFY2(serverTime(p.at(key)), p.at(key).dump().c_str());
    for (const Json& d : client.get("/api/devices").json())
        QVERIFY(d.at("lastUpdate").is_null() || serverTime(d.at("lastUpdate")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QUrlQuery query;
    query.addQueryItem("deviceId", QString::number(m_devices[3].id));
    query.addQueryItem("from", now.addDays(-1).toString(Qt::ISODate));
    query.addQueryItem("to", now.toString(Qt::ISODate));
    for (const Json& trip : client.get("/api/reports/trips", query).json())
        QVERIFY(serverTime(trip.at("startTime")) && serverTime(trip.at("endTime")));
    for (const Json& event : client.get("/api/reports/events", query).json())
        QVERIFY(serverTime(event.at("eventTime")));
}

void TestFleetsimContract::realFieldsHaveAFraction() {
    for (const Json& p : latestPositions()) {
        for (const char* key : {"latitude", "longitude", "altitude", "speed", "course", "accuracy"})
            QVERIFY2(isReal(p.at(key)), key);
        for (const char* key : {"id", "deviceId"}) QVERIFY2(isInteger(p.at(key)), key);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QUrlQuery query;
    query.addQueryItem("deviceId", QString::number(m_devices[3].id));
    query.addQueryItem("from", now.addDays(-1).toString(Qt::ISODate));
    query.addQueryItem("to", now.toString(Qt::ISODate));
    for (const Json& summary : signedIn().get("/api/reports/summary", query).json()) {
        for (const char* key : {"distance", "averageSpeed", "maxSpeed", "startOdometer"})
            QVERIFY2(isReal(summary.at(key)), key);
        QVERIFY(isInteger(summary.at("engineHours")));
    }
}

void TestFleetsimContract::attributesAreTypedByTheTracker() {
    // The same key in every kind a mixed fleet sends, and every position readable (the
    // devicesAndLastPositionsRead case reads them with the client's records).
    const Json positions = latestPositions();
    const auto has = [&](const char* key, const QStringList& kinds) {
        const QSet<QString> found = kindsOf(positions, key);
        for (const QString& kind : kinds)
            if (!found.contains(kind))
                return QStringLiteral("%1 has no %2 form").arg(QLatin1String(key), kind);
        return QString();
    };
    for (const QString& missing :
         {has("batteryLevel", {"integer", "real"}), has("odometer", {"integer", "real"}),
          has("power", {"integer", "real"}), has("hdop", {"integer", "real"}),
          has("event", {"integer", "number text", "text"}), has("status", {"integer", "text"})})
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // Units: engine hours in milliseconds (more than a day's worth in seconds would be).
    for (const Json& p : positions)
        if (p.at("attributes").contains("hours"))
            QVERIFY(p.at("attributes").at("hours").get<double>() > 86400.0 * 1000);
}

void TestFleetsimContract::fleetsMixTrackers() {
    QMap<QString, int> protocols;
    const Json positions = latestPositions();
    for (const Json& p : positions) ++protocols[QString::fromStdString(p.at("protocol"))];
    // The account's ten devices: three phones (the share the generator's test holds), three
    // vehicle families, a personal tracker; those that ever reported have a position.
    QVERIFY(protocols.value("osmand") >= 2);
    QVERIFY(protocols.value("teltonika") > 0);
    QVERIFY(protocols.value("gt06") > 0);
    QVERIFY(protocols.value("h02") > 0);
    QVERIFY(protocols.value("watch") > 0);
    // A phone reports no ignition; a vehicle tracker does.
    for (const Json& p : positions) {
        const bool phone = p.at("protocol") == "osmand";
        const bool vehicle = p.at("protocol") == "teltonika" || p.at("protocol") == "h02" ||
                             p.at("protocol") == "gt06";
        if (phone) QVERIFY(!p.at("attributes").contains("ignition"));
        if (vehicle) QVERIFY(p.at("attributes").contains("ignition"));
    }
}

void TestFleetsimContract::networksLeaveEmptyListsOut() {
    // A personal tracker's day: Wi-Fi only while it stands, cells and Wi-Fi while it moves.
    TestHttpClient client = signedIn();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QUrlQuery query;
    query.addQueryItem("deviceId", QString::number(m_devices[0].id));  // the personal tracker
    query.addQueryItem("from", now.addDays(-1).toString(Qt::ISODate));
    query.addQueryItem("to", now.toString(Qt::ISODate));
    int wifiOnly = 0;
    int both = 0;
    for (const Json& p : client.get("/api/reports/route", query).json()) {
        QCOMPARE(p.at("protocol"), Json("watch"));
        const Json& network = p.at("network");
        QVERIFY(network.is_object());
        QVERIFY(network.contains("wifiAccessPoints"));
        if (network.contains("cellTowers")) {
            QVERIFY(!network.at("cellTowers").empty());
            ++both;
        } else {
            ++wifiOnly;
        }
    }
    QVERIFY(wifiOnly > 0);
    QVERIFY(both > 0);
    // The others: no network, or cells without Wi-Fi.
    for (const Json& p : latestPositions()) {
        const Json& network = p.at("network");
        if (p.at("protocol") == "gt06")
            QVERIFY(network.contains("cellTowers") && !network.contains("wifiAccessPoints"));
        if (p.at("protocol") == "osmand") QVERIFY(network.is_null());
    }
}

void TestFleetsimContract::reportSpeedsAreKnots() {
    // A trip's average speed is its distance over its duration, in knots.
    TestHttpClient client = signedIn();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int checked = 0;
    for (const DeviceModel& device : m_devices) {
        QUrlQuery query;
        query.addQueryItem("deviceId", QString::number(device.id));
        query.addQueryItem("from", now.addDays(-1).toString(Qt::ISODate));
        query.addQueryItem("to", now.toString(Qt::ISODate));
        for (const Json& trip : client.get("/api/reports/trips", query).json()) {
            const double seconds = trip.at("duration").get<double>() / 1000;
            if (seconds < 600) continue;
            const double knots = trip.at("distance").get<double>() / seconds * 3600 / 1852;
            QVERIFY2(std::abs(trip.at("averageSpeed").get<double>() - knots) < 0.05 * knots + 0.1,
                     trip.dump().c_str());
            QVERIFY(trip.at("maxSpeed").get<double>() >= trip.at("averageSpeed").get<double>());
            ++checked;
        }
    }
    QVERIFY(checked > 0);
}

void TestFleetsimContract::theFirstMessageHoldsTheLatestPositions() {
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    const Json first = Json::parse(probe.messages().front().toStdString());
    QCOMPARE(first.size(), std::size_t{1});
    QVERIFY(first.contains("positions"));  // no devices, no events
    QString error;
    const auto read = readMessage(probe.messages().front(), &error);
    QVERIFY2(read, qPrintable(error));
    std::set<qint64> devices;
    for (const PositionModel& p : *read->positions) devices.insert(p.deviceId);
    std::set<qint64> placed;
    for (const DeviceModel& d : m_devices)
        if (d.lastPositionId()) placed.insert(d.id);
    QCOMPARE(devices, placed);
    QCOMPARE(read->positions->size(), placed.size());
}

void TestFleetsimContract::thenEachMessageHoldsOneRecord() {
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    // Each event comes with its position: two records, two messages, and the moving devices'
    // positions between them.
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    for (int i = 0; i < 10; ++i) raise(client, m_devices[1].id, {{"type", "deviceOverspeed"}});
    raise(client, m_devices[1].id, {{"type", "deviceOffline"}});
    raise(client, m_devices[1].id, {{"type", "deviceOnline"}});
    QTRY_VERIFY_WITH_TIMEOUT(probe.messages().size() > 22, 10000);
    QVERIFY(!probe.waitFor([](const QString& t) { return t.contains("\"online\""); }).isEmpty());
    for (const Json& message : jsonMessages(probe, 1)) {
        QCOMPARE(message.size(), std::size_t{1});
        const std::string key = message.begin().key();
        QVERIFY2(key == "devices" || key == "positions" || key == "events", key.c_str());
        QCOMPARE(message.begin().value().size(), std::size_t{1});
    }
}

void TestFleetsimContract::keepAlivesAndIdleConnections() {
    // The quiet server's last account has no device: nothing but keep-alives reaches it.
    TestHttpClient client = signedInQuiet(kQuietAccount);
    LiveSocketProbe silent(m_quiet->socketUrl(), client.cookie());
    LiveSocketProbe pinging(m_quiet->socketUrl(), client.cookie());
    QVERIFY(silent.open() && pinging.open());
    QTRY_COMPARE(silent.messages().size(), 1);
    QCOMPARE(silent.messages().front(), QStringLiteral("{\"positions\":[]}"));
    QSignalSpy pongs(&pinging.socket(), &QWebSocket::pong);
    for (int minute = 1; minute <= 5; ++minute) {
        advanceQuiet(60000);
        // The silent one got a keep-alive each 55 s (none after 5 minutes: it is closed).
        QTRY_COMPARE(silent.messages().size(), 1 + minute);
        QCOMPARE(silent.messages().back(), QStringLiteral("{}"));
        pinging.socket().ping();
        QTRY_COMPARE(pongs.count(), minute);
    }
    QVERIFY(silent.waitClosed());
    QCOMPARE(silent.socket().closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    QVERIFY(pinging.isConnected());
    QCOMPARE(pinging.messages().size(), 6);  // its keep-alives
    const Json state = TestHttpClient(m_quiet->baseUrl()).get("/fleetsim/state").json();
    QCOMPARE(state.at("idleConnectionsClosed").get<int>(), 1);
}

void TestFleetsimContract::nonJsonTextIsLogged() {
    TestHttpClient client = signedInQuiet(kQuietAccount);
    TestHttpClient control(m_quiet->baseUrl());
    const int before = control.get("/fleetsim/state").json().at("nonJsonMessages").get<int>();
    LiveSocketProbe probe(m_quiet->socketUrl(), client.cookie());
    QVERIFY(probe.open());
    probe.socket().sendTextMessage(QStringLiteral("{\"hello\":[1,2]}"));
    probe.socket().sendTextMessage(QStringLiteral("ping"));
    probe.socket().ping();
    QTRY_COMPARE(control.get("/fleetsim/state").json().at("nonJsonMessages").get<int>(),
                 before + 1);
    // Logged once, with a trace.
    QTRY_VERIFY(m_quiet->errorOutput().contains(QStringLiteral("message is not JSON")));
    QVERIFY(m_quiet->errorOutput().contains(QStringLiteral("\n    at ")));
}

void TestFleetsimContract::eventsGoThroughWebRules() {
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    const qint64 first = m_devices[0].id;   // linked to the geofenceEnter rule
    const qint64 second = m_devices[1].id;  // not linked to it
    // Each raised in turn; the last one is a rule's, so every one before it was handled.
    const auto eventsOf = [&](const Json& body) {
        const int from = int(probe.messages().size());
        raise(client, second, body);
        raise(client, second, {{"type", "deviceOverspeed"}});
        const QString overspeed = probe.waitFor(
            [&](const QString& text) { return text.contains(eventOf(second, "deviceOverspeed")); });
        if (overspeed.isEmpty()) return QStringList{"(none)"};
        QStringList types = eventTypes(jsonMessages(probe, from), second);
        types.removeAll("deviceOverspeed");
        return types;
    };
    // A rule of the type with the web channel, always: delivered.
    QCOMPARE(eventsOf({{"type", "ignitionOff"}}), QStringList{"ignitionOff"});
    // A rule only for the push channel: not on the live channel.
    QCOMPARE(eventsOf({{"type", "ignitionOn"}}), QStringList{});
    // A rule without the web channel (mail): not either.
    QCOMPARE(eventsOf({{"type", "deviceMoving"}}), QStringList{});
    // No rule of the type at all.
    QCOMPARE(eventsOf({{"type", "deviceStopped"}}), QStringList{});
    // An alarm rule names its kinds, exactly.
    QCOMPARE(eventsOf({{"type", "alarm"}, {"alarm", "sos"}}), QStringList{"alarm"});
    QCOMPARE(eventsOf({{"type", "alarm"}, {"alarm", "vibration"}}), QStringList{});
    QCOMPARE(eventsOf({{"type", "alarm"}, {"alarm", "SOS"}}), QStringList{});
    // A rule that is not "always" serves the devices linked to it.
    QCOMPARE(eventsOf({{"type", "geofenceEnter"}}), QStringList{});
    const int from = int(probe.messages().size());
    raise(client, first, {{"type", "geofenceEnter"}});
    QVERIFY(
        !probe
             .waitFor([&](const QString& t) { return t.contains(eventOf(first, "geofenceEnter")); })
             .isEmpty());
    QCOMPARE(eventTypes(jsonMessages(probe, from), first), QStringList{"geofenceEnter"});

    // Every event carries the server's text; an overspeed its speed and limit, in knots.
    for (const Json& message : jsonMessages(probe, 1)) {
        if (!message.contains("events")) continue;
        const Json& event = message.at("events").front();
        QVERIFY(event.at("attributes").at("message").is_string());
        QVERIFY(!event.at("attributes").at("message").get<std::string>().empty());
        if (event.at("type") == "deviceOverspeed")
            QVERIFY(event.at("attributes").at("speed").get<double>() >
                    event.at("attributes").at("speedLimit").get<double>());
    }

    // A rule the client makes with the web channel is obeyed at once.
    QCOMPARE(eventsOf({{"type", "deviceFuelDrop"}}), QStringList{});
    READ_ONE(
        NotificationModel, rule,
        client.sendJson("POST", "/api/notifications",
                        {{"type", "deviceFuelDrop"}, {"always", true}, {"notificators", "web"}}));
    QVERIFY(rule.id > 0);
    QCOMPARE(eventsOf({{"type", "deviceFuelDrop"}}), QStringList{"deviceFuelDrop"});
}

void TestFleetsimContract::statusEventsAreOff() {
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    const qint64 device = m_devices[1].id;
    const int from = int(probe.messages().size());
    raise(client, device, {{"type", "deviceOffline"}});
    raise(client, device, {{"type", "deviceOnline"}});
    raise(client, device, {{"type", "deviceOverspeed"}});
    QVERIFY(!probe
                 .waitFor([&](const QString& t) {
                     return t.contains(eventOf(device, "deviceOverspeed"));
                 })
                 .isEmpty());
    // The status changes reach the client as device records, not as events.
    QStringList statuses;
    for (const Json& m : jsonMessages(probe, from))
        if (m.contains("devices") && m.at("devices").front().at("id") == device)
            statuses << QString::fromStdString(m.at("devices").front().at("status"));
    QCOMPARE(statuses.mid(statuses.size() - 2), (QStringList{"offline", "online"}));
    QCOMPARE(eventTypes(jsonMessages(probe, from), device), QStringList{"deviceOverspeed"});
}

void TestFleetsimContract::oldEventsAreNotNotified() {
    // A day goes by at once: its events are processed when they are hours old, and only those
    // of the last 15 minutes go out. The account of a vehicle that switches off every day (an
    // event a rule sends on the web channel):
    const auto ignitionOffs = [](TestHttpClient& client, const QDateTime& from,
                                 const QDateTime& to) {
        QUrlQuery query;
        query.addQueryItem(
            "deviceId", QString::number(client.get("/api/devices").json()[0]["id"].get<qint64>()));
        query.addQueryItem("from", from.toString(Qt::ISODate));
        query.addQueryItem("to", to.toString(Qt::ISODate));
        query.addQueryItem("type", "ignitionOff");
        return client.get("/api/reports/events", query).json().size();
    };
    const auto quietNow = [this] {
        return QDateTime::fromString(
            QString::fromStdString(
                TestHttpClient(m_quiet->baseUrl()).get("/fleetsim/state").json().at("now")),
            Qt::ISODateWithMs);
    };
    const QDateTime before = quietNow();
    int account = 0;
    TestHttpClient client = signedInQuiet(account);
    while (ignitionOffs(client, before.addDays(-1), before) == 0 && account < kQuietAccount - 1)
        client = signedInQuiet(++account);
    LiveSocketProbe probe(m_quiet->socketUrl(), client.cookie());
    QVERIFY(probe.open());
    QTRY_VERIFY(!probe.messages().isEmpty());
    advanceQuiet(24 * 3600 * 1000LL);
    const QDateTime now = quietNow();
    QTRY_VERIFY(probe.messages().size() > 1);  // the day's positions
    QTest::qWait(200);                         // the rest of them
    for (const Json& m : jsonMessages(probe, 1)) {
        if (!m.contains("events")) continue;
        const QDateTime at = QDateTime::fromString(
            QString::fromStdString(m.at("events").front().at("eventTime")), Qt::ISODateWithMs);
        QVERIFY2(at.secsTo(now) <= 15 * 60, m.dump().c_str());
    }
    // There were such events that day.
    QVERIFY(ignitionOffs(client, before, now.addSecs(-15 * 60)) > 0);
}

void TestFleetsimContract::deviceUpdatesCarryTheLastUpdate() {
    TestHttpClient client = signedIn();
    LiveSocketProbe probe(m_server->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    const qint64 device = m_devices[1].id;
    raise(client, device, {{"type", "deviceUnknown"}});
    const QString message = probe.waitFor([&](const QString& t) {
        return t.startsWith(QStringLiteral("{\"devices\":[{\"id\":%1,").arg(device)) &&
               t.contains("\"status\":\"unknown\"");
    });
    QVERIFY(!message.isEmpty());
    const Json record = Json::parse(message.toStdString()).at("devices").front();
    QVERIFY(serverTime(record.at("lastUpdate")));
    raise(client, device, {{"type", "deviceOnline"}});
}

void TestFleetsimContract::twoFactorSignIn_data() {
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("password");  // "" for the account's own
    QTest::addColumn<QString>("code");      // "now", "before" (a step earlier), a text, or none
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("wwwAuthenticate");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no code") << 1 << "" << QString() << 401 << QByteArray("TOTP") << QString();
    QTest::newRow("wrong code") << 1 << ""
                                << "000000x" << 400 << QByteArray() << "Wrong code";
    QTest::newRow("right code") << 1 << ""
                                << "now" << 200 << QByteArray() << QString();
    QTest::newRow("the code of the step before") << 1 << ""
                                                 << "before" << 200 << QByteArray() << QString();
    QTest::newRow("wrong password, no code")
        << 1 << "wrong" << QString() << 401 << QByteArray() << QString();
    QTest::newRow("a code to an account without a key")
        << 0 << ""
        << "now" << 200 << QByteArray() << QString();
    QTest::newRow("disabled account")
        << 7 << "" << QString() << 400 << QByteArray() << "Account is disabled";
}

void TestFleetsimContract::twoFactorSignIn() {
    QFETCH(int, account);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QByteArray, wwwAuthenticate);
    QFETCH(QString, cause);
    const qint64 now = OneTimeCode::serverNow(m_rights->baseUrl());
    QByteArray form =
        "email=" + QUrl::toPercentEncoding(m_rights->account(account).email) + "&password=" +
        QUrl::toPercentEncoding(password.isEmpty() ? m_rights->account(account).password
                                                   : password);
    if (code == "now" || code == "before") {
        form += "&code=" +
                OneTimeCode::at("JBSWY3DPEHPK3PXP", code == "now" ? now : now - 30000).toLatin1();
    } else if (!code.isNull()) {
        form += "&code=" + code.toLatin1();
    }
    TestHttpClient client(m_rights->baseUrl());
    const auto reply =
        client.send("POST", "/api/session", form, "application/x-www-form-urlencoded");
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("www-authenticate"), wwwAuthenticate);
    if (!cause.isEmpty()) {
        QVERIFY(reply.header("content-type").startsWith("text/plain"));
        QCOMPARE(QString::fromUtf8(reply.body).section(u'\n', 0, 0), cause);
    }
    if (status == 200) {
        READ_ONE(UserModel, user, reply);
        QCOMPARE(user.email, m_rights->account(account).email);
        // The key travels with the user, so that a record written back keeps it.
        QCOMPARE(user.totpKey.has_value(), account == 1);
        QVERIFY(!reply.header("set-cookie").isEmpty());
    } else {
        QVERIFY(reply.header("set-cookie").isEmpty());
    }
}

void TestFleetsimContract::signOutAndExpiredSessions() {
    // Sign-out ends the session on the server: the cookie opens nothing afterwards.
    TestHttpClient client = signedIn();
    const QByteArray cookie = client.cookie();
    QCOMPARE(client.send("DELETE", "/api/session").status, 204);
    TestHttpClient again(m_server->baseUrl());
    again.setCookie(cookie);
    QCOMPARE(again.get("/api/devices").status, 401);
    LiveSocketProbe refused(m_server->socketUrl(), cookie);
    QVERIFY(!refused.open());

    // Sessions that expire (the control endpoint) refuse requests and new upgrades with 401;
    // a live connection already open stays.
    TestHttpClient quiet = signedInQuiet(0);
    LiveSocketProbe open(m_quiet->socketUrl(), quiet.cookie());
    QVERIFY2(open.open(), qPrintable(open.errorString()));
    TestHttpClient control(m_quiet->baseUrl());
    QCOMPARE(control.send("POST", "/fleetsim/sessions/expire").status, 204);
    QCOMPARE(quiet.get("/api/devices").status, 401);
    LiveSocketProbe after(m_quiet->socketUrl(), quiet.cookie());
    QVERIFY(!after.open());
    QVERIFY(open.isConnected());
    // A new sign-in opens a new session.
    QCOMPARE(signedInQuiet(0).get("/api/devices").status, 200);
}

void TestFleetsimContract::serverSettingsNeedNoSession() {
    TestHttpClient anonymous(m_restricted->baseUrl());
    const auto reply = anonymous.get("/api/server");
    QCOMPARE(reply.status, 200);
    const Json server = reply.json();
    for (const char* key : {"registration",   "readonly",      "deviceReadonly",   "map",
                            "mapUrl",         "overlayUrl",    "latitude",         "longitude",
                            "zoom",           "forceSettings", "coordinateFormat", "limitCommands",
                            "disableReports", "fixedEmail",    "announcement",     "version",
                            "emailEnabled",   "textEnabled",   "geocoderEnabled",  "openIdEnabled",
                            "openIdForce",    "attributes"}) {
        QVERIFY2(server.contains(key), key);
    }
    QCOMPARE(server.at("readonly"), Json(true));
    QCOMPARE(server.at("limitCommands"), Json(true));
    QCOMPARE(server.at("disableReports"), Json(true));
    QCOMPARE(server.at("zoom"), Json(11));
    QVERIFY(server.at("latitude").is_number_float());
    QCOMPARE(server.at("mapUrl"), Json("https://tiles.example.test/{z}/{x}/{y}.png"));
    // A server without settings of its own: nothing restricted, no map.
    const Json plain = TestHttpClient(m_server->baseUrl()).get("/api/server").json();
    QCOMPARE(plain.at("readonly"), Json(false));
    QCOMPARE(plain.at("mapUrl"), Json(nullptr));
    QCOMPARE(plain.at("latitude"), Json(0.0));
}

void TestFleetsimContract::channelsAreTheServersOwn() {
    const auto channels = [](TestHttpClient client) {
        QStringList types;
        for (const Json& c : client.get("/api/notifications/notificators").json())
            types << QString::fromStdString(c.at("type").get<std::string>());
        return types;
    };
    QCOMPARE(channels(signedIn()), (QStringList{"web", "mail", "command"}));
    QCOMPARE(channels(signedInTo(*m_restricted, 0)), (QStringList{"web", "mail", "firebase"}));
    QCOMPARE(TestHttpClient(m_server->baseUrl()).get("/api/notifications/notificators").status,
             401);
}

void TestFleetsimContract::aRuleNamingAnUnknownChannelStopsTheEvent() {
    // The seeded web rule for ignitionOff, then a rule of the same type naming "firebase",
    // which this server has not enabled: the event no longer reaches the channel.
    TestHttpClient client = signedInTo(*m_rights, 0);
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    QVERIFY(!devices.empty());
    const qint64 device = devices.front().id;
    LiveSocketProbe probe(m_rights->socketUrl(), client.cookie());
    QVERIFY2(probe.open(), qPrintable(probe.errorString()));
    QVERIFY(!probe.waitFor([](const QString&) { return true; }).isEmpty());
    const auto ignitionOff = [&] {
        return probe.waitFor(
            [&](const QString& t) {
                return t.startsWith("{\"events\":") && t.contains("\"ignitionOff\"") &&
                       t.contains(QStringLiteral("\"deviceId\":%1,").arg(device));
            },
            1500);
    };
    raise(client, device, {{"type", "ignitionOff"}});
    QVERIFY(!ignitionOff().isEmpty());
    const auto made = client.sendJson(
        "POST", "/api/notifications",
        {{"type", "ignitionOff"}, {"always", true}, {"notificators", "web,firebase"}});
    QCOMPARE(made.status, 200);
    raise(client, device, {{"type", "ignitionOff"}});
    QVERIFY(ignitionOff().isEmpty());
    QTRY_VERIFY(m_rights->errorOutput().contains("unknown notificator firebase"));
    // Without the channel the events go out again.
    Json rule = made.json();
    rule["notificators"] = "web";
    QCOMPARE(client
                 .sendJson("PUT", "/api/notifications/" + QString::number(rule.at("id").get<int>()),
                           rule)
                 .status,
             200);
    raise(client, device, {{"type", "ignitionOff"}});
    QVERIFY(!ignitionOff().isEmpty());
}

void TestFleetsimContract::rulesLinkToDevices() {
    TestHttpClient client = signedIn(1);
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    QVERIFY(devices.size() >= 2);
    const auto made =
        client.sendJson("POST", "/api/notifications",
                        {{"type", "deviceOverspeed"}, {"always", false}, {"notificators", "web"}});
    QCOMPARE(made.status, 200);
    const int rule = made.json().at("id").get<int>();
    const auto linked = [&](qint64 deviceId) {
        QUrlQuery query;
        query.addQueryItem("deviceId", QString::number(deviceId));
        for (const Json& r : client.get("/api/notifications", query).json())
            if (r.at("id") == Json(rule)) return true;
        return false;
    };
    const Json link{{"deviceId", devices[1].id}, {"notificationId", rule}};
    QCOMPARE(client.sendJson("POST", "/api/permissions", link).status, 204);
    QCOMPARE(client.sendJson("POST", "/api/permissions", link).status, 204);  // twice: 204 again
    QVERIFY(linked(devices[1].id));
    QVERIFY(!linked(devices[0].id));
    QCOMPARE(client.sendJson("DELETE", "/api/permissions", link).status, 204);
    QVERIFY(!linked(devices[1].id));
    // Another account's rule cannot be linked.
    TestHttpClient other = signedIn(0);
    READ_LIST(DeviceModel, own, other.get("/api/devices"));
    const auto refused = other.sendJson("POST", "/api/permissions",
                                        {{"deviceId", own.front().id}, {"notificationId", rule}});
    QCOMPARE(refused.status, 400);
    QCOMPARE(QString::fromUtf8(refused.body).section(u'\n', 0, 0),
             QStringLiteral("Notification access denied"));
}

void TestFleetsimContract::restrictions_data() {
    QTest::addColumn<bool>("serverWide");  // m_restricted, else m_rights
    QTest::addColumn<int>("account");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");  // {DEVICE}, {USER}, {GEOFENCE}, {POSITION}, {PERIOD}
    QTest::addColumn<QString>("body");  // "device", "user", "geofence", "link", "rule", a JSON
    QTest::addColumn<int>("status");    // 2 for any success
    QTest::addColumn<QString>("cause");
    const QString write = "Write access denied";
    const QString restricted = "Operation restricted";
    const QString command = R"j({"deviceId":{DEVICE},"type":"custom"})j";
    const QString route = "/api/reports/route?{PERIOD}";
    // The user's own restrictions.
    QTest::newRow("readonly: a new geofence")
        << false << 2 << QByteArray("POST") << "/api/geofences"
        << "geofence" << 400 << write;
    QTest::newRow("readonly: a device edit")
        << false << 2 << QByteArray("PUT") << "/api/devices/{DEVICE}"
        << "device" << 400 << write;
    QTest::newRow("readonly: a geofence edit")
        << false << 2 << QByteArray("PUT") << "/api/geofences/{GEOFENCE}"
        << "geofence" << 400 << write;
    QTest::newRow("readonly: a new rule")
        << false << 2 << QByteArray("POST") << "/api/notifications"
        << "rule" << 400 << write;
    QTest::newRow("readonly: a link") << false << 2 << QByteArray("POST") << "/api/permissions"
                                      << "link" << 400 << write;
    QTest::newRow("readonly: an unlink") << false << 2 << QByteArray("DELETE") << "/api/permissions"
                                         << "link" << 400 << write;
    QTest::newRow("readonly: the own password")
        << false << 2 << QByteArray("PUT") << "/api/users/{USER}"
        << "user" << 200 << "";
    QTest::newRow("readonly: a command")
        << false << 2 << QByteArray("POST") << "/api/commands/send" << command << 2 << "";
    QTest::newRow("deviceReadonly: a device edit")
        << false << 3 << QByteArray("PUT") << "/api/devices/{DEVICE}"
        << "device" << 400 << write;
    QTest::newRow("deviceReadonly: a new geofence")
        << false << 3 << QByteArray("POST") << "/api/geofences"
        << "geofence" << 200 << "";
    QTest::newRow("limitCommands: a command")
        << false << 4 << QByteArray("POST") << "/api/commands/send" << command << 400 << restricted;
    QTest::newRow("limitCommands: a device edit")
        << false << 4 << QByteArray("PUT") << "/api/devices/{DEVICE}"
        << "device" << 200 << "";
    QTest::newRow("disableReports: a route")
        << false << 5 << QByteArray("GET") << route << "" << 400 << restricted;
    QTest::newRow("disableReports: events")
        << false << 5 << QByteArray("GET") << "/api/reports/events?{PERIOD}"
        << "" << 400 << restricted;
    QTest::newRow("disableReports: positions by id")
        << false << 5 << QByteArray("GET") << "/api/positions?id={POSITION}"
        << "" << 400 << restricted;
    QTest::newRow("disableReports: the fleet's latest positions")
        << false << 5 << QByteArray("GET") << "/api/positions"
        << "" << 200 << "";
    QTest::newRow("administrator: never restricted, a geofence")
        << false << 6 << QByteArray("POST") << "/api/geofences"
        << "geofence" << 200 << "";
    QTest::newRow("administrator: never restricted, a command")
        << false << 6 << QByteArray("POST") << "/api/commands/send" << command << 2 << "";
    QTest::newRow("administrator: never restricted, a route")
        << false << 6 << QByteArray("GET") << route << "" << 200 << "";
    QTest::newRow("no restriction: a route")
        << false << 0 << QByteArray("GET") << route << "" << 200 << "";
    // The server's restrictions hold for everyone but an administrator.
    QTest::newRow("server readonly: a new geofence")
        << true << 0 << QByteArray("POST") << "/api/geofences"
        << "geofence" << 400 << write;
    QTest::newRow("server deviceReadonly: a device edit")
        << true << 0 << QByteArray("PUT") << "/api/devices/{DEVICE}"
        << "device" << 400 << write;
    QTest::newRow("server limitCommands: a command")
        << true << 0 << QByteArray("POST") << "/api/commands/send" << command << 400 << restricted;
    QTest::newRow("server disableReports: a route")
        << true << 0 << QByteArray("GET") << route << "" << 400 << restricted;
    QTest::newRow("server readonly: the own password")
        << true << 0 << QByteArray("PUT") << "/api/users/{USER}"
        << "user" << 200 << "";
    QTest::newRow("server: the administrator's geofence")
        << true << 1 << QByteArray("POST") << "/api/geofences"
        << "geofence" << 200 << "";
    QTest::newRow("server: the administrator's route")
        << true << 1 << QByteArray("GET") << route << "" << 200 << "";
}

void TestFleetsimContract::restrictions() {
    QFETCH(bool, serverWide);
    QFETCH(int, account);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, cause);
    FleetsimProcess& server = serverWide ? *m_restricted : *m_rights;
    TestHttpClient client = signedInTo(server, account);
    const Json user = client.get("/api/session").json();
    READ_LIST(DeviceModel, devices, client.get("/api/devices"));
    QVERIFY(!devices.empty());
    const DeviceModel& device = devices.front();
    const Json deviceJson = client.get("/api/devices").json().front();
    const Json geofences = client.get("/api/geofences").json();
    QVERIFY(!geofences.empty());
    const Json latest = client.get("/api/positions").json();
    const QString period = QStringLiteral("deviceId=%1&from=%2&to=%3")
                               .arg(device.id)
                               .arg(iso(QDateTime::currentDateTimeUtc().addSecs(-3600)))
                               .arg(iso(QDateTime::currentDateTimeUtc()));
    path.replace("{DEVICE}", QString::number(device.id))
        .replace("{USER}", QString::number(user.at("id").get<int>()))
        .replace("{GEOFENCE}", QString::number(geofences.front().at("id").get<int>()))
        .replace("{POSITION}", latest.empty()
                                   ? QStringLiteral("1")
                                   : QString::number(latest.front().at("id").get<qint64>()))
        .replace("{PERIOD}", period);
    Json json;
    if (body == "device") {
        json = deviceJson;
    } else if (body == "user") {
        json = user;
        json["password"] = server.account(account).password.toStdString();
    } else if (body == "geofence") {
        json = geofences.front();
        if (method == "POST") json.erase("id");
    } else if (body == "link") {
        json = {{"deviceId", device.id}, {"geofenceId", geofences.front().at("id")}};
    } else if (body == "rule") {
        json = {{"type", "alarm"}, {"always", true}, {"notificators", "web"}};
    } else if (!body.isEmpty()) {
        json = Json::parse(
            QString(body).replace("{DEVICE}", QString::number(device.id)).toStdString());
    }
    const auto reply = json.is_null()
                           ? client.send(method, path)
                           : client.send(method, path, QByteArray::fromStdString(json.dump()));
    if (status == 2) {
        QVERIFY2(reply.status >= 200 && reply.status < 300,
                 qPrintable(QString::number(reply.status) + " " +
                            QString::fromUtf8(reply.body.left(200))));
    } else {
        QVERIFY2(reply.status == status, qPrintable(QString::number(reply.status) + " " +
                                                    QString::fromUtf8(reply.body.left(200))));
    }
    if (!cause.isEmpty()) {
        QVERIFY(reply.header("content-type").startsWith("text/plain"));
        QCOMPARE(QString::fromUtf8(reply.body).section(u'\n', 0, 0), cause);
    }
}

void TestFleetsimContract::ownRestrictionsCannotBeChanged() {
    // A user who writes back their record with a restriction lifted (or one added, or the
    // administrator flag) is refused; as read, it passes.
    TestHttpClient client = signedInTo(*m_rights, 2);
    const Json user = client.get("/api/session").json();
    QCOMPARE(client.sendJson("PUT", "/api/users/" + QString::number(user.at("id").get<int>()), user)
                 .status,
             200);
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, Json>>{{"readonly", false},
                                                   {"administrator", true},
                                                   {"limitCommands", true},
                                                   {"deviceLimit", 5},
                                                   {"disabled", true}}) {
        Json changed = user;
        changed[key] = value;
        const auto reply = client.sendJson(
            "PUT", "/api/users/" + QString::number(user.at("id").get<int>()), changed);
        QCOMPARE(reply.status, 400);
        QCOMPARE(QString::fromUtf8(reply.body).section(u'\n', 0, 0),
                 QStringLiteral("Administrator access required"));
    }
    QCOMPARE(client.get("/api/session").json().at("readonly"), Json(true));
}

// HTTP, the socket and the child process need an event loop but no windows, so the test runs on a
// QCoreApplication and without a display.
VELMO_TEST_GUILESS_MAIN(TestFleetsimContract)
#include "tst_fleetsim_contract.moc"

// GET /api/groups as a production server answers it: each account's groups, nested (groupId the
// parent), read by the client's reader; the devices in a few groups two levels deep, some in
// none, and with contacts and phones.
void TestFleetsimContract::groupsNestAndHoldTheDevices() {
    TestHttpClient client = signedIn();
    READ_LIST(GroupModel, groups, client.get(QStringLiteral("/api/groups")));
    QVERIFY(groups.size() >= 4);
    QHash<qint64, qint64> parent;
    for (const GroupModel& g : groups) parent.insert(g.id, g.groupId);
    int nested = 0;
    for (const GroupModel& g : groups) {
        QVERIFY2(g.groupId == 0 || parent.contains(g.groupId), qPrintable(g.name));
        if (g.groupId != 0) {
            ++nested;
            QCOMPARE(parent.value(g.groupId), 0);  // two levels
        }
    }
    QVERIFY(nested > 0);
    READ_LIST(DeviceModel, devices, client.get(QStringLiteral("/api/devices")));
    int none = 0;
    int inSubgroups = 0;
    int contacts = 0;
    int phones = 0;
    for (const DeviceModel& d : devices) {
        QVERIFY2(d.groupId == 0 || parent.contains(d.groupId), qPrintable(d.name));
        none += d.groupId == 0 ? 1 : 0;
        inSubgroups += d.groupId != 0 && parent.value(d.groupId) != 0 ? 1 : 0;
        contacts += d.contact.is_string() ? 1 : 0;
        phones += d.phone ? 1 : 0;
    }
    QVERIFY(none > 0 && none < int(devices.size()));
    QVERIFY(inSubgroups > 0);
    QVERIFY(contacts > 0 && phones > 0);
    // Another account has groups of its own.
    TestHttpClient other = signedIn(1);
    READ_LIST(GroupModel, theirs, other.get(QStringLiteral("/api/groups")));
    QCOMPARE(theirs.size(), groups.size());
    for (const GroupModel& g : theirs) QVERIFY(!parent.contains(g.id));
    QCOMPARE(client.send("POST", QStringLiteral("/api/groups"), "{}").status, 405);
}
