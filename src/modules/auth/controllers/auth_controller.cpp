#include "modules/auth/controllers/auth_controller.h"

#include <QDebug>
#include <utility>

#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/account_rights.h"
#include "core/services/heap_release.h"
#include "core/services/server_refusal.h"
#include "core/services/server_settings.h"
#include "core/services/session_watch.h"
#include "core/services/toast_service.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/auth/controllers/session_dialog.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "records/errors/app_exception.h"
#include "records/errors/error_cause.h"
#include "repositories/auth_repository.h"

AuthController::AuthController(ServiceContainer& container)
    : container_(container), repository_(container.find<AuthRepository>()) {
    if (container.isRegistered<SessionDialog>()) {
        sessionDialog_ = container.find<SessionDialog>();
        connect(sessionDialog_.get(), &SessionDialog::signInRequested, this,
                &AuthController::signInAgain);
        connect(sessionDialog_.get(), &SessionDialog::leaveRequested, this,
                &AuthController::leaveLostSession);
    }
    if (container.isRegistered<SessionWatch>()) {
        sessionWatch_ = container.find<SessionWatch>();
        connect(sessionWatch_.get(), &SessionWatch::unauthorized, this,
                &AuthController::sessionRefused);
    }
    if (container.isRegistered<ServerSettings>())
        serverSettings_ = container.find<ServerSettings>();
    if (container.isRegistered<AccountRights>()) rights_ = container.find<AccountRights>();
}

AuthController::~AuthController() = default;

// The reference points into user_, so a later setUser changes what it shows; take a copy to keep
// the values, as updatePassword does.
const UserModel& AuthController::user() const {
    if (!user_) throw AppException(QStringLiteral("no hay un usuario con sesión iniciada"));
    return *user_;
}

void AuthController::setUser(UserModel user) {
    if (rights_) {
        rights_->setAccount(AccountRights::Account{user.administrator, user.readonly,
                                                   user.deviceReadonly, user.limitCommands,
                                                   user.disableReports});
    }
    user_ = std::move(user);
    emit userChanged();
}

