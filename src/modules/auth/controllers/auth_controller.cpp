#include "modules/auth/controllers/auth_controller.h"

#include <QDebug>
#include <utility>

#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/heap_release.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"
#include "data/repositories/auth_repository.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/websocket/websocket_controller.h"

AuthController::AuthController(ServiceContainer& container)
    : container_(container), repository_(container.find<AuthRepository>()) {}

AuthController::~AuthController() = default;

const UserModel& AuthController::user() const {
    if (!user_) throw AppException(QStringLiteral("no hay un usuario con sesión iniciada"));
    return *user_;
}

void AuthController::setUser(UserModel user) {
    user_ = std::move(user);
    emit userChanged();
}

void AuthController::setShowPassword(bool on) {
    if (showPassword_ == on) return;
    showPassword_ = on;
    emit showPasswordChanged();
}

void AuthController::setLoading(bool on) {
    if (isLoading_ == on) return;
    isLoading_ = on;
    emit isLoadingChanged();
}

void AuthController::setLoggedIn(bool on) {
    if (loggedIn_ == on) return;
    loggedIn_ = on;
    emit loggedInChanged();
}

void AuthController::setNewPassword(const QString& text) {
    if (newPassword_ == text) return;
    newPassword_ = text;
    emit newPasswordChanged();
}

void AuthController::setConfirmPassword(const QString& text) {
    if (confirmPassword_ == text) return;
    confirmPassword_ = text;
    emit confirmPasswordChanged();
}

void AuthController::toastError(const QString& message) {
    container_.find<ToastService>()->showError(message);
}

