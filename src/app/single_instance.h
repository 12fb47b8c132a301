#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One running program per user. The first process takes a lock file and then listens on a
// local socket, both in a directory only that user can enter; a later process finds the lock
// taken, asks the holder over the socket to come to the front and leaves. Whoever holds the
// lock owns the socket path, so a live socket is never removed: two starts at the same moment
// end as one instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` empty: no per-user place was found; claim() logs it and lets the program
    // run without the check. The lock file is `socketPath` + ".lock".
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // velmo.sock in $XDG_RUNTIME_DIR when that is a directory of this user that nobody else
    // may enter, else in $XDG_CACHE_HOME/velmo (made with mode 0700). Empty when neither can
    // be used; `whyNot` then says why. Never a name in the shared temporary directory, where
    // another user could answer for Velmo and stop every start.
    static QString defaultSocketPath(QString* whyNot = nullptr);

    // True when this process is the first one (it holds the lock and, normally, listens).
    // False when a running instance took the request to come to the front: the caller should
    // leave. When the check cannot be made (no directory, a lock that cannot be written, a
    // holder that never answers) the reason is logged and this process counts as first.
    bool claim();

    bool isListening() const { return server_.isListening(); }
    bool holdsLock() const { return lock_ && lock_->isLocked(); }

    // Requests to come to the front are held until this is called (the window may not exist
    // yet); one held request is emitted now, later ones as they come.
    void acceptActivations();

signals:
    // A later process asked this one to come to the front.
    void activationRequested();

private:
    bool askRunningInstance();
    void acceptConnections();
    void activate();

    QString path_;
    QLocalServer server_;
    std::unique_ptr<QLockFile> lock_;
    bool accepting_ = false;
    bool pending_ = false;
};
