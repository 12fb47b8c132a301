#include "repositories/auth_repository.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

#include "base/scheduler.h"
#include "base/scheduler_timer.h"
#include "core/services/api_service.h"
#include "core/services/connection_failure.h"
#include "core/services/request_cancel.h"
#include "core/services/server_refusal.h"
#include "core/services/storage_service.h"
#include "core/services/toast_service.h"
#include "records/errors/app_exception.h"
#include "records/errors/error_cause.h"

AuthRepository::AuthRepository(std::shared_ptr<ApiService> api,
                               std::shared_ptr<StorageService> storage,
                               std::shared_ptr<ToastService> toasts,
                               std::shared_ptr<Scheduler> scheduler)
    : api_(std::move(api)),
      storage_(std::move(storage)),
      toasts_(std::move(toasts)),
      scheduler_(std::move(scheduler)) {}

std::optional<QString> AuthRepository::_getSessionCookies(const QMap<QString, QString>* headers) {
    if (!headers) return std::nullopt;
    auto it = headers->constFind(QStringLiteral("set-cookie"));
    if (it == headers->constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<ServerModel>> AuthRepository::fetchServer() {
    const auto response = co_await api_->get(QStringLiteral("/api/server"));
    if (!response.hasStatus(200)) {
        qInfo().noquote() << QStringLiteral("Ajustes del servidor no disponibles: ") +
                                 (response.statusCode ? QString::number(*response.statusCode)
                                                      : response.statusText);
        co_return std::nullopt;
    }
    try {
        co_return ServerModel::fromJson(response.body);
    } catch (const std::exception& e) {
        qInfo().noquote() << QStringLiteral("Ajustes del servidor ilegibles: ") + errorCause(e);
        co_return std::nullopt;
    }
}

QString AuthRepository::signInFailure(const ApiResponse& response, const QString& host,
                                      bool codeSent, int limitSeconds) {
    if (!response.statusCode) {
        qInfo().noquote() << QStringLiteral("Inicio de sesión sin respuesta: ") +
                                 response.statusText;
        // Sent elsewhere, the form (and the password) did not go; a reply over the cap was
        // dropped: the reason is the user's to know, in the request's own words.
        if (response.statusText == QString::fromUtf8(ApiService::kRedirectRefused) ||
            response.statusText == QString::fromUtf8(ApiService::kReplyTooLarge))
            return response.statusText;
        return ConnectionFailure::text(response.networkError, response.tlsErrors, host,
                                       response.timedOut, limitSeconds);
    }
    const int status = *response.statusCode;
    const QString firstLine = response.bodyText.trimmed().section(u'\n', 0, 0).trimmed();
    if (status == 401) return QStringLiteral("Credenciales inválidas");
    if (status == 400) {
        qWarning().noquote() << QStringLiteral("El servidor rechazó el inicio de sesión: ") +
                                    firstLine.left(200);
        if (firstLine.contains(QLatin1String("disabled"), Qt::CaseInsensitive))
            return QStringLiteral("La cuenta está desactivada");
        if (firstLine.contains(QLatin1String("expired"), Qt::CaseInsensitive))
            return QStringLiteral("La cuenta expiró");
        if (codeSent) return QStringLiteral("Código incorrecto");
        return QStringLiteral("El servidor rechazó el inicio de sesión");
    }
    if (status == 200)
        return QStringLiteral("El servidor no abrió una sesión (no envió su cookie)");
    return QStringLiteral("El servidor respondió con un error (HTTP %1)").arg(status);
}

QCoro::Task<AuthRepository::SignIn> AuthRepository::login(QString email, QString password,
                                                          std::optional<QString> code) {
    toasts_->show(QStringLiteral("Login"), QStringLiteral("/api/session"));
    nlohmann::ordered_json form = nlohmann::ordered_json::object();
    form["email"] = email.toStdString();
    form["password"] = password.toStdString();
    if (code) form["code"] = code->toStdString();
    const ApiService::Headers headers{{QByteArray("Accept"), QByteArray("application/json")}};
    const auto response = co_await api_->post(QStringLiteral("/api/session"), std::move(form),
                                              headers, QByteArray(ApiService::kFormContentType));
    SignIn outcome;
    const auto cookie = _getSessionCookies(&response.headers);
    if (response.hasStatus(401) && response.header(QStringLiteral("www-authenticate"))
                                       .contains(QLatin1String("TOTP"), Qt::CaseInsensitive)) {
        outcome.codeRequired = true;
        co_return outcome;
    }
    if (!response.hasStatus(200) || !cookie) {
        const QString host = QUrl(api_->baseUrl().value_or(QString())).host();
        outcome.failure = signInFailure(response, host, code.has_value(),
                                        int(ApiService::kDefaultTimeLimit.count() / 1000));
        co_return outcome;
    }
    try {
        outcome.user = UserModel::fromJson(response.body);
    } catch (const std::exception& e) {
        // What the reader said goes to the console.
        errorCause(e);
        outcome.failure = QStringLiteral("La respuesta del servidor no es un usuario");
        co_return outcome;
    }
    co_await storage_->write(QStringLiteral("Cookie"), *cookie);
    co_return outcome;
}

QCoro::Task<void> AuthRepository::configureToken() {
    const auto cookie = co_await storage_->read(QStringLiteral("Cookie"));
    if (!cookie) co_return;
    const QByteArray value = cookie->toUtf8();
    cookie_ = value;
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
    // The server ends the session too; a server that does not answer within the limit is not
    // waited for.
    auto cancel = std::make_shared<RequestCancel>();
    std::unique_ptr<SchedulerTimer> limit;
    if (scheduler_) limit = scheduler_->singleShot(kSignOutLimit, [cancel] { cancel->cancel(); });
    const auto response = co_await api_->request(QStringLiteral("/api/session"), "DELETE",
                                                 nlohmann::ordered_json(), cancel);
    limit.reset();
    if (!response.hasStatus(204) && !response.hasStatus(200)) {
        qInfo().noquote() << QStringLiteral("El servidor no cerró la sesión: ") +
                                 (response.statusCode ? QString::number(*response.statusCode)
                                                      : response.statusText);
    }
    cookie_.clear();
    api_->removeRequestStep(QString::fromLatin1(kCookieStep));
    co_await storage_->deleteAll();
}

QCoro::Task<std::optional<UserModel>> AuthRepository::updateUser(UserModel user) {
    const QString path = QStringLiteral("/api/users/%1").arg(user.id);
    const auto response =
        co_await api_->put(path, QString::fromUtf8(userModelToJson(user)).toStdString());
    if (response.hasStatus(400)) throw ServerRefusal(response, path);
    if (!response.hasStatus(200)) co_return std::nullopt;
    co_return UserModel::fromJson(response.body);
}
