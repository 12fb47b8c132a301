/*
 * Measures how fast a server pushes positions over WebSockets. A form POST signs in, and the
 * cookie from its reply goes with every socket's handshake. Messages are counted from the moment
 * the last socket connects until a timer calls report(), which prints the figures, aborts the
 * sockets and emits finished(0). Failures before that window emit finished(1) instead. All
 * handlers run on the client's own event loop, so the counters they share need no lock.
 */
#include "load_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <cstdio>

LoadClient::LoadClient(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {}

void LoadClient::start() {
    QNetworkRequest request(QUrl(m_options.baseUrl.toString() + "/api/session"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // Percent-encoding keeps characters such as & and + in a password from breaking the form:
    // "a&b" is sent as "a%26b".
    const QByteArray form = "email=" + QUrl::toPercentEncoding(m_options.email) +
                            "&password=" + QUrl::toPercentEncoding(m_options.password);
    QNetworkReply* reply = m_network.post(request, form);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The reply is still emitting its signal here, so it may only be deleted once control is
        // back in the event loop.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray cookie = reply->rawHeader("Set-Cookie");
        // Without any HTTP answer the status attribute is empty and reads as 0, so a refused
        // connection ends here as well as a rejected sign-in.
        if (status != 200 || cookie.isEmpty()) {
            std::fprintf(stderr, "sign-in failed: status %d %s\n", status,
                         qPrintable(reply->errorString()));
            emit finished(1);
            return;
        }
        openSockets(cookie);
    });
}

void LoadClient::openSockets(const QByteArray& cookie) {
    QUrl url = m_options.baseUrl;
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/api/socket"));
    for (int i = 0; i < m_options.sockets; ++i) {
        auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        m_sockets.append(socket);
        connect(socket, &QWebSocket::connected, this, [this] {
            // The equality holds once, for the last socket to open: with 3 sockets, the third
            // connection starts the clock and the timer.
            if (++m_connected == m_options.sockets) {
                // Measure from here: every connection is open.
                m_measuring = true;
                m_clock.start();
                QTimer::singleShot(m_options.seconds * 1000, this, &LoadClient::report);
            }
        });
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) {
                    // The first message of a connection is the snapshot of current positions, not
                    // part of the stream.
                    if (!socket->property("snapshotSeen").toBool()) {
                        // The flag sits on the socket, so each connection skips its own snapshot.
                        // It is set before the m_measuring check, so a snapshot that arrives early
                        // is used up and the next message counts as stream.
                        socket->setProperty("snapshotSeen", true);
                        return;
                    }
                    if (!m_measuring) {
                        return;
                    }
                    ++m_messages;
                    m_bytes += static_cast<std::uint64_t>(text.size());
                    if (m_options.parse) {
                        QJsonParseError error;
                        const auto document = QJsonDocument::fromJson(text.toUtf8(), &error);
                        if (error.error != QJsonParseError::NoError) {
                            ++m_parseErrors;
                        }
                        // A message that fails to parse gives a null document, whose object and
                        // array are empty, so it adds 0 positions but still counts as a message.
                        m_positions += static_cast<std::uint64_t>(
                            document.object().value(QStringLiteral("positions")).toArray().size());
                    } else {
                        // Counts keys without decoding, to keep client CPU low. The match includes
                        // the quotes and the colon, so it relies on no space between key and
                        // colon.
                        m_positions +=
                            static_cast<std::uint64_t>(text.count(QStringLiteral("\"protocol\":")));
                    }
                    const std::int64_t now = m_clock.elapsed();
                    // A bucket closes only when a message arrives, so it lasts 1000 ms or somewhat
                    // longer, and a silent stretch makes it longer still.
                    if (now - m_lastSecondMs >= 1000) {
                        // The first second still holds the connections' start.
                        if (m_lastSecondMs > 0) {
                            // Scales the bucket to a full second by its real length: 500 positions
                            // in 1250 ms are recorded as 400 per second. The sum covers all
                            // connections together.
                            m_perSecond.append(
                                static_cast<double>(m_positions - m_positionsAtLastSecond) *
                                1000.0 / static_cast<double>(now - m_lastSecondMs));
                        }
                        m_lastSecondMs = now;
                        m_positionsAtLastSecond = m_positions;
                    }
                });
        connect(socket, &QWebSocket::disconnected, this, [this] {
            // report() clears m_measuring before it aborts the sockets, so m_done is what keeps
            // those closings from being taken for a failed start.
            if (!m_measuring && !m_done) {
                std::fprintf(stderr, "a connection closed before the measurement\n");
                emit finished(1);
            }
        });
        QNetworkRequest request(url);
        request.setRawHeader("Cookie", cookie);
        socket->open(request);
    }
}

void LoadClient::report() {
    // Counting stops before anything is printed. The rates below divide by the elapsed time
    // actually measured, not the requested seconds, since the timer may fire late.
    m_measuring = false;
    m_done = true;
    const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
    auto sorted = m_perSecond;
    std::sort(sorted.begin(), sorted.end());
    // Only completed buckets are in the list, without the first one, so a very short run can leave
    // it empty and print 0. For an even count the median is the upper middle value: index 2 of 4.
    const double slowest = sorted.isEmpty() ? 0 : sorted.front();
    const double median = sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
    std::printf("connections            %d\n", m_options.sockets);
    std::printf("measured seconds       %.1f\n", seconds);
    std::printf("messages received      %llu (%.1f/s)\n",
                static_cast<unsigned long long>(m_messages),
                static_cast<double>(m_messages) / seconds);
    std::printf("positions received     %llu\n", static_cast<unsigned long long>(m_positions));
    std::printf("positions per second   %.0f total, %.0f per connection\n",
                static_cast<double>(m_positions) / seconds,
                static_cast<double>(m_positions) / seconds / m_options.sockets);
    std::printf("slowest/median second  %.0f / %.0f positions (all connections)\n", slowest,
                median);
    std::printf("megabytes per second   %.2f\n", static_cast<double>(m_bytes) / seconds / 1e6);
    if (m_options.parse) {
        std::printf("unparsable messages    %llu\n",
                    static_cast<unsigned long long>(m_parseErrors));
    }
    std::fflush(stdout);
    for (QWebSocket* socket : m_sockets) {
        socket->abort();
    }
    emit finished(0);
}
