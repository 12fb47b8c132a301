#include "modules/auth/controllers/auth_controller.h"

#include <QDebug>

#include "core/container/service_container.h"
#include "core/errors/app_exception.h"
#include "core/routing/navigator.h"
#include "core/services/toast_service.h"
#include "data/repositories/auth_repository.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/websocket/websocket_controller.h"

namespace {

// Clears a flag when the flow ends, however it ends, unless the controller is gone.
class LoadingScope {
public:
    LoadingScope(AuthController* c, std::function<void()> clear)
        : alive_(c->guard()), clear_(std::move(clear)) {}
    ~LoadingScope() {
        if (alive_) clear_();
    }

private:
    Controller::Guard alive_;
    std::function<void()> clear_;
};

}  // namespace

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

QCoro::Task<void> AuthController::login(QString email, QString password) {
    auto alive = guard();
    setLoading(true);
    LoadingScope loading(this, [this] { setLoading(false); });
    try {
        auto user = co_await repository_->login(email, password);
        if (!alive) co_return;
        if (!user) throw AppException(QStringLiteral("Credenciales inválidas"));
        setUser(std::move(*user));
        co_await repository_->configureToken();
        if (!alive) co_return;
        // The same loads as at start-up: the devices, then the geofences the home map draws.
        auto devices = container_.find<DevicesController>();
        bool loaded = co_await devices->getDevices();
        if (!alive) co_return;
        if (loaded) {
            auto geofences = container_.find<GeofencesControllers>();
            loaded = co_await geofences->fetchGeofences();
            if (!alive) co_return;
        }
        if (loaded) {
            setLoggedIn(true);
            container_.find<Navigator>()->offAllNamed(QStringLiteral("/home"));
        } else {
            toastError(QStringLiteral("No se pudieron cargar los dispositivos"));
        }
    } catch (const AppException& e) {
        if (!alive) co_return;
        qWarning().noquote() << e.toString();
        toastError(QStringLiteral("Login fallido: ") + e.toString());
    }
}

QCoro::Task<void> AuthController::checkLoginStatus() {
    auto alive = guard();
    auto user = co_await repository_->isLoggedIn();
    if (!alive) co_return;
    if (!user) {
        setLoggedIn(false);
        co_return;
    }
    setUser(std::move(*user));
    setLoggedIn(true);
    co_await repository_->configureToken();
}

QCoro::Task<void> AuthController::logout() {
    auto alive = guard();
    setLoading(true);
    LoadingScope loading(this, [this] { setLoading(false); });
    try {
        co_await repository_->logout();
        if (!alive) co_return;
        setLoggedIn(false);
        // Typed passwords belong to this session only: the next account starts with empty
        // fields.
        setNewPassword(QString());
        setConfirmPassword(QString());
        auto navigator = container_.find<Navigator>();
        navigator->offAllNamed(QStringLiteral("/login"));
        // The screens go first, then the session's controllers they showed; the login route
        // then gets fresh ones for the next sign-in.
        navigator->afterScreensGone([&c = container_] {
            c.remove<WebSocketController>(true);
            c.remove<DevicesController>(true);
            c.remove<GeofencesControllers>(true);
            c.remove<BaseMapController>(true);
            AuthBinding::registerSessionControllers(c);
        });
    } catch (const AppException& e) {
        if (!alive) co_return;
        toastError(QStringLiteral("Logout failed: ") + e.toString());
    }
}

QCoro::Task<void> AuthController::updatePassword(QString newPassword) {
    auto alive = guard();
    setLoading(true);
    LoadingScope loading(this, [this] { setLoading(false); });
    try {
        // The change is sent from a copy: a refused update leaves the user as it was.
        UserModel changed = user();
        changed.password = newPassword;
        auto updated = co_await repository_->updateUser(changed);
        if (!alive) co_return;
        if (!updated) {
            toastError(QStringLiteral("No se pudo actualizar la contraseña"));
            co_return;
        }
        setUser(std::move(*updated));
        container_.find<ToastService>()->showSuccess(
            QStringLiteral("Contraseña actualizada correctamente"));
        setNewPassword(QString());
        setConfirmPassword(QString());
    } catch (const AppException& e) {
        if (!alive) co_return;
        toastError(QStringLiteral("Fallo al actualizar la contraseña: ") + e.toString());
    }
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
