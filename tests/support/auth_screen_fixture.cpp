#include "auth_screen_fixture.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QQmlEngine>
#include <nlohmann/json.hpp>

#include "base/manual_scheduler.h"
#include "core/config/app_config.h"
#include "core/routing/navigator.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "core/services/toast_service.h"
#include "data/repositories/auth_repository.h"
#include "data/repositories/devices_repository.h"
#include "data/repositories/geofence_repository.h"
#include "http_method_name.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/auth/controllers/auth_controller.h"
#include "routes/app_pages.h"

namespace {

// The ordered JSON type keeps the keys as written here, so the serialised user is the same text on
// each call.
QByteArray userJson() {
    nlohmann::ordered_json user{{"id", 7},
                                {"name", "Ana López"},
                                {"email", "ana@example.com"},
                                {"readonly", false},
                                {"administrator", false},
                                {"latitude", 19.4326},
                                {"longitude", -99.1332},
                                {"zoom", 12},
                                {"attributes", nlohmann::ordered_json::object()},
                                {"disabled", false},
                                {"deviceLimit", -1},
                                {"userLimit", 0},
                                {"deviceReadonly", false},
                                {"limitCommands", false},
                                {"disableReports", false},
                                {"fixedEmail", false},
                                {"temporary", false}};
    return QByteArray::fromStdString(user.dump());
}

// A responder writes straight to the connection, so status, headers and body must go in this
// order. The length is counted in bytes: the body "{}" gives 2.
void answer(QHttpServerResponder& r, QHttpServerResponder::StatusCode status,
            const QByteArray& body) {
    r.writeStatusLine(status);
    r.writeHeader("Content-Type", "application/json");
    r.writeHeader("Content-Length", QByteArray::number(body.size()));
    r.writeBody(body);
}

}  // namespace

AuthScreenFixture::AuthScreenFixture(QObject* parent) : QObject(parent) {
    server_.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& r) {
        const QByteArray method = methodName(request.method());
        const QString path = request.url().path();
        requests_ << QString::fromUtf8(method + ' ' + path.toUtf8() + ' ' + request.body());
        emit requestsChanged();
        if (method == "POST" && path == QLatin1String("/api/session")) {
            if (holdSignIn_) {
                heldReplies_.push_back(std::make_unique<QHttpServerResponder>(std::move(r)));
                return;
            }
            answer(r, QHttpServerResponder::StatusCode::Unauthorized, "{}");
        } else if (method == "GET" && path == QLatin1String("/api/session")) {
            answer(r, QHttpServerResponder::StatusCode::Ok, userJson());
        } else if (method == "PUT" && path.startsWith(QLatin1String("/api/users/"))) {
            answer(r, QHttpServerResponder::StatusCode::Ok, request.body());
        } else {
            answer(r, QHttpServerResponder::StatusCode::NotFound, "{}");
        }
    });
    const quint16 port = server_.listen(QHostAddress::LocalHost, 0);
    const QString apiUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);

    auto& c = container_;
    c.putInstance<AppConfig>(
        [&] {
            return std::make_shared<AppConfig>(
                QHash<QString, QString>{{QStringLiteral("API_URL"), apiUrl}});
        },
        true);
    c.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
    scheduler_ = static_cast<ManualScheduler*>(c.find<Scheduler>().get());
    c.putInstance<SecureStore>(
        [] {
            static int n = 0;
            return std::make_shared<SecureStore>(QStringLiteral("velmo-qml-auth-%1-%2")
                                                     .arg(QCoreApplication::applicationPid())
                                                     .arg(++n));
        },
        true);
    auto toasts = c.putInstance<ToastService>(
        [this] { return std::make_shared<ToastService>(*scheduler_); }, true);
    connect(toasts.get(), &ToastService::shown, this,
            [this](const QString& title, const QString& message) {
                toasts_ << title + QStringLiteral(": ") + message;
            });
    c.lazyPut<ApiService>(
        [&c, apiUrl] { return std::make_shared<ApiService>(c, c.find<Scheduler>(), apiUrl); },
        true);
    c.lazyPut<StorageService>(
        [&c] { return std::make_shared<StorageService>(c.find<SecureStore>()); }, true);
    c.lazyPut<AuthRepository>(
        [&c] {
            return std::make_shared<AuthRepository>(c.find<ApiService>(), c.find<StorageService>(),
                                                    c.find<ToastService>(), c.find<Scheduler>());
        },
        true);
    c.putInstance<AuthController>([&c] { return std::make_shared<AuthController>(c); }, true);
    c.lazyPut<DevicesRepository>(
        [&c] { return std::make_shared<DevicesRepository>(c.find<ApiService>()); }, true);
    c.lazyPut<GeofenceRepository>(
        [&c] { return std::make_shared<GeofenceRepository>(c.find<ApiService>()); }, true);
    AuthBinding::registerProcessServices(c);
    AuthBinding::registerSessionControllers(c);
    navigator_ = std::make_unique<Navigator>(c, AppPages::routes(), nullptr);
    c.putInstance<Navigator>(
        [this] { return std::shared_ptr<Navigator>(navigator_.get(), [](Navigator*) {}); }, true);
    connect(navigator_.get(), &Navigator::routesChanged, this, &AuthScreenFixture::routeChanged);
}

// Members are destroyed in reverse order of declaration, so container_ still ends before server_.
// The container's pointer to the navigator outlives it here, but its deleter does nothing.
AuthScreenFixture::~AuthScreenFixture() {
    // The controller's flows hold the container's services; end them before the server goes.
    navigator_.reset();
}

AuthController* AuthScreenFixture::controller() const {
    // The property getter is const, so the cast gives the lookup a non-const container.
    auto controller = const_cast<ServiceContainer&>(container_).find<AuthController>().get();
    // The container's shared pointer deletes the controller, so the QML engine must never collect
    // it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

// Empty text once the navigator has been reset during teardown.
QString AuthScreenFixture::route() const {
    return navigator_ ? navigator_->currentRoute() : QString();
}

// Dismissing the visible toast lets a queued one show, and its signal appends to toasts_. When the
// loop ends, the queue is drained and no toast is visible.
QStringList AuthScreenFixture::toasts() {
    auto service = container_.find<ToastService>();
    while (service->visible()) service->dismiss();
    return toasts_;
}

void AuthScreenFixture::checkSession() {
    container_.find<AuthController>()->checkLoginStatus();
}

// The flag drops first, so later sign-ins are refused at once. Every parked one gets its 401 now,
// and the list is emptied so none is answered twice.
void AuthScreenFixture::releaseSignIn() {
    holdSignIn_ = false;
    for (auto& r : heldReplies_) answer(*r, QHttpServerResponder::StatusCode::Unauthorized, "{}");
    heldReplies_.clear();
}
