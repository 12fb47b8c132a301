#include "core/services/server_probe.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <chrono>

#include "base/scheduler.h"

ServerProbe::ServerProbe(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {
    // The probe's own manager: no cookie jar entry, no request step, no cache.
    network_.setCookieJar(nullptr);
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ServerProbe::~ServerProbe() {
    cancel();
}

void ServerProbe::cancel() {
    limit_.reset();
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ServerProbe::start(const QString& address) {
    cancel();
    tlsErrors_.clear();
    timedOut_ = false;
    const QUrl url(address + QStringLiteral("/api/session"));
    host_ = url.host();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    // Only remembered for the message: the errors are not ignored, so the request fails.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { tlsErrors_ = errors; });
    connect(reply, &QNetworkReply::finished, this, &ServerProbe::replyFinished);
    limit_ = scheduler_.singleShot(std::chrono::milliseconds(kLimitMs), [this] { timedOut(); });
}

void ServerProbe::timedOut() {
    limit_.reset();
    timedOut_ = true;
    if (reply_) reply_->abort();  // finishes the reply, which reports the time-out
}

void ServerProbe::replyFinished() {
    QNetworkReply* reply = reply_.data();
    if (!reply) return;
    reply_.clear();
    limit_.reset();
    reply->deleteLater();

    Outcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        outcome.reached = true;
        outcome.status = status.toInt();
        outcome.message = QStringLiteral("Conexión correcta: el servidor respondió (HTTP %1)")
                              .arg(outcome.status);
        finish(outcome);
        return;
    }
    const QString host = host_;
    switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            outcome.message =
                QStringLiteral("Conexión rechazada: nadie atiende en %1 en ese puerto").arg(host);
            break;
        case QNetworkReply::HostNotFoundError:
            outcome.message = QStringLiteral("No se encontró el servidor «%1»").arg(host);
            break;
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            outcome.message = timedOut_ ? QStringLiteral("El servidor no respondió en 10 s")
                                        : QStringLiteral("La prueba se canceló");
            break;
        case QNetworkReply::SslHandshakeFailedError:
            outcome.message = describeTlsErrors(tlsErrors_, host);
            break;
        case QNetworkReply::RemoteHostClosedError:
            outcome.message = QStringLiteral(
                "El servidor cerró la conexión sin responder (¿http en lugar de "
                "https, o al revés?)");
            break;
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::UnknownNetworkError:
            outcome.message = QStringLiteral("No hay red para llegar al servidor");
            break;
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            outcome.message = QStringLiteral("El proxy de la red no dejó llegar al servidor");
            break;
        default:
            outcome.message = !tlsErrors_.isEmpty()
                                  ? describeTlsErrors(tlsErrors_, host)
                                  : QStringLiteral("No se pudo conectar con el servidor");
            break;
    }
    // The network stack's own words, in English, are for the console.
    if (!outcome.reached) qInfo().noquote() << "Prueba de conexión:" << reply->errorString();
    finish(outcome);
}

QString ServerProbe::describeTlsErrors(const QList<QSslError>& errors, const QString& host) {
    QStringList reasons;
    for (const QSslError& e : errors) {
        QString reason;
        switch (e.error()) {
            case QSslError::CertificateExpired:
                reason = QStringLiteral("el certificado del servidor caducó");
                break;
            case QSslError::CertificateNotYetValid:
                reason = QStringLiteral("el certificado del servidor aún no es válido");
                break;
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
                reason = QStringLiteral("el certificado del servidor es autofirmado");
                break;
            case QSslError::HostNameMismatch:
                reason = QStringLiteral("el certificado no es para el nombre «%1»").arg(host);
                break;
            case QSslError::UnableToGetLocalIssuerCertificate:
            case QSslError::UnableToGetIssuerCertificate:
            case QSslError::UnableToVerifyFirstCertificate:
                reason = QStringLiteral("el certificado lo emitió una autoridad no reconocida");
                break;
            case QSslError::CertificateRevoked:
                reason = QStringLiteral("el certificado del servidor fue revocado");
                break;
            default:
                qInfo().noquote() << "Prueba de conexión:" << e.errorString();
                reason = QStringLiteral("el certificado del servidor no es de confianza");
                break;
        }
        if (!reasons.contains(reason)) reasons << reason;
    }
    if (reasons.isEmpty()) return QStringLiteral("Falló la conexión segura (TLS) con el servidor");
    return QStringLiteral("Conexión segura (TLS) rechazada: ") + reasons.join(QStringLiteral("; "));
}

void ServerProbe::finish(Outcome outcome) {
    emit finished(outcome);
}
