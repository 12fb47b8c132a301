#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>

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
        // What else the configuration says of it: {"totpKey": ..., "readonly": true, ...}.
        nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    };

    explicit FleetsimProcess(QStringList arguments = {}, int accountCount = 1);
    ~FleetsimProcess();
    FleetsimProcess(const FleetsimProcess&) = delete;
    FleetsimProcess& operator=(const FleetsimProcess&) = delete;

    // Before start: an account's settings (two-factor key, restrictions) and the server's
    // ({"readonly": true, "notificators": [...], "latitude": ...}). With either, the accounts
    // go to fleetsim in a configuration file of the test's own.
    void setAccountSettings(int index, nlohmann::ordered_json settings);
    void setServerSettings(nlohmann::ordered_json settings);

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
    nlohmann::ordered_json m_serverSettings;
    QTemporaryDir m_configDir;
    QProcess m_process;
    QUrl m_baseUrl;
    QString m_error;
    QByteArray m_errorOutput;
};
