#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <functional>

// A WebSocket client for integration tests: opens the live channel with a Cookie header,
// keeps every text message it receives, and waits (on real I/O) for one that matches.
class LiveSocketProbe : public QObject {
    Q_OBJECT

public:
    LiveSocketProbe(QUrl url, QByteArray cookie, QObject* parent = nullptr);

    // Opens the connection; true once connected, false on refusal, error or time-out.
    bool open(int timeoutMs = 10000);
    // Waits for the connection to end.
    bool waitClosed(int timeoutMs = 10000);
    // Waits until a message not yet matched satisfies the predicate; returns it, or an empty
    // text on time-out. Messages are looked at once each, in arrival order.
    QString waitFor(const std::function<bool(const QString&)>& predicate, int timeoutMs = 10000);

    const QStringList& messages() const { return m_messages; }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QString errorString() const { return m_socket.errorString(); }
    QWebSocket& socket() { return m_socket; }

private:
    QUrl m_url;
    QByteArray m_cookie;
    QWebSocket m_socket;
    QStringList m_messages;
    int m_checked = 0;
};