// Sign-in runs in stages. Each wait touches nothing of this controller; what follows it runs
// only while the controller is open, and starts the next wait. The flag set here is cleared by
// whichever stage ends the flow.
QCoro::Task<void> AuthController::login(QString email, QString password) {
    setLoading(true);
    sessionLostWhileSigningIn_ = false;
    auto waiting = whenOpen(
        attempt([repository = repository_, email, password] {
            return repository->login(email, password);
        }),
        [this](Attempt<std::optional<UserModel>> user) { return signedIn(std::move(user)); });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::signedIn(Attempt<std::optional<UserModel>> reply) {
    try {
        std::optional<UserModel> user = reply.take();
        if (!user) throw AppException(QStringLiteral("Credenciales inválidas"));
        setUser(std::move(*user));
    } catch (const AppException& e) {
        loginFailed(e);
        co_return;
    }
    auto waiting =
        whenOpen(attempt([repository = repository_] { return repository->configureToken(); }),
                 [this](Attempt<void> token) { return tokenConfigured(token); });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::tokenConfigured(const Attempt<void>& token) {
    std::shared_ptr<DevicesController> devices;
    try {
        token.take();
        // The same loads as at start-up: the devices, then the geofences the home map draws.
        devices = container_.find<DevicesController>();
        watchSession(*devices);
        signInStore_ = devices;
    } catch (const AppException& e) {
        loginFailed(e);
        co_return;
    }
    auto waiting =
        whenOpen(attempt([devices] { return devices->getDevices(); }),
                 [this](Attempt<bool> loaded) { return devicesLoaded(std::move(loaded)); });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::devicesLoaded(Attempt<bool> loaded) {
    std::shared_ptr<GeofencesControllers> geofences;
    try {
        if (!loaded.take()) {
            loginEnded(false);
            co_return;
        }
        geofences = container_.find<GeofencesControllers>();
    } catch (const AppException& e) {
        loginFailed(e);
        co_return;
    }
    auto waiting = whenOpen(attempt([geofences] { return geofences->fetchGeofences(); }),
                            [this](Attempt<bool> stored) {
                                try {
                                    loginEnded(stored.take());
                                } catch (const AppException& e) {
                                    loginFailed(e);
                                }
                            });
    co_await std::move(waiting);
}

void AuthController::loginEnded(bool loaded) {
    if (std::exchange(sessionLostWhileSigningIn_, false)) {
        signInStore_.reset();
        setLoading(false);
        endLostSession();
        return;
    }
    try {
        if (loaded) {
            signInStore_.reset();
            setLoggedIn(true);
            container_.find<Navigator>()->offAllNamed(QStringLiteral("/home"));
        } else {
            stopSignInLoad();
            toastError(QStringLiteral("No se pudieron cargar los dispositivos"));
        }
    } catch (const AppException& e) {
        loginFailed(e);
        return;
    }
    setLoading(false);
}

void AuthController::stopSignInLoad() {
    // A sign-in that does not reach the home screen leaves no load of positions running.
    if (const auto devices = std::exchange(signInStore_, {}).lock()) devices->stopPositionLoad();
}

void AuthController::loginFailed(const AppException& e) {
    stopSignInLoad();
    qWarning().noquote() << e.toString();
    toastError(QStringLiteral("Login fallido: ") + errorText(e));
    setLoading(false);
}

QCoro::Task<void> AuthController::checkLoginStatus() {
    auto waiting =
        whenOpen(holding([repository = repository_] { return repository->isLoggedIn(); }),
                 [this](std::optional<UserModel> user) { return sessionChecked(std::move(user)); });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::sessionChecked(std::optional<UserModel> user) {
    if (!user) {
        setLoggedIn(false);
        co_return;
    }
    setUser(std::move(*user));
    setLoggedIn(true);
    if (container_.isRegistered<DevicesController>())
        watchSession(*container_.find<DevicesController>());
    auto waiting = holding([repository = repository_] { return repository->configureToken(); });
    co_await std::move(waiting);
}

void AuthController::watchSession(DevicesController& devices) {
    connect(&devices, &DevicesController::sessionLost, this, &AuthController::sessionLost,
            Qt::UniqueConnection);
}

void AuthController::sessionLost() {
    if (isClosed()) return;
    if (isLoading_) {
        // Still signing in (the geofences): the sign-in ends with the notice instead of the
        // home screen. A sign-out on its way needs nothing more.
        if (!loggedIn_) sessionLostWhileSigningIn_ = true;
        return;
    }
    if (loggedIn_) endLostSession();
}

void AuthController::endLostSession() {
    toastError(QStringLiteral("La sesión ya no es válida: inicia sesión de nuevo"));
    logout();
}

QCoro::Task<void> AuthController::logout() {
    setLoading(true);
    auto waiting = whenOpen(attempt([repository = repository_] { return repository->logout(); }),
                            [this](const Attempt<void>& done) { loggedOut(done); });
    co_await std::move(waiting);
}

void AuthController::loggedOut(const Attempt<void>& done) {
    try {
        done.take();
        setLoggedIn(false);
        // Typed passwords belong to this session only: the next account starts with empty
        // fields.
        setNewPassword(QString());
        setConfirmPassword(QString());
        auto navigator = container_.find<Navigator>();
        navigator->offAllNamed(QStringLiteral("/login"));
        // The session's controllers leave the container now, and fresh ones take their place:
        // whoever looks up the store from here on (the next sign-in) gets the next session's,
        // never this one's, which would be closed at the next frame and never load. The old
        // ones close once the screens that show them are gone; meanwhile their load of
        // positions stops (it would ask without a session), and this controller no longer
        // listens to them.
        if (container_.isRegistered<DevicesController>()) {
            auto devices = container_.find<DevicesController>();
            devices->stopPositionLoad();
            disconnect(devices.get(), nullptr, this, nullptr);
        }
        std::vector<std::function<void()>> retired{
            container_.retire<WebSocketController>(), container_.retire<AlarmDesk>(),
            container_.retire<DevicesController>(), container_.retire<GeofencesControllers>(),
            container_.retire<BaseMapController>()};
        AuthBinding::registerSessionControllers(container_);
        navigator->afterScreensGone([retired = std::move(retired)]() mutable {
            auto closing = std::move(retired);
            for (const auto& close : closing)
                if (close) close();
            // The session's fleet goes with the last holder of its controllers.
            closing.clear();
            releaseFreedHeap();
        });
    } catch (const AppException& e) {
        toastError(QStringLiteral("Logout failed: ") + errorText(e));
    }
    setLoading(false);
}

QCoro::Task<void> AuthController::updatePassword(QString newPassword) {
    setLoading(true);
    // The change is sent from a copy: a refused update leaves the user as it was.
    UserModel changed;
    try {
        changed = user();
    } catch (const AppException&) {
        passwordUpdated(Attempt<std::optional<UserModel>>(std::current_exception()));
        co_return;
    }
    changed.password = newPassword;
    auto waiting = whenOpen(
        attempt([repository = repository_, changed] { return repository->updateUser(changed); }),
        [this](Attempt<std::optional<UserModel>> updated) { passwordUpdated(std::move(updated)); });
    co_await std::move(waiting);
}

void AuthController::passwordUpdated(Attempt<std::optional<UserModel>> reply) {
    try {
        std::optional<UserModel> updated = reply.take();
        if (!updated) {
            toastError(QStringLiteral("No se pudo actualizar la contraseña"));
        } else {
            setUser(std::move(*updated));
            container_.find<ToastService>()->showSuccess(
                QStringLiteral("Contraseña actualizada correctamente"));
            setNewPassword(QString());
            setConfirmPassword(QString());
        }
    } catch (const AppException& e) {
        toastError(QStringLiteral("Fallo al actualizar la contraseña: ") + errorText(e));
    }
    setLoading(false);
}

void AuthController::startLogin(const QString& email, const QString& password) {
    login(email.trimmed(), password.trimmed());
}

void AuthController::changeServer() {
    auto navigator = container_.find<Navigator>();
    if (!navigator->offAllNamed(QStringLiteral("/server"))) return;
    navigator->afterScreensGone([&c = container_] { AuthBinding::dropServerSession(c); });
}

void AuthController::startLogout() {
    logout();
}

void AuthController::submitPasswordChange() {
    const QString next = newPassword_.trimmed();
    const QString confirm = confirmPassword_.trimmed();
    if (next.isEmpty() || confirm.isEmpty()) {
        toastError(QStringLiteral("Todos los campos son obligatorios"));
    } else if (next != confirm) {
        toastError(QStringLiteral("Las contraseñas no coinciden"));
    } else {
        updatePassword(next);
    }
}
