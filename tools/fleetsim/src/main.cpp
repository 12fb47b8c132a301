/*
 * Starts the simulator: it reads the settings, opens the server and then runs Qt's event loop
 * until the application quits. Exit code 2 means unusable settings and 1 a server that could not
 * listen.
 */
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "fleetsim_server.h"
#include "settings.h"

namespace {
QtMessageHandler defaultHandler = nullptr;

// A refused WebSocket upgrade leaves Qt's HTTP server peeking at the closed connection once;
// that warning says nothing about fleetsim and is dropped.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("QIODevice::peek"))) {
        return;
    }
    defaultHandler(type, context, message);
}
}  // namespace

int main(int argc, char* argv[]) {
    // The handler being replaced is kept, as filterMessages passes everything it does not drop on
    // to it.
    defaultHandler = qInstallMessageHandler(filterMessages);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fleetsim"));

    QString error;
    bool help = false;
    const auto settings = Settings::parse(
        app.arguments().mid(1),
        QDir(QCoreApplication::applicationDirPath()).filePath("fleetsim.conf"), error, help);
    // Missing settings mean either a request for help or a mistake, with the text in error both
    // times. Help goes to stdout with code 0.
    if (!settings) {
        std::fprintf(help ? stdout : stderr, "%s%s\n", help ? "" : "fleetsim: ", qPrintable(error));
        return help ? 0 : 2;
    }

    FleetsimServer server(*settings);
    const quint16 port = server.listen(error);
    if (port == 0) {
        std::fprintf(stderr, "fleetsim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("fleetsim listening on http://%s:%u\n", qPrintable(settings->host),
                static_cast<unsigned>(port));
    // Piped output is buffered, so without this a program waiting for the address line might not
    // see it while exec() runs.
    std::fflush(stdout);
    std::fprintf(stderr, "fleetsim: %d devices, seed %llu, %zu account(s), %d history days%s\n",
                 settings->devices, static_cast<unsigned long long>(settings->seed),
                 settings->accounts.size(), settings->historyDays,
                 settings->configPath.isEmpty()
                     ? ""
                     : qPrintable(QStringLiteral(", config ") + settings->configPath));
    return app.exec();
}
