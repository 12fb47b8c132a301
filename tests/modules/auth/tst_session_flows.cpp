#include <qcoro/qcorotask.h>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#include "await.h"
#include "core/routing/navigator.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/toast_service.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/auth/controllers/login_form.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "recording_peer.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

// Builds a keyring name that no other call shares: the process id separates parallel runs and the
// counter separates calls, so the third call, with "restart" in process 4242, gives
// velmo-session-restart-4242-3. A test that imitates a restart must call this once and hand the
// same string to both harnesses.
QString storeName(const char* test) {
    static int n = 0;
    return QStringLiteral("velmo-session-%1-%2-%3")
        .arg(test)
        .arg(QCoreApplication::applicationPid())
        .arg(++n);
}

// A tracking server with two accounts, "ana" and "beto": a sign-in sets the account's own
// session cookie, a user update is refused, and everything else is an empty list. Every
// request's Cookie header (or its absence) is recorded by path.
class TwoAccountServer {
public:
    struct Seen {
        QString path;
        std::optional<QByteArray> cookie;
    };
    QList<Seen> seen;
    QString sessionMovedTo;  // when set, the sign-in is redirected there (307: form and all)

    TwoAccountServer() {
        server_.setMissingHandler([this](const QHttpServerRequest& request,
                                         QHttpServerResponder&& responder) {
            std::optional<QByteArray> cookie;
            for (const auto& [name, value] : request.headers())
                if (name.compare("Cookie", Qt::CaseInsensitive) == 0) cookie = value;
            const QString path = request.url().path();
            seen << Seen{path, cookie};
            if (!sessionMovedTo.isEmpty() && path == "/api/session") {
                responder.write({{"Location", (sessionMovedTo + path).toUtf8()}},
                                QHttpServerResponder::StatusCode::TemporaryRedirect);
                return;
            }
            QByteArray body = "[]";
            QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
            const auto userOf = [](const QString& who) {
                return QStringLiteral(
                           R"({"id":%1,"name":"%2","email":"%2","readonly":false,)"
                           R"("administrator":false,"map":null,"latitude":0.0,"longitude":0.0,)"
                           R"("zoom":0,"twelveHourFormat":false,"attributes":{},)"
                           R"("coordinateFormat":null,"disabled":false,"expirationTime":null,)"
                           R"("deviceLimit":-1,"userLimit":0,"deviceReadonly":false,)"
                           R"("phone":null,"limitCommands":false,"login":null,"poiLayer":null,)"
                           R"("disableReports":false,"fixedEmail":false,"totpKey":null,)"
                           R"("temporary":false})")
                    .arg(who == "ana" ? 1 : 2)
                    .arg(who)
                    .toUtf8();
            };
            if (path == "/api/session" && request.method() == QHttpServerRequest::Method::Post) {
                const QString who =
                    QUrlQuery(QString::fromUtf8(request.body())).queryItemValue("email");
                body = userOf(who);
                headers << qMakePair(QByteArray("Set-Cookie"),
                                     "JSESSIONID=" + who.toUtf8() + "; Path=/");
            } else if (path == "/api/session" && cookie) {
                // The session's user again, for the password change's fresh read.
                body = userOf(cookie->contains("ana") ? "ana" : "beto");
            }
            const bool refused = request.method() == QHttpServerRequest::Method::Put;
            responder.writeStatusLine(refused ? QHttpServerResponder::StatusCode::BadRequest
                                              : QHttpServerResponder::StatusCode::Ok);
            for (const auto& [name, value] : headers) responder.writeHeader(name, value);
            responder.writeHeader("Content-Length", QByteArray::number(body.size()));
            responder.writeBody(body);
        });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // The Cookie header of the latest request to a path.
    std::optional<QByteArray> lastCookie(const QString& path) const {
        // Walks from the newest entry backwards, so after repeated requests to one path the latest
        // one counts.
        for (auto it = seen.crbegin(); it != seen.crend(); ++it)
            if (it->path == path) return it->cookie;
        // A path that was never requested gives this marker and not an unset optional. A test that
        // expects "no cookie" therefore fails if the request did not happen, where it would
        // otherwise pass for the wrong reason.
        return QByteArray("<no request>");
    }

private:
    QHttpServer server_;
    quint16 port_ = 0;
};

}  // namespace

