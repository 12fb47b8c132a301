#include "core/services/connection_failure.h"

#include <QDebug>
#include <QStringList>

QString ConnectionFailure::text(QNetworkReply::NetworkError error,
                                const QList<QSslError>& tlsErrors, const QString& host,
                                bool timedOut, int limitSeconds) {
    if (timedOut) return QStringLiteral("El servidor no respondió en %1 s").arg(limitSeconds);
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("Conexión rechazada: nadie atiende en %1 en ese puerto")
                .arg(host);
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("No se encontró el servidor «%1»").arg(host);
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            return QStringLiteral("La conexión con el servidor se canceló");
        case QNetworkReply::SslHandshakeFailedError:
            return tlsText(tlsErrors, host);
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral(
                "El servidor cerró la conexión sin responder (¿http en lugar de https, o al "
                "revés?)");
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::UnknownNetworkError:
            return QStringLiteral("No hay red para llegar al servidor");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return QStringLiteral("El proxy de la red no dejó llegar al servidor");
        default:
            return !tlsErrors.isEmpty() ? tlsText(tlsErrors, host)
                                        : QStringLiteral("No se pudo conectar con el servidor");
    }
}

QString ConnectionFailure::tlsText(const QList<QSslError>& errors, const QString& host) {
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
                qInfo().noquote() << "Conexión segura:" << e.errorString();
                reason = QStringLiteral("el certificado del servidor no es de confianza");
                break;
        }
        if (!reasons.contains(reason)) reasons << reason;
    }
    if (reasons.isEmpty()) return QStringLiteral("Falló la conexión segura (TLS) con el servidor");
    return QStringLiteral("Conexión segura (TLS) rechazada: ") + reasons.join(QStringLiteral("; "));
}
