#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running program per user. The first process listens on a local socket in the user's
// runtime directory (a directory only that user can enter, and the socket is made for that
// user only); a later process finds it, asks it to come to the front and leaves.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/velmo.sock (Qt's runtime location when the variable is unset).
    static QString defaultSocketPath();

    // True when this process is the first one and now listens. False when a running instance
    // took the request to come to the front: the caller should leave. A socket that cannot be
    // created is logged and counts as first, so that the program still starts.
    bool claim();

    bool isListening() const { return server_.isListening(); }

signals:
    // A later process asked this one to come to the front.
    void activationRequested();

private:
    bool askRunningInstance();
    void acceptConnections();

    QString path_;
    QLocalServer server_;
};
