#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Where refusals of the session meet: the HTTP client reports every reply 401, and the live
// channel every opening refused with 401, with the cookie the request carried. The session
// controller decides whether that ends the session it holds (a request sent with an older
// cookie does not). Process-wide; it holds nothing.
class SessionWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void refused(const QString& path, const QByteArray& cookie) { emit unauthorized(path, cookie); }

signals:
    void unauthorized(const QString& path, const QByteArray& cookie);
};
