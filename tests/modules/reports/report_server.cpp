/*
 * Answers report requests over loopback HTTP with bodies and statuses chosen by the test. Each
 * request is recorded first and then either answered at once or parked until release picks it,
 * which lets a test control the order of replies.
 */
#include "report_server.h"

#include <QHttpServerRequest>

ReportServer::ReportServer() {
    server_.setMissingHandler([this](const QHttpServerRequest& request,
                                     QHttpServerResponder&& responder) {
        const QString path = request.url().path();
        seen << Seen{path, request.url().query(QUrl::FullyEncoded)};
        if (hold) {
            // The responder is moved to the heap because the handler's own reference ends with the
            // call.
            held_.push_back({path, std::make_unique<QHttpServerResponder>(std::move(responder))});
            return;
        }
        answer(path, responder);
    });
    port_ = server_.listen(QHostAddress::LocalHost, 0);
}

QString ReportServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void ReportServer::answer(const QString& path, QHttpServerResponder& responder) {
    const QByteArray body = bodies.value(path, "[]");
    responder.writeStatusLine(QHttpServerResponder::StatusCode(statuses.value(path, 200)));
    responder.writeHeader("Content-Type", "application/json");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}

void ReportServer::release(const QString& path) {
    std::vector<Held> later;
    std::vector<Held> now;
    // Splits the held requests without changing their order. The remaining ones are stored back
    // before any answer is written.
    for (auto& h : held_) (path.isEmpty() || h.path == path ? now : later).push_back(std::move(h));
    held_ = std::move(later);
    for (auto& h : now) answer(h.path, *h.responder);
}

QByteArray ReportServer::position(qint64 id, const QString& fixTime, double latitude,
                                  double longitude, double course) {
    // %2 occurs three times and a single arg call fills them all. The fixed number of decimals
    // keeps coordinates out of exponent form.
    return QStringLiteral(
               R"({"id":%1,"attributes":{},"deviceId":1,"protocol":"osmand",)"
               R"("serverTime":"%2","deviceTime":"%2","fixTime":"%2","outdated":false,)"
               R"("valid":true,"latitude":%3,"longitude":%4,"altitude":10.0,"speed":20.0,)"
               R"("course":%5,"address":null,"accuracy":0.0,"network":null})")
        .arg(id)
        .arg(fixTime)
        .arg(latitude, 0, 'f', 6)
        .arg(longitude, 0, 'f', 6)
        .arg(course, 0, 'f', 1)
        .toUtf8();
}
