#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <memory>

class Scheduler;
class SchedulerTimer;
class QNetworkReply;

// "Probar conexión": asks a server for its session (GET <address>/api/session) without a
// cookie. Any HTTP answer (200, 401, 404 ...) means the server was reached. A refused
// connection, an unknown host, a TLS error or no answer within 10 s (timed on the Scheduler)
// is a failure with its reason in Spanish. TLS errors are never ignored: a certificate the
// system does not trust ends the probe.
//
// One probe at a time: start() ends the one running. Destroying the probe ends it silently.
class ServerProbe : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool reached = false;
        int status = 0;   // the HTTP status when reached
        QString message;  // what the user reads, in Spanish
    };

    static constexpr int kLimitMs = 10'000;

    explicit ServerProbe(Scheduler& scheduler, QObject* parent = nullptr);
    ~ServerProbe() override;

    // `address` is an accepted ServerAddress (scheme, host, optional port and path).
    void start(const QString& address);
    void cancel();
    bool isRunning() const { return !reply_.isNull(); }

    // The Spanish reason of a TLS failure, from the errors the handshake reported.
    static QString describeTlsErrors(const QList<QSslError>& errors, const QString& host);

signals:
    void finished(const ServerProbe::Outcome& outcome);

private:
    void replyFinished();
    void timedOut();
    void finish(Outcome outcome);

    Scheduler& scheduler_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<SchedulerTimer> limit_;
    QList<QSslError> tlsErrors_;
    QString host_;
    bool timedOut_ = false;
};