// Sign-in, session check, sign-out and password change against fleetsim (a real process on
// 127.0.0.1), with the real keyring of the test session.
class TestSessionFlows : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    // Accounts as a production server has them: plain, two-factor, disabled.
    std::unique_ptr<FleetsimProcess> accounts_;

    QString base() const { return server_->baseUrl().toString(QUrl::StripTrailingSlash); }

    // The fleet's last positions load behind the home screen: waits until the load is over,
    // so that what follows sees every position, and no request outlives its harness.
    static bool positionsLoaded(SessionHarness& h) {
        if (!h.container.isRegistered<DevicesController>()) return true;
        auto devices = h.container.find<DevicesController>();
        return QTest::qWaitFor([&] { return !devices->positionsLoading(); }, 15000);
    }

    // Opens "/" and lets the splash flow decide; returns the route it went to.
    QString runSplash(SessionHarness& h) {
        h.start();
        h.advance(1500ms);
        if (!QTest::qWaitFor([&] { return h.navigator->currentRoute() != "/"; }, 15000)) {
            return QStringLiteral("<still on splash>");
        }
        if (!positionsLoaded(h)) return QStringLiteral("<positions still loading>");
        return h.navigator->currentRoute();
    }

    void signIn(SessionHarness& h, const QString& password) {
        h.start();
        h.navigator->offAllNamed("/login");
        h.frame();
        auto auth = h.container.find<AuthController>();
        await(auth->login(server_->account().email, password));
        QVERIFY(positionsLoaded(h));
    }

