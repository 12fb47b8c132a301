#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// A tracking server on 127.0.0.1 for the report requests: each path answers the body set for
// it (an empty array otherwise) with the status set for it (200 otherwise). Every request's
// path and raw query are recorded. While `hold` is on, answers wait until release().
class ReportServer {
public:
    struct Seen {
        QString path;
        QString query;  // as sent, still percent-encoded
    };

    ReportServer();
    QString base() const;

    QHash<QString, QByteArray> bodies;
    QHash<QString, int> statuses;
    QList<Seen> seen;
    bool hold = false;

    // Answers the held requests to `path` (all held requests when empty), in arrival order.
    void release(const QString& path = {});
    int heldCount() const { return int(held_.size()); }

    // One position of the route report: id, fix time (UTC text), coordinate and course
    // (degrees).
    static QByteArray position(qint64 id, const QString& fixTime, double latitude, double longitude,
                               double course = 0.0);

private:
    struct Held {
        QString path;
        std::unique_ptr<QHttpServerResponder> responder;
    };
    void answer(const QString& path, QHttpServerResponder& responder);

    QHttpServer server_;
    quint16 port_ = 0;
    std::vector<Held> held_;
};
