#include "core/services/keep_alive_client.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

namespace {

bool direct(const QList<QNetworkProxy>& proxies) {
    return std::all_of(proxies.begin(), proxies.end(), [](const QNetworkProxy& p) {
        return p.type() == QNetworkProxy::NoProxy || p.type() == QNetworkProxy::DefaultProxy;
    });
}

int defaultPort(const QUrl& url) {
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

}  // namespace

KeepAliveClient::KeepAliveClient(const QUrl& origin, QObject* parent)
    : QObject(parent), origin_(origin) {
    host_ = origin.host(QUrl::FullyEncoded).toUtf8();
    if (host_.contains(':')) host_ = '[' + host_ + ']';  // an IPv6 literal
    if (origin.port() >= 0 && origin.port() != defaultPort(origin))
        host_ += ':' + QByteArray::number(origin.port());
}

KeepAliveClient::~KeepAliveClient() {
    while (!connections_.empty()) drop(connections_.back().get());
    // Whoever still waits hears that the client went (its owner keeps it while requests run,
    // so this is only ever an owner going down with the process).
    auto waiting = std::move(queue_);
    for (const auto& exchange : waiting) {
        exchange->response.statusText = QStringLiteral("Operation canceled");
        complete(exchange);
    }
}

bool KeepAliveClient::serves(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    if (scheme == QLatin1String("https") && !QSslSocket::supportsSsl()) return false;
    if (url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QNetworkProxyQuery query(url);
    if (!direct(QNetworkProxyFactory::proxyForQuery(query))) return false;
    if (QNetworkProxyFactory::usesSystemConfiguration() &&
        !direct(QNetworkProxyFactory::systemProxyForQuery(query)))
        return false;
    return true;
}

std::shared_ptr<KeepAliveClient::Exchange> KeepAliveClient::get(
    const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& fields) {
    auto exchange = std::make_shared<Exchange>();
    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty()) target = "/";
    QByteArray& head = exchange->head;
    head.reserve(256);
    head += "GET " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
    for (const auto& [name, value] : fields) {
        // A field is one line: a value that would break the request's framing is not sent.
        if (name.contains('\n') || name.contains('\r') || value.contains('\n') ||
            value.contains('\r'))
            continue;
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: keep-alive\r\n\r\n";
    queue_.push_back(exchange);
    dispatch();
    return exchange;
}

void KeepAliveClient::abort(const std::shared_ptr<Exchange>& exchange, const QString& why) {
    if (!exchange || exchange->done) return;
    if (const auto queued = std::find(queue_.begin(), queue_.end(), exchange);
        queued != queue_.end()) {
        queue_.erase(queued);
    } else {
        for (const auto& connection : connections_) {
            if (connection->current != exchange) continue;
            connection->current.reset();
            drop(connection.get());
            break;
        }
    }
    exchange->response = {};
    exchange->response.statusText = why;
    dispatch();
    complete(exchange);
}

void KeepAliveClient::dispatch() {
    while (!queue_.empty()) {
        Connection* idle = nullptr;
        for (const auto& connection : connections_) {
            if (!connection->current) {
                idle = connection.get();
                break;
            }
        }
        if (!idle) {
            if (int(connections_.size()) >= kConnections) return;
            idle = open();
        }
        idle->current = std::move(queue_.front());
        queue_.pop_front();
        // Written at once, or kept by the socket until it has connected.
        idle->socket->write(idle->current->head);
    }
}

KeepAliveClient::Connection* KeepAliveClient::open() {
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    const quint16 port = quint16(origin_.port(defaultPort(origin_)));
    const bool tls = origin_.scheme() == QLatin1String("https");
    QAbstractSocket* socket = tls ? new QSslSocket : new QTcpSocket;
    c->socket = socket;
    socket->setProxy(QNetworkProxy::NoProxy);  // serves() found none in between
    connect(socket, &QIODevice::readyRead, this, [this, c] { received(c); });
    connect(socket, &QAbstractSocket::disconnected, this,
            [this, c] { ended(c, QStringLiteral("Connection closed")); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, c] { ended(c, c->socket->errorString()); });
    connections_.push_back(std::move(connection));
    ++opened_;
    if (tls) {
        // The peer is verified as the network stack does; its errors end the connection.
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(origin_.host(), port);
    } else {
        socket->connectToHost(origin_.host(), port);
    }
    return c;
}

void KeepAliveClient::received(Connection* c) {
    c->buffer += c->socket->readAll();
    if (!c->current) {
        // Nothing was asked on this connection: the server is out of step with it.
        drop(c);
        return;
    }
    if (c->current->touched) c->current->touched();
    switch (c->parser.parse(c->buffer)) {
        case HttpResponseParser::State::Incomplete:
            return;
        case HttpResponseParser::State::Complete:
            answered(c);
            return;
        case HttpResponseParser::State::Failed: {
            auto exchange = std::move(c->current);
            exchange->unsupported = true;
            drop(c);
            dispatch();
            complete(exchange);
            return;
        }
    }
}

void KeepAliveClient::ended(Connection* c, const QString& why) {
    auto exchange = std::move(c->current);
    if (!exchange) {
        drop(c);  // an idle connection the server closed
        dispatch();
        return;
    }
    // A kept connection the server closed just as the request went: once more, on a new one.
    if (!c->parser.started() && c->served > 0 && !exchange->retried) {
        exchange->retried = true;
        drop(c);
        queue_.push_front(std::move(exchange));
        dispatch();
        return;
    }
    if (c->parser.started()) {
        c->buffer += c->socket->readAll();
        c->parser.parse(c->buffer);
        if (c->parser.finish() == HttpResponseParser::State::Complete) {
            c->current = std::move(exchange);
            answered(c);
            return;
        }
    }
    exchange->response = {};
    exchange->response.statusText = why;
    drop(c);
    dispatch();
    complete(exchange);
}

void KeepAliveClient::answered(Connection* c) {
    auto exchange = std::move(c->current);
    const HttpResponseParser& parser = c->parser;
    const int status = parser.status();
    if (status >= 300 && status < 400 && !parser.header("Location").isEmpty()) {
        // Redirects are followed by the network stack, under its policy.
        exchange->unsupported = true;
    } else if (const QByteArray coding = parser.header("Content-Encoding");
               !coding.isEmpty() && coding.trimmed().compare("identity", Qt::CaseInsensitive)) {
        exchange->unsupported = true;  // nothing was asked for, but something came
    } else {
        ApiResponse& response = exchange->response;
        response.statusCode = status;
        response.statusText = QString::fromLatin1(parser.reason());
        for (const auto& [name, value] : parser.headers()) {
            const QString key = QString::fromLatin1(name).toLower();
            auto it = response.headers.find(key);
            if (it == response.headers.end())
                response.headers.insert(key, QString::fromLatin1(value));
            else
                *it += u',' + QString::fromLatin1(value);
        }
        response.bodyBytes = parser.body();
    }
    ++c->served;
    if (parser.keepAlive() && !exchange->unsupported) {
        c->parser.reset();
    } else {
        drop(c);
    }
    dispatch();
    complete(exchange);
}

void KeepAliveClient::drop(Connection* c) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [c](const auto& owned) { return owned.get() == c; });
    if (it == connections_.end()) return;
    std::unique_ptr<Connection> gone = std::move(*it);
    connections_.erase(it);
    QAbstractSocket* socket = gone->socket;
    // The socket may be the one whose signal is running: it goes once that is over.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (auto exchange = std::move(gone->current)) {
        exchange->response = {};
        exchange->response.statusText = QStringLiteral("Connection closed");
        complete(exchange);
    }
}

void KeepAliveClient::complete(const std::shared_ptr<Exchange>& exchange) {
    if (exchange->done) return;
    exchange->done = true;
    exchange->touched = nullptr;
    if (const auto waiter = std::exchange(exchange->waiter, {})) waiter.resume();
}
