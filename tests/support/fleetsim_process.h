#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

// Runs the local tracking server (tools/fleetsim) on a free loopback port for one test.
// Every account gets a random password, so no password is written in a test. The process
// is killed when the object goes away.
//
//   FleetsimProcess server({"--devices", "30"}, 2);
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   server.baseUrl();   // http://127.0.0.1:PORT
class FleetsimProcess {
public:
    struct Account {
        QString email;
        QString password;
    };

    explicit FleetsimProcess(QStringList arguments = {}, int accountCount = 1);
    ~FleetsimProcess();
    FleetsimProcess(const FleetsimProcess&) = delete;
    FleetsimProcess& operator=(const FleetsimProcess&) = delete;

    // Starts the server and waits for the line that names its port.
    bool start(int timeoutMs = 20000);
    void stop();
    bool isRunning() const;

    QUrl baseUrl() const { return m_baseUrl; }
    // The live channel: ws://127.0.0.1:PORT/api/socket
    QUrl socketUrl() const;
    const QList<Account>& accounts() const { return m_accounts; }
    const Account& account(int index = 0) const { return m_accounts.at(index); }
    QString errorString() const { return m_error; }
    // Everything the server wrote to its error output so far.
    QString errorOutput();

    static QString programPath();

private:
    QStringList m_arguments;
    QList<Account> m_accounts;
    QProcess m_process;
    QUrl m_baseUrl;
    QString m_error;
    QByteArray m_errorOutput;
};
