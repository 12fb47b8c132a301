/*
 * Collects socket messages into a list from construction on, while the waiting methods run an
 * event loop until their condition or time limit. waitFor() walks that list with a cursor kept
 * between calls, so messages that arrived earlier still count.
 */
#include "live_socket_probe.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTimer>

LiveSocketProbe::LiveSocketProbe(QUrl url, QByteArray cookie, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_cookie(std::move(cookie)) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { m_messages.append(message); });
}

bool LiveSocketProbe::open(int timeoutMs) {
    QNetworkRequest request(m_url);
    if (!m_cookie.isEmpty()) {
        request.setRawHeader("Cookie", m_cookie);
    }
    // Whichever comes first: connected, refused or failed, or the time limit.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop,
            &QEventLoop::quit);
    m_socket.open(request);
    limit.start(timeoutMs);
    loop.exec();
    disconnect(&m_socket, nullptr, &loop, nullptr);
    // Any of the four signals ends the loop, so the socket's state, not the signal, decides the
    // result.
    return isConnected();
}

bool LiveSocketProbe::waitClosed(int timeoutMs) {
    // A socket already closed sends no further signal, and waiting for one would use up the whole
    // limit.
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        return true;
    }
    QSignalSpy disconnected(&m_socket, &QWebSocket::disconnected);
    return disconnected.wait(timeoutMs) || m_socket.state() == QAbstractSocket::UnconnectedState;
}

QString LiveSocketProbe::waitFor(const std::function<bool(const QString&)>& predicate,
                                 int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Connected after the constructor's handler, so a message is already in m_messages when this
    // spy wakes.
    QSignalSpy received(&m_socket, &QWebSocket::textMessageReceived);
    while (true) {
        // The cursor moves past each message tested: a match at index 2 leaves it at 3, where the
        // next call begins.
        while (m_checked < m_messages.size()) {
            const QString& message = m_messages.at(m_checked++);
            if (predicate(message)) {
                return message;
            }
        }
        if (deadline.hasExpired() ||
            !received.wait(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // Even after a time-out, messages that came in meanwhile get one more pass before the
            // empty result.
            if (m_checked == m_messages.size()) {
                return {};
            }
        }
    }
}