private slots:
    void initTestCase() {
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--rate", "20"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        accounts_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "3"}, 3);
        accounts_->setAccountSettings(1, {{"totpKey", "JBSWY3DPEHPK3PXP"}});
        accounts_->setAccountSettings(2, {{"disabled", true}});
        QVERIFY2(accounts_->start(), qPrintable(accounts_->errorString()));
    }

    void signInLoadsTheFleetAndKeepsTheCookieInTheKeyring() {
        SessionHarness h(base(), storeName("signin"));
        signIn(h, server_->account().password);
        auto auth = h.container.find<AuthController>();
        QVERIFY(auth->loggedIn());
        QVERIFY(!auth->isLoading());
        QCOMPARE(auth->userEmail(), server_->account().email);
        // The stack holds only "/home": the login screen was replaced, so there is nothing to go
        // back to.
        QCOMPARE(h.navigator->stack(), QStringList{"/home"});
        // This toast comes with each sign-in attempt, successful or not, which is why later tests
        // expect it first or skip it with mid(1).
        QCOMPARE(h.allToasts(), QStringList{"Login: /api/session"});

        auto devices = h.container.find<DevicesController>();
        // The numbers come from the fleet that fleetsim seeds. The list model must agree with the
        // controller's own device container.
        QCOMPARE(devices->devices().size(), std::size_t(25));
        QVERIFY(devices->positions().size() >= 20);  // one device never reported a position
        QCOMPARE(devices->deviceList()->count(), 25);

        // The cookie's value is the server's choice, so only its presence can be checked.
        const auto cookie = await(h.store->read("Cookie"));
        QVERIFY(cookie && !cookie->isEmpty());

        // The geofences are loaded too, as at start-up: "Ver Geocercas" has them to draw.
        auto geofences = h.container.find<GeofencesControllers>();
        QVERIFY(!geofences->geofences().empty());
        QVERIFY(!geofences->isLoading());

        // The home route's binding connected the live channel.
        QVERIFY(h.container.isRegistered<WebSocketController>());
        auto live = h.container.find<WebSocketController>();
        // The socket connects in real time, so this polls for up to 10 s; the controller's own
        // flag is read only after harness time has moved on by 2 s.
        QTRY_VERIFY_WITH_TIMEOUT(live->service().isConnected(), 10000);
        h.advance(2s);
        QVERIFY(live->isConnected());
        // The keyring is real and its entries outlive the process, so a test that ends signed in
        // removes what it stored.
        await(h.store->deleteAll());
    }

    // Every way a sign-in fails has its own text after "Login fallido: ". The servers: fleetsim
    // (its accounts: plain, two-factor, disabled), nothing listening, a server that never
    // answers, a TLS server whose certificate is its own, and small servers with odd replies.
    void signInFailuresHaveTheirOwnText_data() {
        QTest::addColumn<QString>("server");  // fleetsim, stopped, silent, tls, reply
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("password");  // "" for the account's own
        QTest::addColumn<QString>("code");      // sent as the form's "code" unless null
        QTest::addColumn<int>("status");        // the odd reply's
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cookie");
        QTest::addColumn<QString>("text");  // "" when the code step opens instead
        const QByteArray user = R"({"id":1,"name":"a","email":"b"})";
        QTest::newRow("wrong e-mail or password")
            << "fleetsim" << 0 << "not-the-password" << QString() << 0 << QByteArray() << false
            << "Credenciales inválidas";
        QTest::newRow("two-factor account without a code: the code step")
            << "fleetsim" << 1 << "" << QString() << 0 << QByteArray() << false << "";
        QTest::newRow("wrong two-factor code")
            << "fleetsim" << 1 << ""
            << "000000" << 0 << QByteArray() << false << "Código incorrecto";
        QTest::newRow("disabled account") << "fleetsim" << 2 << "" << QString() << 0 << QByteArray()
                                          << false << "La cuenta está desactivada";
        QTest::newRow("refused connection")
            << "stopped" << 0 << "x" << QString() << 0 << QByteArray() << false
            << "Conexión rechazada: nadie atiende en 127.0.0.1 en ese puerto";
        QTest::newRow("no answer") << "silent" << 0 << "x" << QString() << 0 << QByteArray()
                                   << false << "El servidor no respondió en 30 s";
        QTest::newRow("TLS refused: a certificate of its own")
            << "tls" << 0 << "x" << QString() << 0 << QByteArray() << false
            << "Conexión segura (TLS) rechazada: el certificado del servidor es autofirmado";
        QTest::newRow("a reply that is not a user")
            << "reply" << 0 << "x" << QString() << 200 << QByteArray(R"({"id":"uno"})") << true
            << "La respuesta del servidor no es un usuario";
        QTest::newRow("a user without a session cookie")
            << "reply" << 0 << "x" << QString() << 200 << user << false
            << "El servidor no abrió una sesión (no envió su cookie)";
        QTest::newRow("a server error")
            << "reply" << 0 << "x" << QString() << 500 << QByteArray("boom") << false
            << "El servidor respondió con un error (HTTP 500)";
        QTest::newRow("another refusal")
            << "reply" << 0 << "x" << QString() << 400 << QByteArray("Something else\n  at trace")
            << false << "El servidor rechazó el inicio de sesión";
    }
    void signInFailuresHaveTheirOwnText() {
        QFETCH(QString, server);
        QFETCH(int, account);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cookie);
        QFETCH(QString, text);
        QString url;
        QString email = QStringLiteral("someone@example.test");
        QHttpServer odd;
        QTcpServer silent;
        QSslServer tls;
        QList<QTcpSocket*> held;
        if (server == "fleetsim") {
            url = accounts_->baseUrl().toString(QUrl::StripTrailingSlash);
            email = accounts_->account(account).email;
            if (password.isEmpty()) password = accounts_->account(account).password;
        } else if (server == "stopped") {
            url = QStringLiteral("http://127.0.0.1:1");
        } else if (server == "silent") {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            connect(&silent, &QTcpServer::newConnection, this, [&] {
                while (QTcpSocket* s = silent.nextPendingConnection()) held << s;
            });
            url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        } else if (server == "tls") {
            if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
            QTemporaryDir dir;
            const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
            QProcess openssl;
            openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                      key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                                      "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
            QVERIFY(openssl.waitForFinished(30000));
            QCOMPARE(openssl.exitCode(), 0);
            QFile keyFile(key), certFile(cert);
            QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
            configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
            tls.setSslConfiguration(configuration);
            QVERIFY(tls.listen(QHostAddress::LocalHost));
            url = QStringLiteral("https://localhost:%1").arg(tls.serverPort());
        } else {
            odd.setMissingHandler([&](const QHttpServerRequest& request, QHttpServerResponder&& r) {
                const bool signIn = request.url().path() == "/api/session";
                r.writeStatusLine(signIn ? QHttpServerResponder::StatusCode(status)
                                         : QHttpServerResponder::StatusCode::NotFound);
                r.writeHeader("Content-Type", status == 200 ? "application/json" : "text/plain");
                if (signIn && cookie) r.writeHeader("Set-Cookie", "JSESSIONID=odd; Path=/");
                const QByteArray reply = signIn ? body : QByteArray("Not found");
                r.writeHeader("Content-Length", QByteArray::number(reply.size()));
                r.writeBody(reply);
            });
            url = QStringLiteral("http://127.0.0.1:%1").arg(odd.listen(QHostAddress::LocalHost, 0));
        }
        SessionHarness h(url, storeName("failure"));
        h.start();
        h.navigator->offAllNamed("/login");
        h.frame();
        auto auth = h.container.find<AuthController>();
        auto signingIn = auth->login(email, password,
                                     code.isNull() ? std::nullopt : std::optional<QString>(code));
        // Virtual time runs on while the sign-in waits: a server that never answers is given
        // up on after the time limit.
        QVERIFY(QTest::qWaitFor(
            [&] {
                h.advance(1s);
                return !auth->isLoading();
            },
            20000));
        await(std::move(signingIn));
        QVERIFY(!auth->loggedIn());
        QCOMPARE(h.navigator->currentRoute(), QStringLiteral("/login"));
        const QStringList toasts = h.allToasts();
        if (text.isEmpty()) {
            QVERIFY(auth->codeRequired());
            QCOMPARE(toasts, QStringList{"Login: /api/session"});
        } else {
            QVERIFY(!auth->codeRequired());
            QCOMPARE(toasts, (QStringList{"Login: /api/session",
                                          "Error: Login fallido: Exception: " + text}));
        }
        QCOMPARE(await(h.store->read("Cookie")), std::optional<QString>());
        qDeleteAll(held);
    }

    void aSecondStartPassesTheSessionCheck() {
        // One name for both harnesses: the keyring entry is what carries the session over the
        // restart.
        const QString store = storeName("restart");
        {
            // The block destroys the first harness before the second is built, as when the
            // application is closed, so no state in memory can help the second one.
            SessionHarness first(base(), store);
            signIn(first, server_->account().password);
            QVERIFY(first.container.find<AuthController>()->loggedIn());
        }
        SessionHarness second(base(), store);
        QCOMPARE(runSplash(second), QStringLiteral("/home"));
        QVERIFY(second.container.find<AuthController>()->loggedIn());
        QCOMPARE(second.container.find<DevicesController>()->devices().size(), std::size_t(25));
        // Restoring a session is silent; even the "Login" toast of a typed sign-in is absent.
        QVERIFY(second.allToasts().isEmpty());
        await(second.store->deleteAll());
    }

    // A valid session whose loads fail: the message, then the login screen. An error on the
    // way: the login screen, then the message.
    void splashFailuresEndOnTheLoginScreen_data() {
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<QString>("faultMethod");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QString>("faultBody");
        // Toasts and the route change in the order they were asked for; a toast that ends
        // with ": " is matched by its start.
        QTest::addColumn<QStringList>("timeline");
        QTest::newRow("geofences refused")
            << "/api/geofences"
            << "GET" << 500 << "refused"
            << QStringList{"Error: No se pudieron obtener las geocercas",
                           "Error: No se pudieron cargar los dispositivos", "route /login"};
        QTest::newRow("session reply is not a user")
            << "/api/session"
            << "GET" << 200 << R"({"id":"uno"})"
            << QStringList{"route /login", "Error: Error inicializando: Exception: "};
    }
    void splashFailuresEndOnTheLoginScreen() {
        QFETCH(QString, faultPath);
        QFETCH(QString, faultMethod);
        QFETCH(int, faultStatus);
        QFETCH(QString, faultBody);
        QFETCH(QStringList, timeline);
        const QString store = storeName("splash");
        {
            SessionHarness first(base(), store);
            signIn(first, server_->account().password);
            QVERIFY(first.container.find<AuthController>()->loggedIn());
        }
        // Armed only after the first sign-in, because that sign-in loads the geofences too and
        // would use up a fault that works once. The 204 confirms that fleetsim accepted it.
        TestHttpClient control(server_->baseUrl());
        QCOMPARE(control
                     .sendJson("POST", "/fleetsim/faults",
                               {{"path", faultPath.toStdString()},
                                {"method", faultMethod.toStdString()},
                                {"status", faultStatus},
                                {"body", faultBody.toStdString()},
                                {"times", 1}})
                     .status,
                 204);

        SessionHarness h(base(), store);
        auto toasts = h.container.find<ToastService>();
        // Toasts and route changes are recorded separately, so each route also notes how many
        // toasts had been asked for by then, shown ones plus those still queued. That number is
        // the route's place in the merged timeline.
        QList<QPair<QString, qsizetype>> routes;  // route, toasts asked for before it
        connect(h.navigator.get(), &Navigator::routesChanged, this, [&] {
            routes << qMakePair(h.navigator->currentRoute(),
                                h.toasts.size() + qsizetype(toasts->queued()));
        });
        QCOMPARE(runSplash(h), QStringLiteral("/login"));
        QStringList seen = h.allToasts();
        // Inserting from the last route to the first keeps the earlier indexes valid. With two
        // toasts and "/login" noted at 2, the route lands after both; noted at 0, it lands before
        // the first. Routes with the same number keep their order, as the earlier one is inserted
        // in front.
        for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
            if (it->first != "/") seen.insert(it->second, "route " + it->first);
        }
        QCOMPARE(seen.size(), timeline.size());
        for (int i = 0; i < timeline.size(); ++i) {
            // An expected entry such as "Error: Error inicializando: Exception: " ends with ": "
            // and needs only to match the start; the others must match in full.
            QVERIFY2(timeline[i].endsWith(": ") ? seen[i].startsWith(timeline[i])
                                                : seen[i] == timeline[i],
                     qPrintable(seen.join(" | ")));
        }
        await(h.store->deleteAll());
    }

    // The device list refused: signed in all the same, and the store says the list could not
    // be had (the home screen offers "Reintentar") instead of showing an empty fleet; asked
    // again, it comes.
    void aRefusedDeviceListCanBeAskedForAgain() {
        TestHttpClient control(server_->baseUrl());
        QCOMPARE(control
                     .sendJson("POST", "/fleetsim/faults",
                               {{"path", "/api/devices"}, {"status", 500}, {"times", 1}})
                     .status,
                 204);
        SessionHarness h(base(), storeName("nodevices"));
        QTest::ignoreMessage(QtWarningMsg, "No se pudo cargar la lista de dispositivos: HTTP 500");
        signIn(h, server_->account().password);
        QVERIFY(h.container.find<AuthController>()->loggedIn());
        QCOMPARE(h.navigator->currentRoute(), QStringLiteral("/home"));
        auto devices = h.container.find<DevicesController>();
        QVERIFY(devices->devices().empty());
        QVERIFY(devices->deviceListFailed());
        QVERIFY(!devices->deviceListLoading());
        QVERIFY(!devices->positionsLoading());

        devices->retryDeviceList();
        QVERIFY(devices->deviceListLoading());
        QTRY_VERIFY(!devices->deviceListLoading());
        QVERIFY(!devices->deviceListFailed());
        QVERIFY(!devices->devices().empty());
        QVERIFY(positionsLoaded(h));
        QVERIFY(!devices->positions().isEmpty());
        await(h.store->deleteAll());
    }

    // fleetsim refuses the request for every position (400), as a server may: the positions
    // come by id. When it refuses that form too (a user without reports), the load ends with
    // none, and they come from the live channel alone.
    void thePositionsFallBackWhenTheServerRefusesAForm_data() {
        QTest::addColumn<bool>("refuseById");
        QTest::newRow("every position refused") << false;
        QTest::newRow("by id refused too") << true;
    }
    void thePositionsFallBackWhenTheServerRefusesAForm() {
        QFETCH(bool, refuseById);
        SessionHarness h(base(), storeName("fallback"));
        signIn(h, server_->account().password);
        h.container.remove<WebSocketController>(true);  // no live positions meanwhile
        auto devices = h.container.find<DevicesController>();
        const auto complete = devices->positions();
        QVERIFY(complete.size() > 1);

        TestHttpClient control(server_->baseUrl());
        const auto refuse = [&](const char* query) {
            return control
                .sendJson("POST", "/fleetsim/faults",
                          {{"path", "/api/positions"},
                           {"status", 400},
                           {"query", query},
                           {"body", "Operation restricted - SecurityException\n\tat ...\n"}})
                .status;
        };
        QCOMPARE(refuse("none"), 204);
        if (refuseById) QCOMPARE(refuse("id"), 204);
        QCOMPARE(control.send("DELETE", "/fleetsim/requests").status, 204);
        QVERIFY(await(devices->getDevices()));
        QVERIFY(positionsLoaded(h));
        QCOMPARE(control.send("DELETE", "/fleetsim/faults").status, 204);

        int asked = 0;
        for (const auto& request : control.get("/fleetsim/requests").json())
            asked += request["path"] == "/api/positions" ? 1 : 0;
        QCOMPARE(devices->positionsLiveOnly(), refuseById);
        if (refuseById) {
            QVERIFY(devices->positions().isEmpty());
            QVERIFY2(asked <= 10, qPrintable(QString::number(asked)));
        } else {
            QCOMPARE(devices->positions().size(), complete.size());
            for (auto it = complete.begin(); it != complete.end(); ++it)
                QVERIFY(devices->getPosition(it.key()));
            QCOMPARE(asked, 2);  // every position, refused; then all of them by id
        }
        await(h.store->deleteAll());
    }

    void withoutACookieTheSplashGoesToLoginQuietly() {
        SessionHarness h(base(), storeName("nocookie"));
        h.start();
        // 1499 ms of harness time plus 50 ms of real waiting is more than 1.5 s, yet the splash
        // must still be showing: its delay follows advance() alone. The single millisecond added
        // below completes it.
        h.advance(1499ms);
        QTest::qWait(50);
        QCOMPARE(h.navigator->currentRoute(), QStringLiteral("/"));  // never before 1.5 s
        h.advance(1ms);
        QTRY_COMPARE(h.navigator->currentRoute(), QStringLiteral("/login"));
        QVERIFY(h.allToasts().isEmpty());
    }

    void signOutForgetsEverythingAndClosesTheChannel() {
        SessionHarness h(base(), storeName("signout"));
        signIn(h, server_->account().password);
        auto live = h.container.find<WebSocketController>();
        // Waits for an open channel first, so that the sign-out has a live connection to close.
        QTRY_VERIFY_WITH_TIMEOUT(live->service().isConnected(), 10000);
        // These handles are kept across the sign-out so that the old controllers can still be
        // asked whether they were closed, and compared with the new ones the container hands out.
        auto oldDevices = h.container.find<DevicesController>();
        auto oldMap = h.container.find<BaseMapController>();
        auto auth = h.container.find<AuthController>();

        await(auth->logout());
        h.frame();
        QVERIFY(!auth->loggedIn());
        QCOMPARE(h.navigator->stack(), QStringList{"/login"});
        QVERIFY(live->isClosed());
        QVERIFY(live->service().isManuallyClosed());
        QVERIFY(!h.container.isRegistered<WebSocketController>());
        QVERIFY(oldDevices->isClosed());
        // The container still supplies a DevicesController, but it must be a new, empty one;
        // reusing the old one would show the previous account's fleet to the next user.
        auto freshDevices = h.container.find<DevicesController>();
        QVERIFY(freshDevices != oldDevices);
        QVERIFY(freshDevices->devices().empty());
        QVERIFY(oldMap->isClosed());
        QVERIFY(h.container.find<BaseMapController>() != oldMap);
        QCOMPARE(await(h.store->read("Cookie")), std::optional<QString>());
        // The session's HTTP client no longer carries the old cookie.
        QCOMPARE(auth->repository()->api()->requestStepCount(), std::size_t(1));
    }

    // Only the session step's Cookie header goes out: a reply's Set-Cookie is never kept by
    // the network stack and sent again, so the previous account's cookie stays behind.
    void signingInAsAnotherAccountSendsOnlyThatAccountsCookie() {
        TwoAccountServer server;
        SessionHarness h(server.base(), storeName("accounts"));
        h.start();
        h.navigator->offAllNamed("/login");
        h.frame();
        auto auth = h.container.find<AuthController>();
        await(auth->login("ana", "x"));
        QVERIFY(auth->loggedIn());
        // The client sends the stored Set-Cookie text back whole, so the "; Path=/" attribute is
        // part of the expected header.
        QCOMPARE(server.lastCookie("/api/devices"), QByteArray("JSESSIONID=ana; Path=/"));

        await(auth->logout());
        h.frame();
        // Drops ana's requests, so the checks below can only be met by what beto's sign-in sends.
        server.seen.clear();
        await(auth->login("beto", "y"));
        QVERIFY(auth->loggedIn());
        // Unset means the sign-in request did go out, and without a cookie; had it not gone out,
        // lastCookie() would return its marker and this would fail.
        QCOMPARE(server.lastCookie("/api/session"), std::optional<QByteArray>());
        QCOMPARE(server.lastCookie("/api/devices"), QByteArray("JSESSIONID=beto; Path=/"));
        QCOMPARE(server.lastCookie("/api/geofences"), QByteArray("JSESSIONID=beto; Path=/"));
        await(h.store->deleteAll());
    }

    // The sign-in form redirected to another address (a second loopback host that records
    // what reaches it): the e-mail and password never go there, and the user reads why.
    void aSignInRedirectedElsewhereSendsNoPassword() {
        TwoAccountServer server;
        RecordingPeer elsewhere(QHostAddress("127.0.0.2"), 0);
        QVERIFY(elsewhere.isListening());
        server.sessionMovedTo = QStringLiteral("http://127.0.0.2:%1").arg(elsewhere.port());
        SessionHarness h(server.base(), storeName("moved"));
        h.start();
        h.navigator->offAllNamed("/login");
        h.frame();
        auto auth = h.container.find<AuthController>();
        QTest::ignoreMessage(QtWarningMsg, "Exception: El servidor redirigió a otra dirección");
        await(auth->login("ana", "secreto"));
        QVERIFY(!auth->loggedIn());
        QCOMPARE(h.navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(h.allToasts().last(),
                 QStringLiteral("Error: Login fallido: Exception: El servidor redirigió a otra "
                                "dirección"));
        QCOMPARE(await(h.store->read("Cookie")), std::optional<QString>());
        QCoreApplication::processEvents();
        QCOMPARE(elsewhere.connections, 0);
        QVERIFY(!elsewhere.received.contains("secreto"));
        await(h.store->deleteAll());
    }

    // Right after a sign-out, the store to be found is the next session's: the one the next
    // sign-in loads, also when frames are drawn in between (as the window draws while the
    // sign-in's requests are out). The closing session's store, found then, never loads: whoever
    // watches it (the sign-in benchmark) would wait for a load that never ends.
    void theStoreFoundAfterASignOutIsTheOneTheNextSignInLoads() {
        SessionHarness h(base(), storeName("again"));
        signIn(h, server_->account().password);
        auto first = h.container.find<DevicesController>();
        auto auth = h.container.find<AuthController>();
        await(auth->logout());
        const auto next = h.container.find<DevicesController>();
        QVERIFY(next != first);
        QVERIFY(!next->isClosed());
        QVERIFY(first->devices().size() > 0 && !first->isClosed());  // until its screens go
        h.frame();
        QVERIFY(first->isClosed());
        QCOMPARE(h.container.find<DevicesController>(), next);

        await(auth->login(server_->account().email, server_->account().password));
        QVERIFY(auth->loggedIn());
        QVERIFY(!next->devices().empty());
        QVERIFY(QTest::qWaitFor([&] { return !next->positionsLoading(); }, 15000));
        QVERIFY(!next->positions().isEmpty());
        await(h.store->deleteAll());
    }

    // Passwords typed for one account, even a refused one, are gone after a sign-out.
    void signOutClearsThePasswordFields() {
        TwoAccountServer server;
        SessionHarness h(server.base(), storeName("fields"));
        h.start();
        h.navigator->offAllNamed("/login");
        h.frame();
        auto auth = h.container.find<AuthController>();
        await(auth->login("ana", "x"));
        auth->setNewPassword("refused");
        auth->setConfirmPassword("refused");
        await(auth->updatePassword("refused"));
        QCOMPARE(h.allToasts().last(),
                 QStringLiteral("Error: No se pudo actualizar la contraseña: el servidor rechazó "
                                "la operación"));
        QCOMPARE(auth->newPassword(), QStringLiteral("refused"));  // kept for another try

        await(auth->logout());
        h.frame();
        QVERIFY(auth->newPassword().isEmpty());
        QVERIFY(auth->confirmPassword().isEmpty());
        await(auth->login("beto", "y"));
        QVERIFY(auth->newPassword().isEmpty());
        QVERIFY(auth->confirmPassword().isEmpty());
        await(h.store->deleteAll());
    }

    void signingInAgainKeepsOneCookieStep() {
        SessionHarness h(base(), storeName("steps"));
        signIn(h, server_->account().password);
        auto auth = h.container.find<AuthController>();
        QCOMPARE(auth->repository()->api()->requestStepCount(), std::size_t(2));
        await(auth->logout());
        h.frame();
        await(auth->login(server_->account().email, server_->account().password));
        QVERIFY(auth->loggedIn());
        QVERIFY(positionsLoaded(h));
        QCOMPARE(auth->repository()->api()->requestStepCount(), std::size_t(2));
        await(h.store->deleteAll());
    }

    void loginFormValidatesBeforeSending_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<bool>("sent");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Ingrese su usuario"
                                    << "Ingrese su contraseña" << false;
        QTest::newRow("no password") << "a@b"
                                     << ""
                                     << ""
                                     << "Ingrese su contraseña" << false;
        // The form only rejects empty fields and does not trim, so blanks go to the server, which
        // refuses them.
        QTest::newRow("blanks pass") << "  "
                                     << " "
                                     << ""
                                     << "" << true;
    }
    void loginFormValidatesBeforeSending() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(bool, sent);
        SessionHarness h(base(), storeName("form"));
        h.start();
        auto auth = h.container.find<AuthController>();
        LoginForm form;
        form.setController(auth.get());
        form.setProperty("email", email);
        form.setProperty("password", password);
        // Announced only for the row that reaches the server, because an expected warning that
        // never comes fails the test.
        if (sent) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Credenciales"));
        QCOMPARE(form.submit(), sent);
        QCOMPARE(form.emailError(), emailError);
        QCOMPARE(form.passwordError(), passwordError);
        // submit() returns before the reply arrives, so the test waits for loading to end before
        // counting: the "Login" toast and the error make 2, and a blocked form makes 0.
        if (sent) QTRY_VERIFY(!auth->isLoading());
        QCOMPARE(h.allToasts().size(), sent ? 2 : 0);
    }

    void passwordChange() {
        SessionHarness h(base(), storeName("password"));
        // The account as the server holds it: the update replaces the whole record, so what the
        // client does not model (fleetsim seeds twelveHourFormat and extra attributes) must
        // come back unchanged.
        const auto accountBefore =
            TestHttpClient(server_->baseUrl())
                .signIn(server_->account().email, server_->account().password)
                .json();
        QVERIFY(accountBefore.contains("twelveHourFormat"));
        signIn(h, server_->account().password);
        auto auth = h.container.find<AuthController>();

        // Local checks first: trimmed texts, both required, equal.
        auth->setNewPassword("  nueva  ");
        auth->setConfirmPassword("otra");
        auth->submitPasswordChange();
        auth->setConfirmPassword(" ");
        auth->submitPasswordChange();
        QCOMPARE(h.allToasts().mid(1), (QStringList{"Error: Las contraseñas no coinciden",
                                                    "Error: Todos los campos son obligatorios"}));

        // A refused update leaves the in-memory user as it was.
        TestHttpClient control(server_->baseUrl());
        auto fault = control.sendJson(
            "POST", "/fleetsim/faults",
            {{"path", QStringLiteral("/api/users/%1").arg(auth->user().id).toStdString()},
             {"status", 400},
             {"times", 1}});
        QCOMPARE(fault.status, 204);
        await(auth->updatePassword("refused-one"));
        QVERIFY(!auth->user().password.has_value());
        QCOMPARE(h.allToasts().last(),
                 QStringLiteral("Error: No se pudo actualizar la contraseña: el servidor rechazó "
                                "la operación"));

        // Another client changes the account after this sign-in: the change of password keeps
        // it (the record written back is the server's as it is now).
        TestHttpClient other(server_->baseUrl());
        auto account = other.signIn(server_->account().email, server_->account().password).json();
        account["name"] = "Cambiado en la web";
        account["phone"] = "+34 600 000 000";
        QCOMPARE(
            other.sendJson("PUT", QStringLiteral("/api/users/%1").arg(auth->user().id), account)
                .status,
            200);
        account["password"] = nullptr;
        const auto accountChanged = account;

        const QString next = QStringLiteral("changed-%1").arg(QCoreApplication::applicationPid());
        auth->setNewPassword(" " + next);
        auth->setConfirmPassword(next + " ");
        auth->submitPasswordChange();
        QTRY_VERIFY(!auth->isLoading());
        QCOMPARE(h.allToasts().last(),
                 QStringLiteral("Éxito: Contraseña actualizada correctamente"));
        QVERIFY(auth->newPassword().isEmpty());
        QVERIFY(auth->confirmPassword().isEmpty());

        TestHttpClient client(server_->baseUrl());
        const auto signedIn = client.signIn(server_->account().email, next);
        QCOMPARE(signedIn.status, 200);
        // The same values; key order aside (the client writes the keys it models first).
        QVERIFY2(nlohmann::json::parse(signedIn.json().dump()) ==
                     nlohmann::json::parse(accountChanged.dump()),
                 qPrintable(QString::fromStdString(signedIn.json().dump())));
        QCOMPARE(client.signIn(server_->account().email, server_->account().password).status, 401);
        await(h.store->deleteAll());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here
// for its meta-object code to be built.
VELMO_TEST_GUILESS_MAIN(TestSessionFlows)
#include "tst_session_flows.moc"
