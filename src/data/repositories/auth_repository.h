#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "data/models/user_model.h"

class ApiService;
class StorageService;
class ToastService;

// The session's server operations: sign-in, session check, password change, sign-out.
class AuthRepository {
public:
    // The name of the cookie step this repository adds to its HTTP client. There is one such
    // step at most: configureToken() replaces it and logout() removes it.
    static constexpr auto kCookieStep = "session-cookie";

    AuthRepository(std::shared_ptr<ApiService> api, std::shared_ptr<StorageService> storage,
                   std::shared_ptr<ToastService> toasts);

    // The user, or nothing when the server refused (or sent no cookie). Any other fault is
    // raised as "Error de conexión: " + its text.
    QCoro::Task<std::optional<UserModel>> login(QString email, QString password);
    static std::optional<QString> _getSessionCookies(const QMap<QString, QString>* headers);
    // Makes the HTTP client send the stored cookie (on top of its own cookie step).
    QCoro::Task<void> configureToken();
    QCoro::Task<std::optional<UserModel>> isLoggedIn();
    // Forgets the secure store's entries and the cookie step.
    QCoro::Task<void> logout();
    QCoro::Task<std::optional<UserModel>> updateUser(UserModel user);

    const std::shared_ptr<ApiService>& api() const { return api_; }

private:
    std::shared_ptr<ApiService> api_;
    std::shared_ptr<StorageService> storage_;
    std::shared_ptr<ToastService> toasts_;
};
