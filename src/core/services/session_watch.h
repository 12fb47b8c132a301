#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// Where refusals of the session meet: the HTTP client reports every reply 401, and the live
// channel every opening refused with 401, with the cookie the request carried. The session
// controller decides whether that ends the session it holds (a request sent with an older
// cookie does not). While it asks the user to sign in again the session is `lost`; once the
// user has, `resumed` tells the screens whose loads the lost session refused. Process-wide.
class SessionWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void refused(const QString& path, const QByteArray& cookie) { emit unauthorized(path, cookie); }

    // The session controller: the user is asked to sign in again.
    void markLost() { lost_ = true; }
    // The session controller: signed in again; the loads that waited for it run, each once.
    void markResumed() {
        if (!lost_) return;
        lost_ = false;
        for (auto& [context, again] : std::exchange(waiting_, {}))
            if (context) again();
        emit resumed();
    }
    // The session controller: signed out instead; nothing waits any longer.
    void clear() {
        lost_ = false;
        waiting_.clear();
    }
    bool lost() const { return lost_; }

    // For a load that just failed: while the session is lost the failure is the lost
    // session's (the dialog says so); `again` then runs once when it is resumed, only if
    // `context` still lives (a controller's scope: gone once it closed), and this returns
    // true. Otherwise false, and nothing is kept.
    bool retryWhenResumed(QObject* context, std::function<void()> again) {
        if (!lost_ || !context) return false;
        waiting_.emplace_back(context, std::move(again));
        return true;
    }

signals:
    void unauthorized(const QString& path, const QByteArray& cookie);
    void resumed();

private:
    bool lost_ = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};