void AuthController::setCodeRequired(bool on) {
    if (codeRequired_ == on) return;
    codeRequired_ = on;
    emit codeRequiredChanged();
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
QCoro::Task<void> AuthController::login(QString email, QString password,
                                        std::optional<QString> code) {
    setLoading(true);
    sessionLostWhileSigningIn_ = false;
    auto waiting = whenOpen(
        attempt([repository = repository_, settings = serverSettings_, email, password,
                 code]() -> QCoro::Task<AuthRepository::SignIn> {
            // What the server restricts is known before its first screen.
            if (settings && !settings->isLoaded())
                settings->setServer(co_await repository->fetchServer());
            co_return co_await repository->login(email, password, code);
        }),
        [this](Attempt<AuthRepository::SignIn> reply) { return signedIn(std::move(reply)); });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::loadServer() {
    if (!serverSettings_) co_return;
    auto waiting = whenOpen(
        attempt([repository = repository_] { return repository->fetchServer(); }),
        [this](Attempt<std::optional<ServerModel>> server) {
            try {
                serverSettings_->setServer(server.take());
            } catch (const std::exception& e) {
                qInfo().noquote() << QStringLiteral("Ajustes del servidor: ") + errorCause(e);
            }
        });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::signedIn(Attempt<AuthRepository::SignIn> reply) {
    try {
        AuthRepository::SignIn outcome = reply.take();
        if (outcome.codeRequired) {
            // A two-factor account: the form asks for the code, the e-mail and password kept.
            setCodeRequired(true);
            setLoading(false);
            co_return;
        }
        if (!outcome.user) throw AppException(outcome.failure);
        setCodeRequired(false);
        setUser(std::move(*outcome.user));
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
        // Two kinds of failure: a plain false ends in loginEnded with its own message, an
        // exception goes to loginFailed. Either way the geofences are not fetched.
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
    // The next stage receives the bare user and not an Attempt, so it tells just two cases apart:
    // a user or none. This flow leaves isLoading alone.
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
    if (loggedIn_) openSessionDialog();
}

void AuthController::sessionRefused(const QString& path, const QByteArray& cookie) {
    if (isClosed() || !loggedIn_ || !user_) return;
    // Sign-in, session check and sign-out answer 401 for reasons of their own.
    if (path == QLatin1String("/api/session")) return;
    if (cookie.isEmpty() || cookie != repository_->cookie()) return;
    openSessionDialog();
}

void AuthController::openSessionDialog() {
    if (!sessionDialog_) {
        endLostSession();
        return;
    }
    if (sessionDialog_->isOpen() || !user_) return;
    qInfo().noquote() << QStringLiteral("La sesión ya no es válida: se pide iniciarla de nuevo");
    if (sessionWatch_) sessionWatch_->markLost();
    sessionDialog_->show(user_->email);
}

void AuthController::signInAgain(const QString& password, const QString& code) {
    if (!sessionDialog_ || !user_ || sessionDialog_->busy()) return;
    sessionDialog_->setBusy(true);
    const std::optional<QString> sentCode =
        code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    QCoro::connect(attempt([repository = repository_, email = user_->email, password, sentCode] {
                       return repository->login(email, password, sentCode);
                   }),
                   scope(), [this](Attempt<AuthRepository::SignIn> reply) {
                       QCoro::connect(signedInAgain(std::move(reply)), scope(), [] {});
                   });
}

QCoro::Task<void> AuthController::signedInAgain(Attempt<AuthRepository::SignIn> reply) {
    AuthRepository::SignIn outcome;
    try {
        outcome = reply.take();
    } catch (const std::exception& e) {
        sessionDialog_->setMessage(errorCause(e));
        sessionDialog_->setBusy(false);
        co_return;
    }
    if (outcome.codeRequired) {
        sessionDialog_->setCodeRequired(true);
        sessionDialog_->setMessage(QStringLiteral("Escribe el código de verificación"));
        sessionDialog_->setBusy(false);
        co_return;
    }
    if (!outcome.user) {
        sessionDialog_->setMessage(outcome.failure);
        sessionDialog_->setBusy(false);
        co_return;
    }
    setUser(std::move(*outcome.user));
    auto waiting =
        whenOpen(attempt([repository = repository_] { return repository->configureToken(); }),
                 [this](const Attempt<void>& token) {
                     try {
                         token.take();
                     } catch (const std::exception& e) {
                         sessionDialog_->setMessage(errorCause(e));
                         sessionDialog_->setBusy(false);
                         return;
                     }
                     sessionDialog_->hide();
                     // The live channel opens again with the new session, and the lists whose
                     // loads the lost session refused load again (forms keep their edits).
                     if (container_.isRegistered<WebSocketController>())
                         container_.find<WebSocketController>()->reconnect();
                     if (sessionWatch_) sessionWatch_->markResumed();
                 });
    co_await std::move(waiting);
}

void AuthController::leaveLostSession() {
    if (sessionDialog_) sessionDialog_->hide();
    if (sessionWatch_) sessionWatch_->clear();
    logout();
}

void AuthController::endLostSession() {
    toastError(QStringLiteral("La sesión ya no es válida: inicia sesión de nuevo"));
    logout();
}

QCoro::Task<void> AuthController::logout() {
    setLoading(true);
    // A load of positions can hold every connection to the server; it is called off first so
    // that DELETE /api/session goes out at once instead of waiting behind it.
    if (container_.isRegistered<DevicesController>())
        container_.find<DevicesController>()->stopPositionLoad();
    auto waiting = whenOpen(attempt([repository = repository_] { return repository->logout(); }),
                            [this](const Attempt<void>& done) { loggedOut(done); });
    co_await std::move(waiting);
}

void AuthController::loggedOut(const Attempt<void>& done) {
    try {
        done.take();
        setLoggedIn(false);
        setCodeRequired(false);
        if (rights_) rights_->setAccount(std::nullopt);
        if (sessionDialog_) sessionDialog_->hide();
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
    // The record written back is the server's as it is now (an administrator or another client
    // may have changed it since sign-in), with only the password changed.
    auto waiting =
        whenOpen(attempt([repository = repository_] { return repository->isLoggedIn(); }),
                 [this, newPassword](Attempt<std::optional<UserModel>> fresh) {
                     return passwordUserRead(std::move(fresh), newPassword);
                 });
    co_await std::move(waiting);
}

QCoro::Task<void> AuthController::passwordUserRead(Attempt<std::optional<UserModel>> fresh,
                                                   QString newPassword) {
    UserModel changed;
    try {
        std::optional<UserModel> current = fresh.take();
        if (!current) {
            passwordUpdated(Attempt<std::optional<UserModel>>(std::optional<UserModel>()));
            co_return;
        }
        changed = std::move(*current);
    } catch (const std::exception&) {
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
    } catch (const ServerRefusal& e) {
        toastError(
            ServerRefusal::describe(QStringLiteral("No se pudo actualizar la contraseña"), e));
    } catch (const AppException& e) {
        toastError(QStringLiteral("Fallo al actualizar la contraseña: ") + errorText(e));
    }
    setLoading(false);
}

void AuthController::startLogin(const QString& email, const QString& password) {
    // A QCoro task starts at once and keeps running when its Task object is dropped, so ignoring
    // the result does not cancel the sign-in. The password is trimmed as in submitPasswordChange,
    // so one typed there as "abc " and sent as "abc" also matches here.
    login(email.trimmed(), password.trimmed());
}

void AuthController::startLoginWithCode(const QString& email, const QString& password,
                                        const QString& code) {
    login(email.trimmed(), password.trimmed(), code.trimmed());
}

void AuthController::changeServer() {
    auto navigator = container_.find<Navigator>();
    // If the navigator refuses, the current screens stay, and so must the controllers they show.
    if (!navigator->offAllNamed(QStringLiteral("/server"))) return;
    // Captures the container and not `this`, because the drop removes this very controller.
    navigator->afterScreensGone([&c = container_] { AuthBinding::dropServerSession(c); });
}

void AuthController::startLogout() {
    logout();
}

void AuthController::submitPasswordChange() {
    // Compared after trimming: a field of spaces counts as empty, and "abc " matches "abc".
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
