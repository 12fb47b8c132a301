#include "data/errors/error_cause.h"

#include <QDebug>

#include "data/errors/app_exception.h"
#include "data/errors/json_read_error.h"

QString errorCause(const std::exception& error) {
    if (dynamic_cast<const JsonReadError*>(&error)) {
        qWarning().noquote() << "Respuesta ilegible:" << QString::fromUtf8(error.what());
        return QStringLiteral("la respuesta del servidor no se pudo leer");
    }
    if (const auto* own = dynamic_cast<const AppException*>(&error)) {
        if (!own->detail().isEmpty())
            qWarning().noquote() << own->message() + QStringLiteral(": ") + own->detail();
        return own->message();
    }
    qWarning().noquote() << "Error inesperado:" << QString::fromUtf8(error.what());
    return QStringLiteral("se produjo un error inesperado");
}

QString errorCause(QFileDevice::FileError error, const QString& libraryText) {
    if (!libraryText.isEmpty()) qWarning().noquote() << "Error de archivo:" << libraryText;
    switch (error) {
        case QFileDevice::PermissionsError:
            return QStringLiteral("no tienes permiso para escribir ahí");
        case QFileDevice::ResourceError:
            return QStringLiteral("no queda espacio en el disco");
        case QFileDevice::OpenError:
            return QStringLiteral("el archivo no se pudo abrir");
        case QFileDevice::ReadError:
            return QStringLiteral("el archivo no se pudo leer");
        case QFileDevice::WriteError:
            return QStringLiteral("el archivo no se pudo escribir");
        case QFileDevice::RenameError:
            return QStringLiteral("el archivo no se pudo reemplazar");
        default:
            return QStringLiteral("el archivo no se pudo guardar");
    }
}

QString errorText(const std::exception& error) {
    return QStringLiteral("Exception: ") + errorCause(error);
}
