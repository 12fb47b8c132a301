#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QWebSocket>
#include <cstdint>

// Signs in to a tracking server, opens a number of live connections and counts what they
// receive once all are open: messages, positions and bytes.
class LoadClient : public QObject {
    Q_OBJECT

public:
    struct Options {
        QUrl baseUrl;
        QString email;
        QString password;
        int sockets = 1;
        int seconds = 30;
        // Decode every message as JSON (costs client CPU); otherwise count "protocol" keys.
        bool parse = false;
    };

    explicit LoadClient(Options options, QObject* parent = nullptr);
    void start();

signals:
    void finished(int exitCode);

private:
    void openSockets(const QByteArray& cookie);
    void report();

    Options m_options;
    QNetworkAccessManager m_network;
    QList<QWebSocket*> m_sockets;
    int m_connected = 0;
    bool m_measuring = false;
    bool m_done = false;
    QElapsedTimer m_clock;
    std::uint64_t m_messages = 0;
    std::uint64_t m_positions = 0;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_parseErrors = 0;
    std::int64_t m_lastSecondMs = 0;
    std::uint64_t m_positionsAtLastSecond = 0;
    QList<double> m_perSecond;
};
