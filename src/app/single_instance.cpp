#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "velmo.instance")

const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kWaitMs = 1000;

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
    if (server_.isListening()) server_.close();
}

QString SingleInstance::defaultSocketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("velmo.sock"));
}

bool SingleInstance::claim() {
    if (askRunningInstance()) return false;
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path_)) {
        if (server_.serverError() == QAbstractSocket::AddressInUseError) {
            // A socket file left by a process that ended without closing it: nobody answered
            // on it above, so it is replaced.
            QLocalServer::removeServer(path_);
            if (server_.listen(path_)) return true;
        }
        qCWarning(lcInstance).noquote()
            << "cannot listen on" << path_ << "(" << server_.errorString()
            << "); a second start will open a second window";
    }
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
            if (line == kActivate) emit activationRequested();
        });
    }
}
