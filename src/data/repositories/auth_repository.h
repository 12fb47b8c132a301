#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QMap>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "data/models/server_model.h"
#include "data/models/user_model.h"

class ApiService;
class Scheduler;
class StorageService;
class ToastService;
struct ApiResponse;

// The session's server operations: the server's settings, sign-in (with the one-time code of
// a two-factor account), session check, password change and sign-out.
class AuthRepository {
public:
    // The name of the cookie step this repository adds to its HTTP client. There is one such
    // step at most: configureToken() replaces it and logout() removes it.
    static constexpr auto kCookieStep = "session-cookie";
    // How long sign-out waits for the server to end the session before it forgets it anyway.
    static constexpr std::chrono::seconds kSignOutLimit{5};

    // How a sign-in ended: the user; or the server asks for the account's one-time code; or a
    // refusal, with what the user reads about it (in Spanish, one text per cause).
    struct SignIn {
        std::optional<UserModel> user;
        bool codeRequired = false;
        QString failure;
        explicit operator bool() const { return user.has_value(); }
    };

    AuthRepository(std::shared_ptr<ApiService> api, std::shared_ptr<StorageService> storage,
                   std::shared_ptr<ToastService> toasts, std::shared_ptr<Scheduler> scheduler);

    // GET /api/server (no sign-in needed); nothing when it cannot be had or read (a line on the
    // console says why).
    QCoro::Task<std::optional<ServerModel>> fetchServer();
    // POST /api/session with the form fields "email", "password" and, when given, "code".
    // Faults of the secure store are raised.
    QCoro::Task<SignIn> login(QString email, QString password, std::optional<QString> code = {});
    static std::optional<QString> _getSessionCookies(const QMap<QString, QString>* headers);
    // The Spanish reason of a failed sign-in reply (not a 200 with a user and a cookie).
    static QString signInFailure(const ApiResponse& response, const QString& host, bool codeSent,
                                 int limitSeconds);
    // Makes the HTTP client send the stored cookie (on top of its own cookie step).
    QCoro::Task<void> configureToken();
    // The cookie configureToken() last set (empty before): what requests of this session carry.
    const QByteArray& cookie() const { return cookie_; }
    QCoro::Task<std::optional<UserModel>> isLoggedIn();
    // Ends the session on the server (DELETE /api/session, at most kSignOutLimit on the
    // scheduler; a failure is only written to the console), then forgets the secure store's
    // entries and the cookie step.
    QCoro::Task<void> logout();
    // PUT /api/users/{id}. Nothing when the reply is not a user; a refusal (400) is raised as a
    // ServerRefusal.
    QCoro::Task<std::optional<UserModel>> updateUser(UserModel user);

    const std::shared_ptr<ApiService>& api() const { return api_; }

private:
    std::shared_ptr<ApiService> api_;
    std::shared_ptr<StorageService> storage_;
    std::shared_ptr<ToastService> toasts_;
    std::shared_ptr<Scheduler> scheduler_;
    QByteArray cookie_;
};
