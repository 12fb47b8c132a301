#include "core/config/server_address.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Fills the second field with the reason and leaves the address empty; a success does the reverse.
ServerAddress::Result refuse(const QString& why) {
    return {QString(), why};
}

// A host name: labels of letters, digits and hyphens (not at either end of a label), joined
// by dots; or an IPv4 address.
bool isHostName(const QString& host) {
    // Allows 63 characters at most: one at each end and up to 61 between them. The optional group
    // lets a single character pass.
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.isEmpty() || host.size() > 253) return false;
    const QStringList labels = host.split(u'.');
    // split() keeps empty parts, so a..b and a name with a dot at its end fail here on an empty
    // label.
    for (const QString& l : labels) {
        if (!label.match(l).hasMatch()) return false;
    }
    return true;
}

}  // namespace

ServerAddress::Result ServerAddress::check(const QString& text) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return refuse(QStringLiteral("Escribe la dirección del servidor"));
    for (const QChar c : typed) {
        if (c.isSpace() || c.unicode() < 0x20)
            return refuse(QStringLiteral("La dirección no puede contener espacios"));
    }
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"  // scheme
                       "([^/?#]*)"                      // authority
                       "([^?#]*)"                       // path
                       "(\\?[^#]*)?(#.*)?$"));          // query, fragment
    const auto m = form.match(typed);
    if (!m.hasMatch())
        return refuse(
            QStringLiteral("La dirección debe empezar por http:// o https:// (por ejemplo "
                           "https://rastreo.ejemplo.com)"));
    const QString scheme = m.captured(1).toLower();
    if (scheme != u"http" && scheme != u"https")
        return refuse(QStringLiteral("Solo se admiten direcciones http:// o https://"));
    if (m.capturedLength(4) > 0 || m.capturedLength(5) > 0)
        return refuse(QStringLiteral("La dirección no puede llevar consulta (?) ni fragmento (#)"));

    const QString authority = m.captured(2);
    if (authority.contains(u'@'))
        return refuse(QStringLiteral("La dirección no puede llevar usuario ni contraseña"));
    QString host;
    QString portText;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return refuse(QStringLiteral("Falta el corchete de cierre de la dirección IPv6"));
        host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return refuse(
                    QStringLiteral("Después de la dirección IPv6 solo puede ir el puerto"));
            portText = after.mid(1);
            if (portText.isEmpty()) return refuse(QStringLiteral("Falta el número de puerto"));
        }
        QHostAddress address;
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return refuse(QStringLiteral("«%1» no es una dirección IPv6 válida").arg(host));
    } else {
        const qsizetype colon = authority.lastIndexOf(u':');
        host = colon >= 0 ? authority.left(colon) : authority;
        if (colon >= 0) {
            portText = authority.mid(colon + 1);
            if (portText.isEmpty()) return refuse(QStringLiteral("Falta el número de puerto"));
        }
        if (host.isEmpty()) return refuse(QStringLiteral("Falta el nombre del servidor"));
        if (!isHostName(host))
            return refuse(QStringLiteral("«%1» no es un nombre de servidor válido").arg(host));
    }
    if (!portText.isEmpty()) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const int port = digits.match(portText).hasMatch() ? portText.toInt() : -1;
        if (port < 1 || port > 65535)
            return refuse(QStringLiteral("El puerto debe ser un número entre 1 y 65535"));
    }

    QString path = m.captured(3);
    while (path.endsWith(u'/')) path.chop(1);
    const QUrl url(scheme + QStringLiteral("://") + authority + path, QUrl::StrictMode);
    if (!url.isValid()) return refuse(QStringLiteral("La dirección no es válida"));
    return {scheme + QStringLiteral("://") + authority.toLower() + path, QString()};
}
