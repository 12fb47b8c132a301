#include "core/services/server_probe.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <chrono>

#include "base/scheduler.h"
#include "core/services/connection_failure.h"

ServerProbe::ServerProbe(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {
    // The probe's own manager: no cookie jar entry, no request step, no cache.
    network_.setCookieJar(nullptr);
    // A redirect is not followed: a 302 is itself an answer and is reported as HTTP 302.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ServerProbe::~ServerProbe() {
    cancel();
}

void ServerProbe::cancel() {
    limit_.reset();
    if (QNetworkReply* reply = reply_.data()) {
        // The reply is forgotten and disconnected before abort(), because abort() emits finished;
        // otherwise a cancelled probe would still report an outcome.
        reply_.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ServerProbe::start(const QString& address) {
    cancel();
    // What the last probe left behind must go, or its certificate errors or time-out could end up
    // in this probe's message.
    tlsErrors_.clear();
    timedOut_ = false;
    const QUrl url(address + QStringLiteral("/api/session"));
    host_ = url.host();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // Cookies are neither sent nor stored, so the probe carries no session and leaves none behind.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // An answer from a cache would say nothing about whether the server can be reached now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    // Only remembered for the message: the errors are not ignored, so the request fails.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { tlsErrors_ = errors; });
    connect(reply, &QNetworkReply::finished, this, &ServerProbe::replyFinished);
    limit_ = scheduler_.singleShot(std::chrono::milliseconds(kLimitMs), [this] { timedOut(); });
}

void ServerProbe::timedOut() {
    limit_.reset();
    // Set before abort(), which leads to replyFinished(), where this flag is read to tell a
    // time-out from another cancellation.
    timedOut_ = true;
    if (reply_) reply_->abort();  // finishes the reply, which reports the time-out
}

void ServerProbe::replyFinished() {
    QNetworkReply* reply = reply_.data();
    if (!reply) return;
    reply_.clear();
    limit_.reset();
    reply->deleteLater();

    Outcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        outcome.reached = true;
        outcome.status = status.toInt();
        outcome.message = QStringLiteral("Conexión correcta: el servidor respondió (HTTP %1)")
                              .arg(outcome.status);
        finish(outcome);
        return;
    }
    const bool cancelled = reply->error() == QNetworkReply::OperationCanceledError ||
                           reply->error() == QNetworkReply::TimeoutError;
    if (cancelled && !timedOut_) {
        outcome.message = QStringLiteral("La prueba se canceló");
    } else {
        outcome.message =
            ConnectionFailure::text(reply->error(), tlsErrors_, host_, timedOut_, kLimitMs / 1000);
    }
    // The network stack's own words, in English, are for the console.
    if (!outcome.reached) qInfo().noquote() << "Prueba de conexión:" << reply->errorString();
    finish(outcome);
}

QString ServerProbe::describeTlsErrors(const QList<QSslError>& errors, const QString& host) {
    return ConnectionFailure::tlsText(errors, host);
}

// Comes last in replyFinished(), when reply_ and limit_ are already cleared, so a receiver may
// call start() again from its slot.
void ServerProbe::finish(Outcome outcome) {
    emit finished(outcome);
}
