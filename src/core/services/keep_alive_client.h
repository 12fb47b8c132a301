#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/api_response.h"
#include "core/services/http_response_parser.h"

class QAbstractSocket;

// GET requests over a few kept-alive HTTP/1.1 connections of its own, on the thread that uses
// it: the way for many small requests in a row (the fleet's last positions), each of which costs
// a few socket reads and writes here instead of the network stack's thread, objects and queued
// signals. One request at a time per connection (no pipelining, which many servers and proxies
// get wrong), at most kConnections connections, the others queued first come, first served.
//
// Only what it can do faithfully goes this way (serves()): plain http or https without a proxy.
// A response it does not read (another transfer coding, a redirect to follow, a malformed head)
// ends as `unsupported`: the caller sends the request again through the network stack. A kept
// connection that the server closed before answering is tried once more on a new one. TLS
// errors are never ignored.
class KeepAliveClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnections = 6;

    // One request's way through the client, shared with whoever waits for it.
    struct Exchange {
        QByteArray head;                // the request as sent
        std::function<void()> touched;  // each sign of life from the server
        ApiResponse response;           // no status when it failed: statusText says why
        bool done = false;
        bool unsupported = false;  // not this client's: send it the other way
        bool retried = false;
        std::coroutine_handle<> waiter;
    };

    explicit KeepAliveClient(const QUrl& origin, QObject* parent = nullptr);
    ~KeepAliveClient() override;

    // Whether requests to this URL can go this way.
    static bool serves(const QUrl& url);

    // Starts a GET of `url` (of this client's origin) with these header fields.
    std::shared_ptr<Exchange> get(const QUrl& url,
                                  const QList<QPair<QByteArray, QByteArray>>& fields);
    // Ends the exchange now with this failure, wherever it is; the connection it was on closes.
    void abort(const std::shared_ptr<Exchange>& exchange, const QString& why);

    // co_await client.finished(exchange): resumes once the exchange is done.
    static auto finished(std::shared_ptr<Exchange> exchange) {
        struct Awaiter {
            std::shared_ptr<Exchange> exchange;
            bool await_ready() const noexcept { return exchange->done; }
            void await_suspend(std::coroutine_handle<> handle) { exchange->waiter = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{std::move(exchange)};
    }

    int connectionCount() const { return static_cast<int>(connections_.size()); }
    // Connections opened so far (kept connections are reused, not opened again).
    int connectionsOpened() const { return opened_; }

private:
    struct Connection {
        QAbstractSocket* socket = nullptr;
        HttpResponseParser parser;
        QByteArray buffer;
        std::shared_ptr<Exchange> current;
        int served = 0;  // responses read on it
    };

    void dispatch();
    Connection* open();
    void received(Connection* connection);
    void ended(Connection* connection, const QString& why);
    void answered(Connection* connection);
    void drop(Connection* connection);
    // Marks the exchange done and resumes its waiter: the last thing a handler does, since
    // the waiter may start other requests, or let this client go.
    static void complete(const std::shared_ptr<Exchange>& exchange);

    QUrl origin_;
    QByteArray host_;  // the Host field
    std::vector<std::unique_ptr<Connection>> connections_;
    std::deque<std::shared_ptr<Exchange>> queue_;
    int opened_ = 0;
};
