#include "data/repositories/auth_repository.h"

#include <QNetworkRequest>

#include "core/services/api_service.h"
#include "core/services/storage_service.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"

AuthRepository::AuthRepository(std::shared_ptr<ApiService> api,
                               std::shared_ptr<StorageService> storage,
                               std::shared_ptr<ToastService> toasts)
    : api_(std::move(api)), storage_(std::move(storage)), toasts_(std::move(toasts)) {}

std::optional<QString> AuthRepository::_getSessionCookies(const QMap<QString, QString>* headers) {
    // A null map and a map without the header give the same answer. The lookup is case-sensitive,
    // so the keys must already be in lower case.
    if (!headers) return std::nullopt;
    auto it = headers->constFind(QStringLiteral("set-cookie"));
    if (it == headers->constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<UserModel>> AuthRepository::login(QString email, QString password) {
    toasts_->show(QStringLiteral("Login"), QStringLiteral("/api/session"));
    nlohmann::ordered_json form = nlohmann::ordered_json::object();
    form["email"] = email.toStdString();
    form["password"] = password.toStdString();
    const ApiService::Headers headers{{QByteArray("Accept"), QByteArray("application/json")}};
    try {
        const auto response =
            co_await api_->post(QStringLiteral("/api/session"), std::move(form), headers,
                                QByteArray(ApiService::kFormContentType));
        // Sent elsewhere, the form (and the password) did not go: the reason is the user's to
        // know, not a wrong password.
        if (!response.statusCode &&
            response.statusText == QString::fromUtf8(ApiService::kRedirectRefused))
            throw AppException(response.statusText);
        const auto cookie = _getSessionCookies(&response.headers);
        if (!response.hasStatus(200) || !cookie) co_return std::nullopt;
        UserModel user = UserModel::fromJson(response.body);
        co_await storage_->write(QStringLiteral("Cookie"), *cookie);
        co_return user;
    } catch (const std::exception& e) {
        // The cause in Spanish; what a reader or library said goes to the console.
        throw AppException(QStringLiteral("Error de conexión: ") + errorCause(e));
    }
}

QCoro::Task<void> AuthRepository::configureToken() {
    const auto cookie = co_await storage_->read(QStringLiteral("Cookie"));
    // With nothing stored, no step is added and the request steps stay as they are.
    if (!cookie) co_return;
    const QByteArray value = cookie->toUtf8();
    // The step holds its own copy of the cookie bytes. A cookie stored later takes effect only
    // after another call to configureToken.
    api_->addRequestStep(
        [value](QNetworkRequest& request) -> QCoro::Task<void> {
            request.setRawHeader("Cookie", value);
            co_return;
        },
        QString::fromLatin1(kCookieStep));
}

QCoro::Task<std::optional<UserModel>> AuthRepository::isLoggedIn() {
    const ApiService::Headers headers{
        {QByteArray("Content-Type"), QByteArray(ApiService::kFormContentType)}};
    const auto response = co_await api_->get(QStringLiteral("/api/session"), std::nullopt, headers);
    if (!response.hasStatus(200)) co_return std::nullopt;
    co_return UserModel::fromJson(response.body);
}

QCoro::Task<void> AuthRepository::logout() {
    // Removed before the first suspension, so requests made while the store is being emptied no
    // longer get the cookie from this step.
    api_->removeRequestStep(QString::fromLatin1(kCookieStep));
    co_await storage_->deleteAll();
}

QCoro::Task<std::optional<UserModel>> AuthRepository::updateUser(UserModel user) {
    const auto response =
        co_await api_->put(QStringLiteral("/api/users/%1").arg(user.id),
                           QString::fromUtf8(userModelToJson(user)).toStdString());
    if (!response.hasStatus(200)) co_return std::nullopt;
    co_return UserModel::fromJson(response.body);
}
