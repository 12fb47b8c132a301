#include "core/services/server_refusal.h"

#include <QDebug>

#include "core/services/api_response.h"

namespace {
QString firstLine(const ApiResponse& response) {
    const QString text = response.bodyText.trimmed();
    return text.section(u'\n', 0, 0).trimmed().left(200);
}
}  // namespace

ServerRefusal::ServerRefusal(const ApiResponse& response, const QString& path)
    : AppException(textFor(firstLine(response))), cause_(firstLine(response)) {
    qWarning().noquote() << QStringLiteral("El servidor rechazó %1 (HTTP %2): %3")
                                .arg(path)
                                .arg(response.statusCode.value_or(0))
                                .arg(cause_);
}

QString ServerRefusal::textFor(const QString& cause) {
    const auto is = [&cause](const char* text) {
        return cause.startsWith(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (is("Write access denied"))
        return QStringLiteral("el servidor no permite hacer cambios con tu cuenta");
    if (is("Operation restricted"))
        return QStringLiteral("tu cuenta tiene restringida esta operación");
    if (is("Manager access required"))
        return QStringLiteral("hace falta una cuenta de gerente para esto");
    if (is("Administrator access required") || is("Admin access required"))
        return QStringLiteral("hace falta una cuenta de administrador para esto");
    if (is("Account is disabled")) return QStringLiteral("la cuenta está desactivada");
    if (is("Account has expired")) return QStringLiteral("la cuenta expiró");
    if (is("Reports are disabled")) return QStringLiteral("los reportes están desactivados");
    if (is("Device limit reached"))
        return QStringLiteral("la cuenta llegó a su límite de dispositivos");
    if (is("Device access denied"))
        return QStringLiteral("tu cuenta no tiene acceso a ese dispositivo");
    if (cause.endsWith(QLatin1String(" access denied"), Qt::CaseInsensitive))
        return QStringLiteral("tu cuenta no tiene acceso a ese registro");
    if (is("Unrecognized field"))
        return QStringLiteral("el servidor no acepta uno de los datos enviados");
    return QStringLiteral("el servidor rechazó la operación");
}

QString ServerRefusal::describe(const QString& prefix, const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const ServerRefusal*>(&error))
        return prefix + QStringLiteral(": ") + refusal->message();
    return prefix;
}
