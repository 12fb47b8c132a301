#include "app/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "velmo.instance")

const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kWaitMs = 1000;
// How long a later start waits for the lock's holder to listen (it may be starting too).
constexpr int kAnswerWaitMs = 5000;
constexpr int kAnswerRetryMs = 50;
// Room for the path in a local socket address (sun_path holds 108 bytes on Linux).
constexpr int kMaxSocketPath = 100;

// A directory of this user that nobody else may enter; `why` says what is wrong otherwise.
bool isPrivateDirectory(const QString& dir, QString* why) {
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0) {
        *why = dir + QStringLiteral(" does not exist");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = dir + QStringLiteral(" is not a directory");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *why = dir + QStringLiteral(" belongs to another user");
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *why = dir + QStringLiteral(" may be entered by other users");
        return false;
    }
    return true;
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
    if (server_.isListening()) server_.close();
    if (lock_) lock_->unlock();
}

QString SingleInstance::defaultSocketPath(QString* whyNot) {
    QStringList reasons;
    const QString name = QStringLiteral("velmo.sock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString why;
    if (runtime.isEmpty()) {
        reasons << QStringLiteral("XDG_RUNTIME_DIR is not set");
    } else if (!QDir::isAbsolutePath(runtime)) {
        reasons << QStringLiteral("XDG_RUNTIME_DIR is not an absolute path");
    } else if (!isPrivateDirectory(runtime, &why)) {
        reasons << why;
    } else if (const QString path = QDir(runtime).filePath(name); path.size() > kMaxSocketPath) {
        reasons << path + QStringLiteral(" is too long for a socket");
    } else {
        return path;
    }

    // The per-user cache directory, made private when Velmo makes it.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache)) {
        const QString dir = QDir(cache).filePath(QStringLiteral("velmo"));
        if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
            QFile::setPermissions(
                dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = QDir(dir).filePath(name);
        if (!isPrivateDirectory(dir, &why))
            reasons << why;
        else if (path.size() > kMaxSocketPath)
            reasons << path + QStringLiteral(" is too long for a socket");
        else
            return path;
    } else {
        reasons << QStringLiteral("no cache directory");
    }
    if (whyNot) *whyNot = reasons.join(QStringLiteral("; "));
    return {};
}

bool SingleInstance::claim() {
    if (path_.isEmpty()) {
        qCWarning(lcInstance).noquote()
            << "no private directory for the single-instance socket; running without the "
               "check, so a second start opens a second window";
        return true;
    }
    lock_ = std::make_unique<QLockFile>(path_ + QStringLiteral(".lock"));
    // Held for the whole run: only a holder that is no longer running makes it stale.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        // Whoever holds the lock owns the path: a socket file there was left by a process
        // that ended without closing it, and nobody can be listening on it.
        QLocalServer::removeServer(path_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(path_)) {
            qCWarning(lcInstance).noquote()
                << "cannot listen on" << path_ << "(" << server_.errorString()
                << "); a second start will open a second window";
        }
        return true;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        qCWarning(lcInstance).noquote()
            << "cannot take the lock file" << lock_->fileName()
            << "; running without the check, so a second start opens a second window";
        lock_.reset();
        return true;
    }
    lock_.reset();
    // A running Velmo holds the lock; it may still be on its way to listening.
    QDeadlineTimer deadline(kAnswerWaitMs);
    do {
        if (askRunningInstance()) return false;
        QThread::msleep(kAnswerRetryMs);
    } while (!deadline.hasExpired());
    qCWarning(lcInstance).noquote() << "the Velmo that holds" << path_ + QStringLiteral(".lock")
                                    << "does not answer; starting anyway";
    return true;
}

bool SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    // What was written stays readable for the running instance after this end closes.
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::acceptActivations() {
    accepting_ = true;
    if (std::exchange(pending_, false)) emit activationRequested();
}

void SingleInstance::activate() {
    if (accepting_)
        emit activationRequested();
    else
        pending_ = true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard) return;
            // Only the one request is understood; anything else (or more than a line) is
            // dropped with the connection.
            if (guard->bytesAvailable() < kActivate.size() && !guard->canReadLine()) return;
            const QByteArray line = guard->read(kActivate.size());
            guard->disconnectFromServer();
            if (line == kActivate) activate();
        });
    }
}
